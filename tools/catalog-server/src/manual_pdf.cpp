/*
 * Builds a minimal one-page PDF in memory. A text content stream names the manual number and the
 * product code, five numbered objects are placed around it, and a cross-reference table lists each
 * object's byte offset. A trailer then points at the catalog object and at the start of the table.
 * pdf_text prepares the product code so it cannot end the string literal early.
 */
#include "manual_pdf.h"

#include <cstdio>
#include <vector>

namespace zelvo::catalog_server {

namespace {

// Backslash-escapes the characters that delimit or escape a PDF literal string and drops every
// byte outside printable ASCII. For example, "a(b" becomes "a\(b", and control bytes or UTF-8
// bytes vanish.
std::string pdf_text(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
            out += c;
    }
    return out;
}

}

std::string manual_pdf(std::string_view product_code, int number)
{
    // Only the product code goes through pdf_text, since the number is plain digits and the other
    // text is fixed.
    std::string content = "BT /F1 22 Tf 60 760 Td (Manual tecnico " + std::to_string(number) + ") Tj ET\n"
        "BT /F1 14 Tf 60 730 Td (Produto " + pdf_text(product_code) + ") Tj ET\n"
        "BT /F1 11 Tf 60 700 Td (Documento de demonstracao do servidor de catalogo.) Tj ET\n";
    // Each object's number is its position plus one, which the "2 0 R"-style references depend on,
    // and /Length must equal the byte count of content.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before "N 0 obj" is appended, because each xref entry must point at
        // that header.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    auto xref = pdf.size();
    // Entry 0 is the required head of the free list, and every entry that follows is a fixed
    // 20-byte line.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    // startxref carries the byte offset of the "xref" keyword captured just before the table was
    // written.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}
