#pragma once

// One HTTP exchange with libcurl. Every call builds its own client, so nothing (connections,
// cookies, caches) is shared between two calls. Failures carry curl's own error text.

#include "common/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo::net {

enum class AllowedSchemes {
    HttpAndHttps,
    HttpsOnly, // also for every redirect
};

// Called after each piece of the body arrives: its size and the announced length, if any.
using BodyProgress = std::function<void(std::size_t piece_bytes, std::optional<std::uint64_t> content_length)>;

struct HttpRequest {
    std::string method { "GET" }; // sent literally: "get" stays "get"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers; // in this order
    std::optional<std::string> body;                           // sent as is, no Content-Type added
    // Limit of the whole exchange: connecting, sending, the response head and the body.
    std::chrono::milliseconds time_limit { std::chrono::seconds(30) };
    // Once set, the transfer aborts at curl's next progress check (at most about a second).
    std::stop_token stop;
    AllowedSchemes schemes { AllowedSchemes::HttpAndHttps };
    // Certificates to trust instead of the system's (a test's own authority); none: the system's.
    std::optional<std::filesystem::path> ca_file;
    BodyProgress on_body_progress;
};

struct HttpResponse {
    long status { 0 };
    std::string body; // raw bytes of the final response's body
};

inline constexpr char const* kInvalidMethodMessage = "invalid HTTP method";
inline constexpr char const* kInvalidHeaderNameMessage = "invalid HTTP header name";
inline constexpr char const* kInvalidHeaderValueMessage = "invalid HTTP header value";
inline constexpr char const* kStoppedMessage = "request cancelled: the program is closing";

// A method token: one or more of the characters RFC 9110 allows in a token.
bool is_method_token(std::string_view method);
bool is_header_name(std::string_view name);
// Visible characters, blanks, tabs and bytes from 0x80 up; never CR, LF, NUL or other controls.
bool is_header_value(std::string_view value);

// Follows up to 10 redirects; sends no User-Agent and Accept "*/*" unless a header replaces it;
// verifies TLS as standard; speaks only http and https. Any status is a response, not an error.
// A stop request fails the call with kStoppedMessage.
Result<HttpResponse> perform(HttpRequest const& request);

// Timeout in whole seconds from the page, as a limit libcurl can take (0 times out at once).
std::chrono::milliseconds time_limit_from_seconds(std::uint64_t seconds);

} // namespace zelvo::net
