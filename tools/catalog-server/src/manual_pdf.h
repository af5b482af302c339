#pragma once

#include <string>
#include <string_view>

namespace zelvo::catalog_server {

// A one-page PDF naming the product code: enough for the manual links to open a real
// document.
std::string manual_pdf(std::string_view product_code, int number);

}
