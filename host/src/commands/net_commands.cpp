/*
 * Registers two network commands for the page. http_request turns its arguments into an
 * HttpRequest, performs it on the relay lane and replies with the status and the body as text.
 * download_remote_bytes fetches a URL on the download lane and replies with its bytes as a JSON
 * array of numbers. Both pass the call's stop token down, so the transfer can be cancelled.
 */
#include "commands/net_commands.h"

#include "common/utf8.h"
#include "net/download.h"
#include "net/http_client.h"

namespace zelvo::commands {

namespace {

// Response bodies are handed to the page as text whatever their charset.
std::string body_text(std::string&& bytes)
{
    // Valid UTF-8 is moved through untouched; only a body with an invalid sequence pays for the
    // lossy conversion.
    if (!find_invalid_utf8(bytes))
        return std::move(bytes);
    return to_utf8_lossy(bytes);
}

} // namespace

Result<net::HttpRequest> read_http_request(bridge::Args const& args)
{
    net::HttpRequest request;
    request.method = TRY(args.text("method"));
    request.url = TRY(args.text("url"));
    auto headers = TRY(args.text_map("headers"));
    request.body = TRY(args.optional_text("body"));
    auto timeout_secs = TRY(args.optional_integer("timeoutSecs"));
    // Checked before the cast below, where a value such as -5 would become a huge unsigned time
    // limit.
    if (timeout_secs && *timeout_secs < 0)
        return make_error("invalid args `timeoutSecs` for command `http_request`: invalid value: integer `"
            + std::to_string(*timeout_secs) + "`, expected an unsigned integer");
    request.headers.assign(headers.begin(), headers.end());
    // An absent timeoutSecs falls back to 30 seconds; 0 is passed on as given.
    request.time_limit = net::time_limit_from_seconds(timeout_secs ? static_cast<std::uint64_t>(*timeout_secs) : 30);
    return request;
}

void register_net_commands(bridge::CommandTable& table)
{
    using bridge::Args;
    using bridge::RunsOn;

    table.add("http_request", RunsOn::RelayLane, [](Args const& args) -> Result<Json> {
        auto request = TRY(read_http_request(args));
        // Cancelled when the window closes.
        request.stop = args.stop_token();
        auto response = TRY(net::perform(request));
        Json result = Json::object();
        result["status"] = response.status;
        result["body"] = body_text(std::move(response.body));
        return result;
    });

    table.add("download_remote_bytes", RunsOn::DownloadLane, [](Args const& args) -> Result<Json> {
        auto url = TRY(args.text("url"));
        auto bytes = TRY(net::download(url, net::kDownloadTimeLimit, args.stop_token()));
        Json array = Json::array();
        // Reserved once up front; iterating as unsigned char keeps each element within 0..255.
        array.get_ref<Json::array_t&>().reserve(bytes.size());
        for (unsigned char byte : bytes)
            array.push_back(byte);
        return array;
    });
}

} // namespace zelvo::commands
