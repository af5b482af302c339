/*
 * Answers licence-plate queries from a fixed table. The input is normalised, its length is
 * checked, and it is compared with each known plate; every branch returns an HTTP status and a
 * JSON body. ordered_json keeps the members in the order written here. Successes pass through one
 * lambda that wraps the vehicle under "veiculo" beside "status":"ok". Failures carry
 * "status":"erro", some with a message and some without.
 */
#include "plate_table.h"

namespace zelvo::catalog_server {

using Json = nlohmann::ordered_json;

// Spaces, punctuation and non-ASCII bytes are dropped, and only a–z are uppercased, so "abc-1d23"
// becomes "ABC1D23".
std::string normalise_plate(std::string_view text)
{
    std::string plate;
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            plate += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            plate += c;
    }
    return plate;
}

PlateAnswer look_up_plate(std::string_view plate_text)
{
    auto plate = normalise_plate(plate_text);
    // The check applies to the normalised text: "AB-12" becomes "AB12" and gets 400, as does empty
    // input.
    if (plate.size() < 7 || plate.size() > 8)
        return { 400, { { "status", "erro" }, { "message", "Placa inválida." } } };

    // The vehicle object is taken by value and moved into the body.
    auto vehicle = [](Json v) { return PlateAnswer { 200, { { "status", "ok" }, { "veiculo", std::move(v) } } }; };

    if (plate == "ABC1D23") // everything as text, Mercosul plate
        return vehicle({ { "placa", "ABC1D23" }, { "marca", "VOLKSWAGEN" }, { "montadora", "Volkswagen" }, { "modelo", "GOL" },
            { "ano", "2015" }, { "ano_modelo", "2016" }, { "ano_fabricacao", "2015" }, { "cor", "Prata" },
            { "cilindradas", "1598" }, { "chassi", "9BWAA05U0FP000123" } });
    // Matching uses the normalised plate, but this answer echoes "BRA-2E19" with a hyphen, unlike
    // the query.
    if (plate == "BRA2E19") // numbers, camel-case members, no manufacturer
        return vehicle({ { "placa", "BRA-2E19" }, { "marca", "FIAT" }, { "modelo", "PALIO" }, { "ano", 2011 },
            { "anoModelo", 2012 }, { "anoFabricacao", 2011 }, { "cor", "BRANCA" }, { "cilindrada", "1.368 cc" },
            { "chassi", "9BD17106LB5000456" } });
    if (plate == "XYZ9876") // old plate format, year range, displacement under "extra"
        return vehicle({ { "placa", "XYZ9876" }, { "marca", "CHEVROLET" }, { "montadora", "CHEVROLET" }, { "modelo", "ONIX" },
            { "ano", "2015/2016" }, { "cor", "Preto" }, { "extra", { { "cilindradas", 999 }, { "combustivel", "FLEX" } } } });
    if (plate == "HON1A23")
        return vehicle({ { "placa", "HON1A23" }, { "montadora", "HONDA" }, { "modelo", "CIVIC" }, { "ano", 2018 },
            { "ano_modelo", 2018 }, { "cor", "Cinza" }, { "extra", { { "cilindrada", "1997" } } }, { "chassi", "93HFC2640JZ000789" } });
    if (plate == "FRD4G56") // no displacement, no colour
        return vehicle({ { "placa", "FRD4G56" }, { "marca", "Ford" }, { "montadora", "Ford" }, { "modelo", "Ka" }, { "ano", "2014" } });
    // The empty colour and null chassis give the client members that exist but hold no usable
    // value.
    if (plate == "TOY0B00") // a displacement of 0 means unknown
        return vehicle({ { "placa", "TOY0B00" }, { "marca", "TOYOTA" }, { "montadora", "TOYOTA" }, { "modelo", "COROLLA" },
            { "ano", "2010" }, { "cilindradas", 0 }, { "cor", "" }, { "chassi", nullptr } });
    if (plate == "MOT0C16")
        return vehicle({ { "placa", "MOT0C16" }, { "marca", "HONDA" }, { "montadora", "HONDA" }, { "modelo", "CG 160" },
            { "ano", "2019" }, { "cilindradas", "162,7 cc" }, { "cor", "VERMELHA" } });
    if (plate == "TRO1L00") // a maker the catalogue does not carry
        return vehicle({ { "placa", "TRO1L00" }, { "marca", "TROLLER" }, { "montadora", "TROLLER" }, { "modelo", "T4" },
            { "ano", "2012" }, { "cilindradas", 3200 } });
    // This failure arrives with HTTP 200 and an error body, unlike ERR5A00 and LIM4A29, which fail
    // at the HTTP level.
    if (plate == "NOP0000")
        return { 200, { { "status", "erro" }, { "message", "Placa não encontrada na base de dados." } } };
    // This is an error answer with no message member at all.
    if (plate == "ZZZ9Z99")
        return { 200, { { "status", "erro" } } };
    if (plate == "OKX0A00") // "ok" without a vehicle
        return { 200, { { "status", "ok" } } };
    if (plate == "ERR5A00")
        return { 500, { { "status", "erro" }, { "message", "Serviço de placas indisponível." } } };
    if (plate == "LIM4A29")
        return { 429, { { "status", "erro" }, { "message", "Limite de consultas excedido." } } };
    // Any other plate of valid length, including 8-character ones, falls through to a 200
    // not-found answer.
    return { 200, { { "status", "erro" }, { "message", "Veículo não encontrado para a placa informada." } } };
}

}
