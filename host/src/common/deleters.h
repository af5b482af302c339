#pragma once

// Deleters for the C handles more than one area holds. Area-private handles (SQLite, OpenSSL)
// keep their deleters beside their code.

#include <cstdio>
#include <memory>

typedef void CURL; // as curl/curl.h declares it
struct curl_slist;

namespace zelvo {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct CurlEasyDeleter {
    void operator()(CURL* handle) const;
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlHeaderListDeleter {
    void operator()(curl_slist* list) const;
};
using CurlHeaderListPtr = std::unique_ptr<curl_slist, CurlHeaderListDeleter>;

} // namespace zelvo
