/*
 * Serves the app scheme in a simpler form: page paths go to the page server, and POSTs under the
 * IPC prefix pass an Origin check and a constant-time token comparison before the raw body reaches
 * the dispatcher. The reply callback maps each reply kind to a status and content type.
 * bridge_bootstrap_script and link_interception_script supply the page side: the frozen endpoint
 * and token, and a click handler that posts external links to the opener command.
 */
#include "app/bridge_transport.h"

#include "bridge/json.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace zelvo::app {

// Thirty-two random bytes become 64 lowercase hex characters; without a working random source it
// throws instead of producing a guessable token.
std::string make_launch_token()
{
    std::array<unsigned char, 32> bytes {};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("no random source for the bridge token");
    std::string hex;
    hex.reserve(bytes.size() * 2);
    char buffer[3];
    for (auto byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", byte);
        hex += buffer;
    }
    return hex;
}

BridgeTransport::BridgeTransport(bridge::Dispatcher const& dispatcher, std::string token, PageServer page_server)
    : m_dispatcher(dispatcher)
    , m_token(std::move(token))
    , m_page_server(std::move(page_server))
{
}

void BridgeTransport::handle(platform::SchemeRequest const& request, platform::SchemeResponder respond) const
{
    auto refuse = [&](int status, std::string text) {
        respond(platform::SchemeResponse { status, "text/plain; charset=utf-8", std::move(text), {} });
    };

    std::string_view path = request.path;
    // Non-IPC paths are page requests, allowed only as GET or HEAD; a path the page server does
    // not know gets 404.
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
        if (*origin != kAppOrigin)
            return refuse(403, "forbidden");
    }
    auto token = request.header(kIpcTokenHeader);
    // The length check comes first because CRYPTO_memcmp compares m_token.size() bytes of both; an
    // absent token header is refused the same way.
    if (!token || token->size() != m_token.size() || CRYPTO_memcmp(token->data(), m_token.data(), m_token.size()) != 0)
        return refuse(403, "forbidden");

    // The command name is everything in the path after the prefix.
    std::string command(path.substr(std::string_view(kIpcPathPrefix).size()));
    std::string body = request.read_body();
    // The callback holds its own copy of respond because the dispatcher may answer after handle
    // returns; every reply is marked no-store, only text replies carry the result-kind header, and
    // failures become 500.
    m_dispatcher.dispatch(command, body, [respond](bridge::Reply reply) {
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
        case bridge::Reply::Kind::Failure:
            response.status = 500;
            response.content_type = "text/plain; charset=utf-8";
            break;
        }
        response.body = std::move(reply.body);
        respond(std::move(response));
    });
}

std::string bridge_bootstrap_script(std::string const& token)
{
    Json info = { { "token", token }, { "endpoint", std::string(kAppOrigin) + kIpcPathPrefix } };
    // Frozen and non-configurable, so page script cannot swap the token or the endpoint after
    // injection.
    return "Object.defineProperty(window, '__ZELVO_IPC__', { value: Object.freeze(" + info.dump()
        + "), writable: false, configurable: false, enumerable: false });";
}

std::string link_interception_script()
{
    // Only clicks inside an anchor with target _blank and an http(s), mailto or tel address are
    // taken, and only where the bridge object exists; navigation is cancelled and the URL is
    // posted to the opener command with the token, ignoring fetch errors.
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
