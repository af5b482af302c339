/*
 * Reads and writes one JSON object keyed by window label, each entry holding a size, an optional
 * position and four flags. read_document turns a missing, unparseable or non-object file into an
 * empty object. Reads then find nothing, and writes start fresh while keeping other labels'
 * entries. A write goes to a ".tmp" sibling that is then renamed over the file.
 */
#include "app/window_state.h"

#include "common/json.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace zelvo::app {

namespace {

Json read_document(std::filesystem::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Json::object();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing with no callback and exceptions off returns a discarded value on bad input instead
    // of throwing.
    auto document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return Json::object();
    return document;
}

std::optional<int> read_int(Json const& entry, char const* name)
{
    auto it = entry.find(name);
    if (it == entry.end() || !it->is_number_integer())
        return std::nullopt;
    auto value = it->get<long long>();
    // Values outside ±100000 count as absent, which also keeps the narrowing to int in range.
    if (value < -100000 || value > 100000)
        return std::nullopt;
    return static_cast<int>(value);
}

bool read_bool(Json const& entry, char const* name, bool fallback)
{
    auto it = entry.find(name);
    return it != entry.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

} // namespace

std::optional<platform::WindowGeometry> read_window_state(std::filesystem::path const& file, std::string const& label)
{
    auto document = read_document(file);
    auto it = document.find(label);
    if (it == document.end() || !it->is_object())
        return std::nullopt;
    auto const& entry = *it;
    auto width = read_int(entry, "width");
    auto height = read_int(entry, "height");
    // Without a positive width and height nothing is applied. x and y may be absent, and the flags
    // default to not maximized, not fullscreen, visible and decorated.
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    platform::WindowGeometry geometry;
    geometry.width = *width;
    geometry.height = *height;
    geometry.x = read_int(entry, "x");
    geometry.y = read_int(entry, "y");
    geometry.maximized = read_bool(entry, "maximized", false);
    geometry.fullscreen = read_bool(entry, "fullscreen", false);
    geometry.visible = read_bool(entry, "visible", true);
    geometry.decorated = read_bool(entry, "decorated", true);
    return geometry;
}

Result<void> write_window_state(std::filesystem::path const& file, std::string const& label,
    platform::WindowGeometry const& geometry)
{
    auto document = read_document(file);
    Json entry = Json::object();
    entry["width"] = geometry.width;
    entry["height"] = geometry.height;
    if (geometry.x)
        entry["x"] = *geometry.x;
    if (geometry.y)
        entry["y"] = *geometry.y;
    entry["maximized"] = geometry.maximized;
    entry["visible"] = geometry.visible;
    entry["decorated"] = geometry.decorated;
    entry["fullscreen"] = geometry.fullscreen;
    document[label] = entry;

    std::error_code ec;
    // The folder is created first, since it may not exist yet when the first state is written.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return make_error(ec.message());
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return make_error("não foi possível gravar " + temporary.string());
        out << document.dump(2);
        // Write errors are caught here, before the rename, so a failed write leaves the existing
        // file in place.
        if (!out.flush())
            return make_error("não foi possível gravar " + temporary.string());
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec)
        return make_error(ec.message());
    return {};
}

} // namespace zelvo::app
