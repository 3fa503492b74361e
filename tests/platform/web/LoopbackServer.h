#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace webtest {

// Lets a server handler hold its answer until the test releases it.
class Gate {
public:
    void Open();
    bool WaitOpen(std::chrono::seconds limit = std::chrono::seconds(10));

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Lets every handler waiting in Pass take one step (send one piece of an answer, say) each time
// the test calls Step, so the test, not a sleep in the handler, sets the pace. Each waiting
// handler passes once per step, however many there are.
class StepGate {
public:
    void Step();
    // False if no step came within `limit`, or the gate was closed.
    bool Pass(std::chrono::seconds limit = std::chrono::seconds(10));
    // Until a handler waits in Pass; false if none does within `limit`, or the gate was closed.
    bool WaitForPasser(std::chrono::seconds limit = std::chrono::seconds(10));
    // Lets every waiter go, for good.
    void Close();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_steps = 0;
    int m_waiting = 0;
    bool m_closed = false;
};

// One request on the server side. Handlers write raw HTTP, so a test can also send answers that
// a well-behaved server never would (cut short, stalled, lying about their length).
class Exchange {
public:
    Exchange(int socket, std::string target) : m_socket(socket), m_target(std::move(target)) {}

    const std::string& Target() const { return m_target; }  // path and query
    // A complete answer with Content-Length. Each extra header line ends in "\r\n".
    void Reply(int status, std::string_view body, std::string_view extraHeaders = {});
    // False once the client has gone.
    bool Write(std::string_view bytes);

    static std::string StatusLine(int status);
    static std::string Chunk(std::string_view data);  // an empty one ends a chunked body

private:
    int m_socket;
    std::string m_target;
};

// `bytes` zero bytes deflated into one gzip member, about a thousandth of their size: what a
// hostile server sends to make a client inflate far more than it downloads.
std::string GzipOfZeros(std::size_t bytes);

// A port on 127.0.0.1 that is bound for the holder's lifetime and never listened on: a connection
// to it is refused, and no other program can take the port meanwhile.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int Port() const { return m_port; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(std::string_view target) const {
        return "http://" + Host() + std::string(target);
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one thread per connection, closing each
// connection after its answer.
class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(Exchange&)> handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string Url(std::string_view target) const;
    int Port() const { return m_port; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }

    Gate gate;  // opened before shutdown, so held handlers let go

private:
    void Accept();
    void Serve(int socket);
    bool WaitReadable(int socket);

    std::function<void(Exchange&)> m_handler;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};  // written once at shutdown to break blocking polls
    int m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};

}  // namespace webtest
