#pragma once

// Downloads for the file cache: a GET with fixed client settings whose whole body is read
// before anything is done with it.

#include "common/result.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

namespace zelvo::net {

inline constexpr std::chrono::seconds kDownloadTimeLimit { 30 };

// The standard reason phrase of a status code, or "<unknown status code>".
std::string_view reason_phrase(long status);

// "Falha ao baixar arquivo (404 Not Found)".
std::string download_status_message(long status);

// GET `url` with no extra headers. A 2xx answer gives its body bytes; any other status fails
// with download_status_message; a client failure (address, connection, TLS, the time limit,
// which covers the body too) fails with the client's text. A stop request aborts the transfer.
Result<std::string> download(std::string const& url, std::chrono::milliseconds time_limit = kDownloadTimeLimit,
    std::stop_token stop = {});

} // namespace zelvo::net
