/*
 * Chooses the development server address and proxies one page request to it through libcurl,
 * turning the outcome into a scheme response.
 */
#include "app/dev_server_proxy.h"

#include "common/deleters.h"

#include <curl/curl.h>

#include <memory>

namespace zelvo::app {

namespace {

// libcurl write callback: appends each chunk to the string given as WRITEDATA and returns the full
// count, since any other value makes libcurl abort the transfer.
size_t append_body(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

} // namespace

std::string development_server_url(BuildKind build, std::string_view configured, char const* from_environment)
{
    // Release builds always get an empty address, ignoring both the environment and the configured
    // value.
    if (build != BuildKind::Development)
        return {};
    // An empty environment value counts as unset.
    if (from_environment && *from_environment)
        return from_environment;
    return std::string(configured);
}

std::optional<platform::SchemeResponse> fetch_from_dev_server(std::string const& dev_base_url,
    std::string const& path_and_query)
{
    CurlEasyPtr curl(curl_easy_init());
    if (!curl)
        return std::nullopt;
    std::string base = dev_base_url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string url = base + path_and_query;
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    // A 30-second cap stops a stalled server from holding the request indefinitely.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    // Vite answers module requests by what the browser asks for.
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    auto rc = curl_easy_perform(curl.get());
    curl_slist_free_all(headers);
    // Only transport failures become 502 with libcurl's message; HTTP errors from the server pass
    // through with their own status.
    if (rc != CURLE_OK)
        return platform::SchemeResponse { 502, "text/plain; charset=utf-8",
            std::string("development server unreachable: ") + curl_easy_strerror(rc), {} };
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    char const* type = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
    // A missing Content-Type falls back to application/octet-stream, and every proxied response is
    // marked no-store.
    return platform::SchemeResponse { static_cast<int>(status), type ? type : "application/octet-stream", std::move(body),
        { { "Cache-Control", "no-store" } } };
}

} // namespace zelvo::app
