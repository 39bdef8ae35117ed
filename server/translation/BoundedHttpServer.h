#pragma once

#include <QString>
#include <chrono>
#include <httplib.h>
#include <mutex>
#include <set>

namespace cnm::server {

struct HttpConnectionLimits {
    // A request, its line, headers and body, arrives whole within this time and this many
    // bytes as sent, its line and headers within the first few; the body's own limit is the
    // handler's.
    std::chrono::milliseconds requestTime{5000};
    size_t requestBytes = 2 << 20;
    size_t headBytes = 16 << 10;
    // How long a connection waits for its next request, and a reply for the client to take it.
    std::chrono::milliseconds idleTime{2000};
    std::chrono::milliseconds writeTime{5000};
    int requestsPerConnection = 100;
};

// cpp-httplib's server with each connection bounded. The library times each read alone, so a
// client that sends its headers a byte at a time holds a thread for ever; and it reads a request
// line, a header or a chunked body of any length into memory. Here every request must arrive
// whole within a time and a number of bytes, and closeConnections() ends the connections still
// open at a stop. It speaks TLS itself, as the library's own TLS server reads unbounded too.
class BoundedHttpServer final : public httplib::Server {
public:
    explicit BoundedHttpServer(HttpConnectionLimits limits);
    ~BoundedHttpServer() override;
    BoundedHttpServer(const BoundedHttpServer&) = delete;
    BoundedHttpServer& operator=(const BoundedHttpServer&) = delete;

    // Serves HTTPS with the PEM certificate chain and key; false when they do not make a TLS
    // server.
    bool useTls(const QString& certificateFile, const QString& keyFile);
    // Ends the connections open now and every later one: for a stop, after stop().
    void closeConnections();

private:
    bool process_and_close_socket(socket_t socket) override;
    void serve(socket_t socket);
    // False once the connections are closing.
    bool track(socket_t socket);
    void release(socket_t socket);

    const HttpConnectionLimits limits_;
    SSL_CTX* tls_ = nullptr;
    std::mutex connectionsMutex_;
    std::set<socket_t> connections_;
    bool closing_ = false;
};

} // namespace cnm::server
