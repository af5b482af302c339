#pragma once

// HTTP servers on 127.0.0.1 for tests, each on a port the system picks and stopped with the
// object; no port is ever let go and bound again, which parallel tests could take meanwhile.
// LoopbackServer is cpp-httplib; RawServer answers from a function writing raw bytes to the
// socket, for what httplib will not do (extension methods, stalls, broken replies);
// SilentServer takes every connection and never answers any.

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelvo::testing {

class LoopbackServer {
public:
    // Routes must be registered before listening starts. The wait loop returns only once the
    // server thread is accepting, so a request made right after construction cannot race the
    // listen call.
    explicit LoopbackServer(std::function<void(httplib::Server&)> const& routes)
    {
        routes(m_server);
        // bind_to_any_port returns the port the system chose, and the socket keeps it until the
        // server stops.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        // stop makes listen_after_bind return on the server thread, and only then can join finish.
        m_server.stop();
        m_thread.join();
    }
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path); }

private:
    httplib::Server m_server;
    int m_port { 0 };
    std::thread m_thread;
};

// A loopback port that refuses connections: bound, so nothing else can take it while the
// object lives, but never listening.
class RefusingPort {
public:
    // Binding with port 0 lets the system pick a free port. The socket never listens, so
    // connecting to that port is refused while the object holds it.
    RefusingPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(m_socket); }
    RefusingPort(RefusingPort const&) = delete;
    RefusingPort& operator=(RefusingPort const&) = delete;

    int port() const { return m_port; }

private:
    int m_socket { -1 };
    int m_port { 0 };
};

// Writes all of `data` to a socket; false when the peer went away.
inline bool send_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a closed peer show up as a failed send instead of a SIGPIPE that
        // would end the test process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        // send may write only part of the data, so the loop resends whatever is left.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

class RawServer {
public:
    // `respond` gets the request as received (head and, by Content-Length, body) and the socket.
    using Responder = std::function<void(std::string const& request, int fd)>;

    // The thread starts after m_port is known, so url() is right as soon as construction returns.
    explicit RawServer(Responder respond) : m_respond(std::move(respond))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawServer()
    {
        // The serve loop sees the flag within one 50 ms poll, unless a responder is still running.
        // In that case join waits for the responder to return.
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }
    RawServer(RawServer const&) = delete;
    RawServer& operator=(RawServer const&) = delete;

    std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path); }

    // Returns a copy taken under the lock, so the caller can read it while the server thread keeps
    // appending.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Lets a responder that stalls on purpose check, from the server thread, whether the server is
    // being destroyed.
    bool stopping() const { return m_stopping; }

private:
    void serve()
    {
        while (!m_stopping) {
            pollfd waiting { m_listener, POLLIN, 0 };
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Each request is recorded before the responder runs, so it still shows in requests()
            // when the reply is broken or never sent.
            std::string request = read_request(fd);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            // After the responder returns, the connection is shut down and closed here. A
            // responder therefore must not close `fd` itself.
            m_respond(request, fd);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

    // Reads until the blank line that ends the head, then takes Content-Length from it, matched
    // without regard to case, to know how much body follows. With the head ending at offset 100
    // and "Content-Length: 5", wanted is 100 + 4 + 5 = 109. A missing header counts as zero. What
    // has arrived so far is returned after 5 s of silence, on end of stream or on a receive error.
    static std::string read_request(int fd)
    {
        std::string data;
        char buffer[4096];
        std::size_t head_end = std::string::npos;
        std::size_t wanted = std::string::npos;
        while (true) {
            if (head_end == std::string::npos) {
                head_end = data.find("\r\n\r\n");
                if (head_end != std::string::npos) {
                    std::size_t length = 0;
                    std::string lower = data.substr(0, head_end);
                    for (auto& c : lower)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    auto at = lower.find("\r\ncontent-length:");
                    if (at != std::string::npos)
                        length = std::stoul(lower.substr(at + 17));
                    wanted = head_end + 4 + length;
                }
            }
            if (wanted != std::string::npos && data.size() >= wanted)
                return data;
            pollfd readable { fd, POLLIN, 0 };
            if (::poll(&readable, 1, 5000) <= 0)
                return data;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return data;
            data.append(buffer, static_cast<std::size_t>(n));
        }
    }

    Responder m_respond;
    int m_listener { -1 };
    int m_port { 0 };
    // Written by the destructor and read by the server thread and by stopping(), hence atomic.
    std::atomic<bool> m_stopping { false };
    // mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// Accepts connections, reads nothing and answers nothing, so every request to it hangs until
// its client gives up. Counts the connections it took.
class SilentServer {
public:
    // Connections are never read or closed before the destructor runs, so each client waits for a
    // reply that never comes. The backlog of 64 leaves room for many clients at once.
    SilentServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            while (!m_stopping) {
                pollfd waiting { m_listener, POLLIN, 0 };
                if (::poll(&waiting, 1, 50) <= 0)
                    continue;
                int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd < 0)
                    continue;
                std::lock_guard lock(m_mutex);
                // Holding the descriptor keeps the connection open. Closing it here would end the
                // client's wait.
                m_connections.push_back(fd);
            }
        });
    }
    ~SilentServer()
    {
        m_stopping = true;
        m_thread.join();
        // This runs after join, so no accept can still be adding to the vector while it is closed
        // down.
        for (int fd : m_connections)
            ::close(fd);
        ::close(m_listener);
    }
    SilentServer(SilentServer const&) = delete;
    SilentServer& operator=(SilentServer const&) = delete;

    std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path); }

    std::size_t connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections.size();
    }

    // Waits up to `limit` for `count` connections; true when they arrived.
    bool wait_for_connections(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        // Polls the count every 5 ms. A count already at or above `count` returns true at once.
        auto const give_up = std::chrono::steady_clock::now() + limit;
        while (connections() < count) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    int m_listener { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_mutex;
    std::vector<int> m_connections;
    std::thread m_thread;
};

// A complete reply with a Content-Length.
inline std::string http_reply(int status, std::string_view reason, std::string_view body,
    std::string_view extra_headers = {})
{
    // extra_headers must end each of its lines with "\r\n", because the blank line that ends the
    // head follows directly. For example, http_reply(200, "OK", "hi") gives "HTTP/1.1 200
    // OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi".
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n" + std::string(extra_headers) + "\r\n"
        + std::string(body);
}

} // namespace zelvo::testing
