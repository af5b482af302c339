#pragma once

// Fixed reference data of the demo catalogue: vehicles sold in Brazil, the category tree and
// the kinds of parts. Kept apart from the generator so the tables read as data.

#include <span>
#include <string_view>

namespace zelvo::catalog_server {

enum class VehicleClass { Light, Heavy, Motorcycle };

struct VehicleModel {
    std::string_view maker;
    std::string_view model;
    int first_year;
    int last_year; // 0: still made
    std::span<std::string_view const> engines;
    std::span<std::string_view const> versions;
    VehicleClass vehicle_class;
};

struct CategoryNode {
    int id;
    std::string_view name;
    std::string_view english;
    std::string_view spanish;
    int parent_id; // 0 for a top-level node
};

enum class PartShape { Disc, Pad, Cylinder, Block, Ring, Bulb };

struct PartKind {
    std::string_view title;
    std::string_view english;
    std::string_view spanish;
    int category_id; // a leaf of the tree
    std::string_view code_letters;
    PartShape shape;
    bool has_position;
    std::string_view unit; // pecas_tipo
    std::span<std::string_view const> qualifiers;
};

struct CompetitorBrand {
    std::string_view name;
    std::string_view prefix;
};

std::span<VehicleModel const> vehicle_models();
std::span<CategoryNode const> category_nodes();
std::span<PartKind const> part_kinds();
std::span<CompetitorBrand const> competitor_brands();
std::span<std::string_view const> stores();

}
