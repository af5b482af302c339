/*
 * Holds the fixed reference data the catalogue is drawn from: vehicle models with their engine and
 * version lists, a category tree named in three languages, part kinds tied to that tree,
 * competitor brands and store names. All tables sit in an unnamed namespace with static storage,
 * so the five accessors at the end are the only way to reach them, each returning a span over a
 * whole array. Tables link in two ways: models and part kinds point at shared text lists, and part
 * kinds name a category by its numeric id. Nothing here is computed or changed at run time.
 */
#include "catalog_tables.h"

#include <array>

namespace zelvo::catalog_server {

namespace {

using Texts = std::string_view const;

// Engine lists shared by many models; a model refers to one whole array, so editing an entry here
// changes every model that uses that list. The same text may sit in two lists, as "1.6 16V" does
// in flex_small and flex_mid.
Texts flex_small[] = { "1.0 8V", "1.0 12V", "1.0 TSI", "1.4 8V", "1.6 8V", "1.6 16V" };
Texts flex_mid[] = { "1.6 16V", "1.8 16V", "2.0 16V", "1.4 TURBO", "1.5 16V" };
Texts diesel[] = { "2.0 TDI", "2.2 16V DIESEL", "2.8 TURBO DIESEL", "3.0 DIESEL" };
// The heavy and motorcycle lists are used only by rows whose class is Heavy or Motorcycle
// respectively.
Texts heavy[] = { "OM 924", "ISF 2.8", "MWM 4.12", "CUMMINS 6.7" };
Texts motorcycle[] = { "150 CC", "160 CC", "300 CC", "125 CC" };

// Version lists, each opening with an empty entry before the named versions; truck_versions is
// used only by Heavy rows and bike_versions only by Motorcycle rows.
Texts base_versions[] = { "", "TREND", "COMFORTLINE", "HIGHLINE", "LS", "LT", "LTZ", "ATTRACTIVE", "ESSENCE", "SPORT", "EX", "EXL" };
Texts truck_versions[] = { "", "4X2", "6X2", "CHASSI" };
Texts bike_versions[] = { "", "START", "FAN", "TITAN", "XRE" };

// Short alias so the light-vehicle rows fit on one line; the heavy and motorcycle rows spell their
// class out.
constexpr auto L = VehicleClass::Light;

// Each row gives make, model, two years, an engine list, a version list and a class, with names in
// upper case including accented letters such as DOBLÒ and CITROËN. Rows of one make are not all
// adjacent: VOLKSWAGEN and HONDA recur among the heavy and motorcycle rows, so grouping by make
// needs more than a run over neighbours.
VehicleModel const models[] = {
    { "VOLKSWAGEN", "GOL", 1995, 0, flex_small, base_versions, L },
    { "VOLKSWAGEN", "FOX", 2004, 2021, flex_small, base_versions, L },
    { "VOLKSWAGEN", "POLO", 2002, 0, flex_small, base_versions, L },
    { "VOLKSWAGEN", "VOYAGE", 2008, 2023, flex_small, base_versions, L },
    { "VOLKSWAGEN", "SAVEIRO", 1998, 0, flex_mid, base_versions, L },
    { "VOLKSWAGEN", "UP!", 2014, 2021, flex_small, base_versions, L },
    { "VOLKSWAGEN", "JETTA", 2011, 0, flex_mid, base_versions, L },
    { "VOLKSWAGEN", "AMAROK", 2010, 0, diesel, base_versions, L },
    { "VOLKSWAGEN", "T-CROSS", 2019, 0, flex_small, base_versions, L },
    { "FIAT", "PALIO", 1996, 2017, flex_small, base_versions, L },
    { "FIAT", "UNO", 1984, 2021, flex_small, base_versions, L },
    { "FIAT", "SIENA", 1997, 2021, flex_small, base_versions, L },
    { "FIAT", "STRADA", 1998, 0, flex_mid, base_versions, L },
    { "FIAT", "TORO", 2016, 0, diesel, base_versions, L },
    { "FIAT", "MOBI", 2016, 0, flex_small, base_versions, L },
    { "FIAT", "ARGO", 2017, 0, flex_small, base_versions, L },
    { "FIAT", "DOBLÒ", 2001, 2021, flex_mid, base_versions, L },
    { "CHEVROLET", "ONIX", 2012, 0, flex_small, base_versions, L },
    { "CHEVROLET", "PRISMA", 2006, 2019, flex_small, base_versions, L },
    { "CHEVROLET", "CELTA", 2000, 2015, flex_small, base_versions, L },
    { "CHEVROLET", "CORSA", 1994, 2012, flex_small, base_versions, L },
    { "CHEVROLET", "CRUZE", 2011, 0, flex_mid, base_versions, L },
    { "CHEVROLET", "S10", 1995, 0, diesel, base_versions, L },
    { "CHEVROLET", "SPIN", 2012, 0, flex_mid, base_versions, L },
    { "CHEVROLET", "TRACKER", 2013, 0, flex_small, base_versions, L },
    { "FORD", "KA", 1997, 2021, flex_small, base_versions, L },
    { "FORD", "FIESTA", 1996, 2019, flex_small, base_versions, L },
    { "FORD", "FOCUS", 2000, 2019, flex_mid, base_versions, L },
    { "FORD", "ECOSPORT", 2003, 2021, flex_mid, base_versions, L },
    { "FORD", "RANGER", 1998, 0, diesel, base_versions, L },
    { "RENAULT", "SANDERO", 2007, 0, flex_small, base_versions, L },
    { "RENAULT", "LOGAN", 2007, 0, flex_small, base_versions, L },
    { "RENAULT", "DUSTER", 2011, 0, flex_mid, base_versions, L },
    { "RENAULT", "KWID", 2017, 0, flex_small, base_versions, L },
    { "TOYOTA", "COROLLA", 1998, 0, flex_mid, base_versions, L },
    { "TOYOTA", "ETIOS", 2012, 2021, flex_small, base_versions, L },
    { "TOYOTA", "HILUX", 2005, 0, diesel, base_versions, L },
    { "HONDA", "CIVIC", 1997, 0, flex_mid, base_versions, L },
    { "HONDA", "FIT", 2003, 2021, flex_small, base_versions, L },
    { "HONDA", "CITY", 2009, 0, flex_small, base_versions, L },
    { "HONDA", "HR-V", 2015, 0, flex_mid, base_versions, L },
    { "HYUNDAI", "HB20", 2012, 0, flex_small, base_versions, L },
    { "HYUNDAI", "CRETA", 2017, 0, flex_mid, base_versions, L },
    { "NISSAN", "MARCH", 2011, 2020, flex_small, base_versions, L },
    { "NISSAN", "KICKS", 2016, 0, flex_mid, base_versions, L },
    { "NISSAN", "FRONTIER", 2002, 0, diesel, base_versions, L },
    { "JEEP", "RENEGADE", 2015, 0, flex_mid, base_versions, L },
    { "JEEP", "COMPASS", 2016, 0, flex_mid, base_versions, L },
    { "PEUGEOT", "208", 2013, 0, flex_small, base_versions, L },
    { "CITROËN", "C3", 2003, 0, flex_small, base_versions, L },
    { "MERCEDES-BENZ", "ACCELO 815", 2003, 0, heavy, truck_versions, VehicleClass::Heavy },
    { "VOLKSWAGEN", "DELIVERY 9.170", 2005, 0, heavy, truck_versions, VehicleClass::Heavy },
    { "HONDA", "CG 160", 2016, 0, motorcycle, bike_versions, VehicleClass::Motorcycle },
    { "YAMAHA", "FAZER 250", 2006, 0, motorcycle, bike_versions, VehicleClass::Motorcycle },
};

// Each node is id, Portuguese, English and Spanish name, then parent id; top-level nodes have
// parent 0 and every other parent is the id of a row earlier in the table, so a forward pass meets
// each parent before its children. Child ids extend the parent's digits: 1 gives 101 to 104, and
// the third level under 302 gives 3021 and 3022.
CategoryNode const categories[] = {
    { 1, "Freios", "Brakes", "Frenos", 0 },
    { 101, "Pastilhas de Freio", "Brake Pads", "Pastillas de Freno", 1 },
    { 102, "Discos de Freio", "Brake Discs", "Discos de Freno", 1 },
    { 103, "Lonas e Sapatas", "Brake Shoes", "Zapatas", 1 },
    { 104, "Cilindros de Roda", "Wheel Cylinders", "Cilindros de Rueda", 1 },
    { 2, "Suspensão", "Suspension", "Suspensión", 0 },
    { 201, "Amortecedores", "Shock Absorbers", "Amortiguadores", 2 },
    { 202, "Bandejas e Braços", "Control Arms", "Brazos de Control", 2 },
    { 203, "Bieletas", "Stabilizer Links", "Bieletas", 2 },
    { 204, "Coxins e Batentes", "Mounts and Bump Stops", "Soportes y Topes", 2 },
    { 3, "Motor", "Engine", "Motor", 0 },
    { 301, "Juntas e Retentores", "Gaskets and Seals", "Juntas y Retenes", 3 },
    { 302, "Correias e Tensores", "Belts and Tensioners", "Correas y Tensores", 3 },
    { 3021, "Kits de Correia Dentada", "Timing Belt Kits", "Kits de Correa de Distribución", 302 },
    { 3022, "Tensores e Polias", "Tensioners and Pulleys", "Tensores y Poleas", 302 },
    { 303, "Velas e Cabos", "Spark Plugs and Leads", "Bujías y Cables", 3 },
    { 4, "Arrefecimento", "Cooling", "Refrigeración", 0 },
    { 401, "Bombas d'Água", "Water Pumps", "Bombas de Agua", 4 },
    { 402, "Radiadores", "Radiators", "Radiadores", 4 },
    { 403, "Válvulas Termostáticas", "Thermostats", "Termostatos", 4 },
    { 5, "Elétrica", "Electrical", "Eléctrica", 0 },
    { 501, "Sensores", "Sensors", "Sensores", 5 },
    { 502, "Lâmpadas", "Bulbs", "Lámparas", 5 },
    { 503, "Bobinas de Ignição", "Ignition Coils", "Bobinas de Encendido", 5 },
    { 6, "Filtros", "Filters", "Filtros", 0 },
    { 601, "Filtros de Óleo", "Oil Filters", "Filtros de Aceite", 6 },
    { 602, "Filtros de Ar", "Air Filters", "Filtros de Aire", 6 },
    { 603, "Filtros de Combustível", "Fuel Filters", "Filtros de Combustible", 6 },
    { 604, "Filtros de Cabine", "Cabin Filters", "Filtros de Habitáculo", 6 },
    { 7, "Transmissão", "Transmission", "Transmisión", 0 },
    { 701, "Kits de Embreagem", "Clutch Kits", "Kits de Embrague", 7 },
    { 702, "Homocinéticas", "CV Joints", "Homocinéticas", 7 },
    { 8, "Direção", "Steering", "Dirección", 0 },
    { 801, "Terminais e Barras", "Tie Rod Ends", "Terminales y Barras", 8 },
    { 802, "Caixas de Direção", "Steering Racks", "Cajas de Dirección", 8 },
};

// Qualifier lists for part kinds; one list can serve several kinds, as plain_q does for six kinds
// (link, strut mount, crankshaft seal, tensioner, coil, tie rod end) and filter_q for all four
// filters, so an edit here reaches each of them.
Texts pad_q[] = { "Cerâmica", "Semimetálica", "Com Sensor", "Sem Sensor" };
Texts disc_q[] = { "Ventilado", "Sólido", "Ranhurado" };
Texts shoe_q[] = { "Com Lona", "Reforçada" };
// Entries here and in thermo_q hold non-ASCII characters (Ø, °), so their byte length in the
// string_view can exceed the count of visible characters.
Texts cyl_q[] = { "Ø 19,05 mm", "Ø 20,64 mm", "Ø 22,22 mm" };
Texts shock_q[] = { "Pressurizado", "Convencional", "Turbogás" };
Texts arm_q[] = { "Com Pivô", "Sem Pivô", "Reforçada" };
Texts plain_q[] = { "Original", "Reforçado", "Linha Premium" };
Texts gasket_q[] = { "Aço Multicamadas", "Fibra", "Silicone" };
Texts belt_q[] = { "Com Tensor", "Com Bomba d'Água", "Completo" };
Texts plug_q[] = { "Iridium", "Platina", "Níquel" };
Texts pump_q[] = { "Com Junta", "Carcaça de Alumínio" };
Texts radiator_q[] = { "Com Ar-Condicionado", "Sem Ar-Condicionado", "Brasado" };
Texts thermo_q[] = { "87 °C", "89 °C", "92 °C" };
Texts sensor_q[] = { "Conector 3 Vias", "Conector 2 Vias", "Hall" };
Texts bulb_q[] = { "H4 60/55W", "H7 55W", "H1 55W", "Led 6000K" };
Texts filter_q[] = { "Blindado", "Ecológico", "Refil" };
Texts clutch_q[] = { "Com Rolamento", "Platô e Disco", "Reforçado" };
Texts joint_q[] = { "Lado Roda", "Lado Câmbio", "Com ABS" };
Texts rack_q[] = { "Hidráulica", "Mecânica", "Elétrica" };

using S = PartShape;

// Each kind lists three names, a category id, a two-letter code, a shape, a flag, a unit word and
// a qualifier list. Every category id here names a childless node of the tree above, and every
// childless node has at least one kind; 302 itself is never used, only 3021 and 3022. Two ids
// carry two kinds each: 301 for head gasket and crankshaft seal, 501 for both sensors. The 28
// two-letter codes are all distinct, and the unit word is one of three texts.
PartKind const kinds[] = {
    { "Pastilha de Freio", "Brake Pad", "Pastilla de Freno", 101, "PF", S::Pad, true, "jogo", pad_q },
    { "Disco de Freio", "Brake Disc", "Disco de Freno", 102, "DF", S::Disc, true, "par", disc_q },
    { "Sapata de Freio", "Brake Shoe", "Zapata de Freno", 103, "SF", S::Pad, true, "jogo", shoe_q },
    { "Cilindro de Roda", "Wheel Cylinder", "Cilindro de Rueda", 104, "CR", S::Cylinder, true, "peças", cyl_q },
    { "Amortecedor", "Shock Absorber", "Amortiguador", 201, "AM", S::Cylinder, true, "peças", shock_q },
    { "Bandeja de Suspensão", "Control Arm", "Brazo de Suspensión", 202, "BD", S::Block, true, "peças", arm_q },
    { "Bieleta", "Stabilizer Link", "Bieleta", 203, "BL", S::Cylinder, true, "par", plain_q },
    { "Coxim do Amortecedor", "Strut Mount", "Soporte de Amortiguador", 204, "CX", S::Ring, true, "peças", plain_q },
    { "Junta do Cabeçote", "Head Gasket", "Junta de Culata", 301, "JC", S::Block, false, "peças", gasket_q },
    { "Retentor do Virabrequim", "Crankshaft Seal", "Retén del Cigüeñal", 301, "RV", S::Ring, false, "peças", plain_q },
    { "Kit Correia Dentada", "Timing Belt Kit", "Kit de Correa de Distribución", 3021, "KC", S::Ring, false, "jogo", belt_q },
    { "Tensor da Correia", "Belt Tensioner", "Tensor de Correa", 3022, "TC", S::Ring, false, "peças", plain_q },
    { "Vela de Ignição", "Spark Plug", "Bujía de Encendido", 303, "VI", S::Bulb, false, "jogo", plug_q },
    { "Bomba d'Água", "Water Pump", "Bomba de Agua", 401, "BA", S::Disc, false, "peças", pump_q },
    { "Radiador", "Radiator", "Radiador", 402, "RD", S::Block, false, "peças", radiator_q },
    { "Válvula Termostática", "Thermostat", "Válvula Termostática", 403, "VT", S::Ring, false, "peças", thermo_q },
    { "Sensor de Rotação", "Crankshaft Position Sensor", "Sensor de Rotación", 501, "SR", S::Bulb, false, "peças", sensor_q },
    { "Sensor de Temperatura", "Temperature Sensor", "Sensor de Temperatura", 501, "ST", S::Bulb, false, "peças", sensor_q },
    { "Lâmpada do Farol", "Headlight Bulb", "Lámpara del Faro", 502, "LF", S::Bulb, false, "par", bulb_q },
    { "Bobina de Ignição", "Ignition Coil", "Bobina de Encendido", 503, "BI", S::Block, false, "peças", plain_q },
    { "Filtro de Óleo", "Oil Filter", "Filtro de Aceite", 601, "FO", S::Cylinder, false, "peças", filter_q },
    { "Filtro de Ar do Motor", "Engine Air Filter", "Filtro de Aire del Motor", 602, "FA", S::Block, false, "peças", filter_q },
    { "Filtro de Combustível", "Fuel Filter", "Filtro de Combustible", 603, "FC", S::Cylinder, false, "peças", filter_q },
    { "Filtro de Cabine", "Cabin Filter", "Filtro de Habitáculo", 604, "FH", S::Block, false, "peças", filter_q },
    { "Kit de Embreagem", "Clutch Kit", "Kit de Embrague", 701, "KE", S::Disc, false, "jogo", clutch_q },
    { "Junta Homocinética", "CV Joint", "Junta Homocinética", 702, "JH", S::Ring, true, "peças", joint_q },
    { "Terminal de Direção", "Tie Rod End", "Terminal de Dirección", 801, "TD", S::Cylinder, true, "peças", plain_q },
    { "Caixa de Direção", "Steering Rack", "Caja de Dirección", 802, "CD", S::Block, false, "peças", rack_q },
};

// Twelve pairs of brand name and a second text; trailing spaces, slashes and dashes in the second
// text are part of the value and must survive edits.
CompetitorBrand const competitors[] = {
    { "COBREQ", "N-" }, { "FRAS-LE", "PD/" }, { "NAKATA", "HG " }, { "MONROE", "SP" },
    { "COFAP", "GB" }, { "TECFIL", "PSL" }, { "MANN", "W " }, { "BOSCH", "0 986 " },
    { "SKF", "VKM " }, { "GATES", "K0" }, { "NGK", "BKR" }, { "VIEMAR", "V" },
};

// Five store labels, handed out by stores() in this order.
Texts store_names[] = { "Loja oficial", "Mercado Livre", "Shopee", "Amazon", "Magazine Luiza" };

}

// Each accessor builds its span from a whole array, so the size follows the initializer list and
// adding or removing a row needs no change here. The arrays have static storage duration, so the
// returned spans stay valid for the whole run.
std::span<VehicleModel const> vehicle_models() { return models; }
std::span<CategoryNode const> category_nodes() { return categories; }
std::span<PartKind const> part_kinds() { return kinds; }
std::span<CompetitorBrand const> competitor_brands() { return competitors; }
// The element type is std::string_view const, matching the Texts alias that store_names is
// declared with.
std::span<std::string_view const> stores() { return store_names; }

}
