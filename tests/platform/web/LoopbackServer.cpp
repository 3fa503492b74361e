#include "platform/web/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace webtest {

// Opening is one-way: the flag stays set, so a handler that reaches WaitOpen later returns at
// once.
void Gate::Open() {
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

bool Gate::WaitOpen(std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_open; });
}

void StepGate::Step() {
    {
        std::lock_guard lock(m_mutex);
        ++m_steps;
    }
    m_changed.notify_all();
}

bool StepGate::Pass(std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    // Read under the lock, so earlier steps don't count. A caller that sees 3 passes once the
    // count differs from 3; two quick steps let it by once, not twice.
    const std::uint64_t seen = m_steps;
    ++m_waiting;
    // WaitForPasser sleeps on the same condition variable, so a new waiter has to announce itself.
    m_changed.notify_all();
    const bool stepped =
        m_changed.wait_for(lock, limit, [&] { return m_closed || m_steps != seen; }) && !m_closed;
    --m_waiting;
    return stepped;
}

bool StepGate::WaitForPasser(std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_closed || m_waiting > 0; }) &&
           !m_closed;
}

void StepGate::Close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

ClosedPort::ClosedPort() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, which asks the kernel for a free one; getsockname then writes the
    // chosen port into the address. With no listen call, connections are refused.
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a port on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
    close(m_socket);
}

// The line carries no "\r\n"; callers add it together with their headers.
std::string Exchange::StatusLine(int status) {
    const char* reason = "Unknown";
    switch (status) {
        case 200:
            reason = "OK";
            break;
        case 302:
            reason = "Found";
            break;
        case 404:
            reason = "Not Found";
            break;
        case 500:
            reason = "Internal Server Error";
            break;
        case 503:
            reason = "Service Unavailable";
            break;
        default:
            break;
    }
    return "HTTP/1.1 " + std::to_string(status) + " " + reason;
}

std::string Exchange::Chunk(std::string_view data) {
    char size[32];
    // Chunk sizes are hexadecimal: 255 bytes give "ff", and empty data gives "0\r\n\r\n", which
    // ends the body.
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + std::string(data) + "\r\n";
}

void Exchange::Reply(int status, std::string_view body, std::string_view extraHeaders) {
    Write(StatusLine(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n" + std::string(extraHeaders) + "\r\n" + std::string(body));
}

bool Exchange::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished client into an error return, where SIGPIPE would end the
        // test process. A send may take only part of the bytes, hence the loop.
        const ssize_t sent = send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

LoopbackServer::LoopbackServer(std::function<void(Exchange&)> handler)
    : m_handler(std::move(handler)) {
    if (pipe(m_wake) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        listen(m_listener, 16) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    // Started last, because the new thread uses the listener and the pipe at once.
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer() {
    // The order matters: handlers held at the gate must be let go first, or joining their threads
    // would wait for the gate's time limit. The descriptors are closed after the joins, as the
    // threads poll them until then.
    gate.Open();
    const char byte = 0;
    (void)!write(m_wake[1], &byte, 1);
    m_acceptor.join();
    // The acceptor has stopped, so the list no longer grows.
    for (std::thread& connection : m_connections) {
        connection.join();
    }
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::string LoopbackServer::Url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(target);
}

bool LoopbackServer::WaitReadable(int socket) {
    pollfd entries[2] = {{socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    // Shutdown wins: with the pipe readable this is false even if the socket has data as well.
    // There is no timeout, so an idle client holds its thread until shutdown.
    return poll(entries, 2, -1) > 0 && entries[1].revents == 0;
}

void LoopbackServer::Accept() {
    while (WaitReadable(m_listener)) {
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, connection] { Serve(connection); });
    }
}

void LoopbackServer::Serve(int socket) {
    std::string head;
    char buffer[4096];
    // The head may arrive in pieces, so the blank line is searched for in everything received so
    // far; the size check keeps an endless head from growing without limit.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!WaitReadable(socket)) {
            break;
        }
        const ssize_t received = recv(socket, buffer, sizeof buffer, 0);
        if (received <= 0) {
            break;
        }
        head.append(buffer, static_cast<std::size_t>(received));
    }
    // In "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the target is the four characters from
    // index 4. Without two spaces the handler isn't called and the connection just closes.
    const std::size_t start = head.find(' ');
    const std::size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
    if (end != std::string::npos) {
        Exchange exchange(socket, head.substr(start + 1, end - start - 1));
        m_handler(exchange);
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

std::string GzipOfZeros(std::size_t bytes) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // One block of 1 MiB is fed again and again, so 64 MiB of input takes 64 rounds and no more
    // memory.
    const std::vector<Bytef> zeros(1u << 20);
    std::vector<Bytef> piece(1u << 16);
    std::string out;
    std::size_t left = bytes;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t now = std::min(left, zeros.size());
        left -= now;
        // The last round carries Z_FINISH; a request for zero bytes makes that the first round and
        // still gives a complete, empty member.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(now);
        do {
            stream.next_out = piece.data();
            stream.avail_out = static_cast<uInt>(piece.size());
            // A completely filled piece may mean that more output is pending, so deflate runs
            // again until it leaves room.
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(piece.data()),
                       piece.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

}  // namespace webtest
