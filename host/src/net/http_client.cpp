#include "net/http_client.h"

#include "common/deleters.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <new>

namespace zelvo::net {

namespace {

using EasyHandle = CurlEasyPtr;
using HeaderList = CurlHeaderListPtr;

void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_token_char(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool is_token(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool has_header(HttpRequest const& request, std::string_view name)
{
    return std::any_of(request.headers.begin(), request.headers.end(),
        [&](auto const& header) { return equals_ignoring_case(header.first, name); });
}

struct BodySink {
    CURL* handle { nullptr };
    std::string* body { nullptr };
    bool sized { false };
    std::optional<std::uint64_t> content_length;
    BodyProgress const* progress { nullptr };
};

// Curl hands the body over in pieces; nothing may throw back into curl.
size_t append_body(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    try {
        if (!sink->sized) {
            // One allocation for a large answer instead of a string that doubles its way up.
            // The announced length is the server's word only, so it sizes no more than 256 MiB.
            sink->sized = true;
            curl_off_t length = -1;
            if (curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
                sink->body->reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, 256 << 20)));
                sink->content_length = static_cast<std::uint64_t>(length);
            }
        }
        sink->body->append(data, size * count);
        if (sink->progress && *sink->progress)
            (*sink->progress)(size * count, sink->content_length);
    } catch (...) {
        return 0; // curl reports a write failure
    }
    return size * count;
}

// Curl calls this about once a second while a transfer stalls, more often while data flows.
int check_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::stop_token const*>(user)->stop_requested() ? 1 : 0;
}

Error curl_error(CURLcode code, char const* buffer)
{
    if (buffer && buffer[0])
        return make_error(buffer);
    return make_error(curl_easy_strerror(code));
}

} // namespace

bool is_method_token(std::string_view method) { return is_token(method); }

bool is_header_name(std::string_view name) { return is_token(name); }

bool is_header_value(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c != 0x7F);
    });
}

std::chrono::milliseconds time_limit_from_seconds(std::uint64_t seconds)
{
    // libcurl reads 0 as "no limit"; a zero-second limit expires at once instead.
    if (seconds == 0)
        return std::chrono::milliseconds(1);
    constexpr std::uint64_t max_seconds = static_cast<std::uint64_t>(LONG_MAX) / 1000;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, max_seconds) * 1000));
}

Result<HttpResponse> perform(HttpRequest const& request)
{
    if (!is_method_token(request.method))
        return make_error(kInvalidMethodMessage);
    for (auto const& [name, value] : request.headers) {
        if (!is_header_name(name))
            return make_error(kInvalidHeaderNameMessage);
        if (!is_header_value(value))
            return make_error(kInvalidHeaderValueMessage);
    }

    // curl reads the address as a C string: a NUL would silently cut it short.
    if (request.url.find('\0') != std::string::npos)
        return make_error(curl_easy_strerror(CURLE_URL_MALFORMAT));

    init_curl_once();
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return make_error("failed to initialise the HTTP client");
    CURL* handle = easy.get();

    char error_buffer[CURL_ERROR_SIZE] = {};
    HttpResponse response;

    // Header lines: the caller's, in order, then blanks that switch off curl's own additions
    // (a form Content-Type on POST, "Expect: 100-continue" on large bodies).
    HeaderList list;
    auto add_line = [&](std::string const& line) -> bool {
        curl_slist* head = curl_slist_append(list.get(), line.c_str());
        if (!head)
            return false;
        (void)list.release(); // same list, possibly a new head
        list.reset(head);
        return true;
    };
    for (auto const& [name, value] : request.headers) {
        // "Name;" is curl's way to send a header with an empty value ("Name:" would remove it).
        if (!add_line(value.empty() ? name + ";" : name + ": " + value))
            return make_error("out of memory");
    }
    if (!has_header(request, "Content-Type") && !add_line("Content-Type:"))
        return make_error("out of memory");
    if (!has_header(request, "Expect") && !add_line("Expect:"))
        return make_error("out of memory");

    long const limit_ms = static_cast<long>(std::max<std::int64_t>(1, request.time_limit.count()));

    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L); // worker threads; no SIGALRM for DNS time-outs
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Page-supplied addresses must never reach file://, ftp:// or the like.
    char const* schemes = request.schemes == AllowedSchemes::HttpsOnly ? "https" : "http,https";
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    std::string ca_file = request.ca_file ? request.ca_file->string() : std::string();
    if (request.ca_file) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limit_ms);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
    BodySink sink { handle, &response.body, false, std::nullopt, &request.on_body_progress };
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024); // fewer, larger reads for big answers

    std::string const& method = request.method;
    // Methods that carry a body announce an empty one (Content-Length: 0), as servers expect.
    static std::string const no_body;
    std::string const* body = request.body ? &*request.body
        : (method == "POST" || method == "PUT" || method == "PATCH") ? &no_body : nullptr;
    if (body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        if (method != "POST")
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "HEAD")
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        // Other standard methods and extension tokens alike go out exactly as written.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    if (request.stop.stop_possible()) {
        if (request.stop.stop_requested())
            return make_error(kStoppedMessage);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_stop);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::stop_token*>(&request.stop));
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }

    CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return make_error(kStoppedMessage);
    if (code != CURLE_OK)
        return curl_error(code, error_buffer);

    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

} // namespace zelvo::net
