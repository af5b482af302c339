/*
 * Routes every request on the app scheme. Paths outside the IPC prefix go to the page server for
 * GET and HEAD, while POSTs under the prefix become bridge commands after an Origin check and a
 * constant-time token comparison. A plain call passes its raw body text to the dispatcher; with
 * the text-member header, arguments_with_text_member splits the body into a JSON object plus one
 * raw text member. Requests carrying the part header are only stored in m_staged, and a later call
 * naming the staged id takes them back and joins them ahead of its own body, so parts must arrive
 * before that call.
 */
#include "app/app_scheme_handler.h"

#include "common/json.h"
#include "common/utf8.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace zelvo::app {

// Fills 32 bytes from OpenSSL's generator and writes each as two lowercase hex digits, so the
// token is always 64 characters; a failing generator throws instead of returning a weaker token.
std::string make_launch_token()
{
    std::array<unsigned char, 32> bytes {};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("no random source for the bridge token");
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Room for two hex digits plus the terminator snprintf always writes.
    char buffer[3];
    for (auto byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", byte);
        hex += buffer;
    }
    return hex;
}

namespace {

// Arguments sent as JSON followed by one member's raw text (kTextMemberHeader).
// With `staged`, the member's bytes are the parts sent ahead followed by those of this body.
Result<Json> arguments_with_text_member(std::string const& command, std::string_view spec, std::string body,
    std::optional<StagedUpload> staged)
{
    // Every rejection below shares this prefix naming the command, so the page can tell which
    // call's arguments were refused.
    auto invalid = [&](std::string_view why) { return make_error("invalid args for command `" + command + "`: " + std::string(why)); };
    auto separator = spec.find(';');
    // A spec with no ';' or with an empty member name before it is refused.
    if (separator == std::string_view::npos || separator == 0)
        return invalid("malformed text member header");
    std::string member(spec.substr(0, separator));
    // Example: "snapshot;120" gives member "snapshot" and digits "120"; "snapshot;120;gzip" also
    // sets gzip and trims digits back to "120".
    auto digits = spec.substr(separator + 1);
    // "member;N;gzip": the text comes as one gzip member, handed on as bytes for the command
    // to inflate and check.
    bool gzip = false;
    if (auto encoding = digits.find(';'); encoding != std::string_view::npos) {
        // Anything after the second ';' other than the gzip encoding name is refused, so an
        // unknown encoding never passes as plain text.
        if (digits.substr(encoding + 1) != kGzipTextEncoding)
            return invalid("malformed text member header");
        gzip = true;
        digits = digits.substr(0, encoding);
    }
    std::size_t json_size = 0;
    auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), json_size);
    // from_chars must consume every character and the count must fit the body: "12x" fails on the
    // trailing x, and "snapshot;120" with a 100-byte body fails here instead of reading past the
    // end.
    if (failure != std::errc {} || end != digits.data() + digits.size() || json_size > body.size())
        return invalid("malformed text member header");
    // Parsing without exceptions yields a discarded value on bad JSON, tested next; only an object
    // can receive the member.
    Json object = Json::parse(std::string_view(body).substr(0, json_size), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return invalid("expected a JSON object");
    if (staged) {
        // Staged parts record whether they were begun as gzip; a call whose header disagrees is
        // refused, so plain and compressed bytes are never joined.
        if (staged->gzip.has_value() != gzip)
            return invalid("its parts and its call differ in encoding");
        auto tail = std::string_view(body).substr(json_size);
        if (gzip) {
            // This body's tail goes through the same gzip state as the earlier parts, and finish
            // reports the inflated text size once the whole stream has been fed.
            if (auto fed = staged->gzip->feed(tail); !fed)
                return invalid(fed.message());
            auto text_size = staged->gzip->finish();
            if (!text_size)
                return invalid(text_size.message());
            // Appending after feeding leaves staged->bytes holding the complete compressed stream,
            // handed on together with the size finish reported.
            staged->bytes += tail;
            object[member] = bridge::checked_gzip_text(std::move(staged->bytes), *text_size);
            return object;
        }
        staged->bytes += tail;
        // The joined bytes replace the body, so the UTF-8 check below covers the earlier parts and
        // this tail together.
        body = std::move(staged->bytes);
    } else if (gzip) {
        // Unstaged gzip text becomes a JSON binary of the bytes after the arguments; it skips the
        // UTF-8 check because it is compressed.
        object[member] = Json::binary(Json::binary_t::container_type(body.begin() + static_cast<std::ptrdiff_t>(json_size), body.end()));
        return object;
    } else {
        // Dropping the JSON prefix leaves only the member's raw text in body.
        body.erase(0, json_size);
    }
    // Plain text must be valid UTF-8 before it becomes a JSON string member.
    if (auto error = utf8_error(body))
        return invalid(*error);
    object[member] = std::move(body);
    return object;
}

} // namespace

AppSchemeHandler::AppSchemeHandler(bridge::Dispatcher const& dispatcher, std::string token, PageServer page_server)
    : m_dispatcher(dispatcher)
    , m_token(std::move(token))
    , m_page_server(std::move(page_server))
{
}

void AppSchemeHandler::handle(platform::SchemeRequest const& request, platform::SchemeResponder respond) const
{
    // Plain-text answers for requests refused before any command runs.
    auto refuse = [&](int status, std::string text) {
        respond(platform::SchemeResponse { status, "text/plain; charset=utf-8", std::move(text), {} });
    };

    std::string_view path = request.path;
    // Anything not under the IPC prefix is page content; the page server returns nothing for an
    // unknown path, which becomes 404.
    if (path.substr(0, std::string_view(kIpcPathPrefix).size()) != kIpcPathPrefix) {
        if (request.method != "GET" && request.method != "HEAD")
            return refuse(405, "method not allowed");
        if (auto page = m_page_server(request))
            return respond(std::move(*page));
        return refuse(404, "not found");
    }

    if (request.method != "POST")
        return refuse(405, "method not allowed");

    // Only the main window's own page may call: a cross-origin caller carries a foreign Origin,
    // and frames never see the token. Both are refused before the body is touched.
    if (auto origin = request.header("Origin")) {
        // A request without an Origin header passes this check, but the token check below still
        // applies.
        if (*origin != kAppOrigin)
            return refuse(403, "forbidden");
    }
    auto token = request.header(kIpcTokenHeader);
    // Sizes are compared first because CRYPTO_memcmp reads m_token.size() bytes from both; its
    // running time does not depend on where the bytes differ.
    if (!token || token->size() != m_token.size() || CRYPTO_memcmp(token->data(), m_token.data(), m_token.size()) != 0)
        return refuse(403, "forbidden");

    std::string command(path.substr(std::string_view(kIpcPathPrefix).size()));
    // answer holds its own copy of respond so the dispatcher can call it after handle returns;
    // every reply is no-store, and only text and gzip-text replies carry the result-kind header
    // that tells the page how to read the body.
    auto answer = [respond](bridge::Reply reply) {
        platform::SchemeResponse response;
        response.headers.emplace_back("Cache-Control", "no-store");
        switch (reply.kind) {
        case bridge::Reply::Kind::Json:
            response.status = 200;
            response.content_type = "application/json";
            break;
        case bridge::Reply::Kind::Text:
            response.status = 200;
            response.content_type = "text/plain; charset=utf-8";
            response.headers.emplace_back(kResultKindHeader, "text");
            break;
        case bridge::Reply::Kind::GzipText:
            response.status = 200;
            response.content_type = "application/octet-stream";
            response.headers.emplace_back(kResultKindHeader, "gzip-text");
            break;
        case bridge::Reply::Kind::Failure:
            response.status = 500;
            response.content_type = "text/plain; charset=utf-8";
            break;
        }
        response.body = std::move(reply.body);
        respond(std::move(response));
    };
    // A body cut short must not run the command with other arguments than the page sent.
    auto body = request.read_body();
    // A failed read is refused outright rather than dispatching a partial body.
    if (!body)
        return refuse(500, "could not read the arguments of command `" + command + "`: " + body.message());
    // A part request only appends to m_staged under its command and answers JSON null; no command
    // runs until the call that takes the parts.
    if (auto part = request.header(kPartHeader)) {
        if (auto added = m_staged.add(command, *part, std::move(*body)); !added)
            return answer(bridge::Reply { bridge::Reply::Kind::Failure, added.message() });
        return answer(bridge::Reply { bridge::Reply::Kind::Json, "null" });
    }
    std::optional<StagedUpload> staged;
    if (auto id = request.header(kStagedHeader)) {
        // Taking removes the staged parts; a staged call without a text-member header is refused,
        // since its bytes would have no member to go into.
        auto taken = m_staged.take(command, *id);
        if (!taken || !request.header(kTextMemberHeader))
            return answer(bridge::Reply { bridge::Reply::Kind::Failure,
                taken ? "invalid args for command `" + command + "`: parts sent ahead without a text member" : taken.message() });
        staged = std::move(*taken);
    }
    if (auto spec = request.header(kTextMemberHeader)) {
        auto object = arguments_with_text_member(command, *spec, std::move(*body), std::move(staged));
        if (!object)
            return answer(bridge::Reply { bridge::Reply::Kind::Failure, object.message() });
        // Calls with a text member hand the built object to dispatch_object; all others pass the
        // raw body text to dispatch below.
        return m_dispatcher.dispatch_object(command, std::move(*object), answer);
    }
    m_dispatcher.dispatch(command, *body, answer);
}

std::string bridge_bootstrap_script(std::string const& token)
{
    Json info = { { "token", token }, { "endpoint", std::string(kAppOrigin) + kIpcPathPrefix } };
    // Frozen, non-writable and non-configurable, so page script cannot replace the endpoint or the
    // token after injection.
    return "Object.defineProperty(window, '__ZELVO_IPC__', { value: Object.freeze(" + info.dump()
        + "), writable: false, configurable: false, enumerable: false });";
}

std::string link_interception_script()
{
    // Walks up from the click target to the nearest anchor; only for target _blank links to
    // http(s), mailto or tel addresses, and only where the bridge object exists, it cancels
    // navigation and posts the URL to the opener command with the token, ignoring fetch errors.
    return R"js((function () {
  function install() {
    document.body.addEventListener('click', function (event) {
      var node = event.target;
      while (node && !(node.tagName && node.tagName.toLowerCase() === 'a')) node = node.parentElement;
      if (!node) return;
      var href = node.getAttribute('href') || '';
      var url = node.href || href;
      if (!url) return;
      if (!/^(https?:\/\/|mailto:|tel:)/.test(url)) return;
      if (node.target !== '_blank') return;
      // Only the app's own page holds the bridge; elsewhere the click is left alone.
      var ipc = window.__ZELVO_IPC__;
      if (!ipc) return;
      event.preventDefault();
      fetch(ipc.endpoint + encodeURIComponent('plugin:opener|open_url'), {
        method: 'POST',
        headers: { 'X-Zelvo-Ipc': ipc.token, 'Content-Type': 'application/json' },
        body: JSON.stringify({ url: url })
      }).catch(function () {});
    });
  }
  if (document.readyState === 'interactive' || document.readyState === 'complete') install();
  else document.addEventListener('DOMContentLoaded', install);
})();)js";
}

} // namespace zelvo::app
