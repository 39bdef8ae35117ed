#include "server/translation/BoundedHttpServer.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace cnm::server {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events`; false when `deadline` passes first.
bool waitFor(socket_t socket, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{socket, events, 0};
        const int ready =
            ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        // A hang-up or an error counts as ready: the read or write that follows reports it.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// What a TLS call that did not complete waits for, or 0 when it failed.
short tlsWait(SSL* tls, int result) {
    switch (SSL_get_error(tls, result)) {
    case SSL_ERROR_WANT_READ:
        return POLLIN;
    case SSL_ERROR_WANT_WRITE:
        return POLLOUT;
    default:
        return 0;
    }
}

// One connection as the library reads and writes it, with the request's time and bytes counted.
// The socket is non-blocking: every wait is a poll with what is left of the time.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(socket_t socket, const HttpConnectionLimits& limits)
        : socket_(socket), limits_(limits) {
        beginRequest();
    }
    ~ConnectionStream() override {
        if (!tls_)
            return;
        if (!broken_ && SSL_is_init_finished(tls_))
            SSL_shutdown(tls_);
        SSL_free(tls_);
    }
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // The TLS handshake, within the time of a request.
    bool acceptTls(SSL_CTX* context) {
        tls_ = SSL_new(context);
        if (!tls_ || SSL_set_fd(tls_, socket_) != 1)
            return false;
        for (;;) {
            ERR_clear_error();
            const int result = SSL_accept(tls_);
            if (result == 1)
                return true;
            const short wanted = tlsWait(tls_, result);
            if (!wanted || !waitFor(socket_, wanted, deadline_))
                return false;
        }
    }
    // A request begins: its time and bytes count from now.
    void beginRequest() {
        deadline_ = Clock::now() + limits_.requestTime;
        delivered_ = 0;
        headEnd_ = 0;
    }
    // Whether a next request begins within the idle time.
    bool awaitRequest() const { return !broken_ && readable(Clock::now() + limits_.idleTime); }
    // After a failed read or write: what is left of the request cannot be read.
    bool broken() const { return broken_; }

    bool is_readable() const override { return !broken_ && readable(deadline_); }
    // A refusal still goes out after a read over the limits: write() waits for its turn.
    bool is_writable() const override { return true; }

    ssize_t read(char* data, size_t size) override {
        const size_t limit = headEnd_ == headEndMark.size()
                                 ? limits_.requestBytes
                                 : std::min(limits_.headBytes, limits_.requestBytes);
        if (broken_ || delivered_ >= limit)
            return fail();
        size = std::min(size, limit - delivered_);
        // The library reads request lines a byte at a time: they come out of a buffer.
        if (buffered_ == 0 && size < buffer_.size()) {
            const ssize_t received = transfer(POLLIN, buffer_.data(), buffer_.size(), deadline_);
            if (received <= 0)
                return received < 0 ? fail() : 0;
            start_ = 0;
            buffered_ = static_cast<size_t>(received);
        }
        ssize_t taken = 0;
        if (buffered_ > 0) {
            taken = static_cast<ssize_t>(std::min(size, buffered_));
            std::copy_n(buffer_.data() + start_, taken, data);
            start_ += static_cast<size_t>(taken);
            buffered_ -= static_cast<size_t>(taken);
        } else {
            taken = transfer(POLLIN, data, size, deadline_);
            if (taken < 0)
                return fail();
        }
        account(data, static_cast<size_t>(taken));
        return taken;
    }

    ssize_t write(const char* data, size_t size) override {
        const ssize_t sent =
            transfer(POLLOUT, const_cast<char*>(data), size, Clock::now() + limits_.writeTime);
        return sent < 0 ? fail() : sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        endpoint(&::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        endpoint(&::getsockname, ip, port);
    }
    socket_t socket() const override { return socket_; }

private:
    static constexpr std::string_view headEndMark = "\r\n\r\n";

    // Counts what the library takes of the request; its head ends at the first empty line.
    void account(const char* data, size_t size) {
        for (size_t i = 0; i < size && headEnd_ < headEndMark.size(); ++i)
            headEnd_ = data[i] == headEndMark[headEnd_] ? headEnd_ + 1
                       : data[i] == headEndMark[0]      ? 1
                                                        : 0;
        delivered_ += size;
    }

    ssize_t fail() {
        broken_ = true;
        return -1;
    }

    bool readable(Clock::time_point deadline) const {
        return buffered_ > 0 || (tls_ && SSL_pending(tls_) > 0) ||
               waitFor(socket_, POLLIN, deadline);
    }

    // One read (POLLIN) or write (POLLOUT) of up to `size` bytes by `deadline`: the number of
    // bytes, 0 at the end of the stream, -1 on failure or when the time is up.
    ssize_t transfer(short direction, char* data, size_t size, Clock::time_point deadline) {
        const bool reading = direction == POLLIN;
        for (;;) {
            short wanted = direction;
            if (tls_) {
                const int length = static_cast<int>(std::min<size_t>(size, INT_MAX));
                ERR_clear_error();
                const int done =
                    reading ? SSL_read(tls_, data, length) : SSL_write(tls_, data, length);
                if (done > 0)
                    return done;
                if (reading && SSL_get_error(tls_, done) == SSL_ERROR_ZERO_RETURN)
                    return 0;
                wanted = tlsWait(tls_, done);
                if (!wanted)
                    return -1;
            } else {
                const ssize_t done = reading ? ::recv(socket_, data, size, 0)
                                             : ::send(socket_, data, size, MSG_NOSIGNAL);
                if (done >= 0)
                    return done;
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return -1;
            }
            if (!waitFor(socket_, wanted, deadline))
                return -1;
        }
    }

    using NameOf = int (*)(int, sockaddr*, socklen_t*);
    void endpoint(NameOf nameOf, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (nameOf(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof(host), service,
                        sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(service);
        }
    }

    const socket_t socket_;
    const HttpConnectionLimits& limits_;
    SSL* tls_ = nullptr;
    Clock::time_point deadline_;
    size_t delivered_ = 0; // bytes of the request handed to the library
    size_t headEnd_ = 0;   // how much of headEndMark the last bytes matched
    std::array<char, 4096> buffer_{};
    size_t start_ = 0;
    size_t buffered_ = 0;
    bool broken_ = false;
};

} // namespace

BoundedHttpServer::BoundedHttpServer(HttpConnectionLimits limits) : limits_(limits) {}

BoundedHttpServer::~BoundedHttpServer() {
    SSL_CTX_free(tls_);
}

bool BoundedHttpServer::useTls(const QString& certificateFile, const QString& keyFile) {
    const QByteArray certificate = QFile::encodeName(certificateFile);
    const QByteArray key = QFile::encodeName(keyFile);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const bool valid =
        context && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
        SSL_CTX_use_certificate_chain_file(context, certificate.constData()) == 1 &&
        SSL_CTX_use_PrivateKey_file(context, key.constData(), SSL_FILETYPE_PEM) == 1 &&
        SSL_CTX_check_private_key(context) == 1;
    ERR_clear_error();
    if (!valid) {
        SSL_CTX_free(context);
        return false;
    }
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_free(tls_);
    tls_ = context;
    return true;
}

void BoundedHttpServer::closeConnections() {
    std::lock_guard lock(connectionsMutex_);
    closing_ = true;
    for (socket_t socket : connections_)
        ::shutdown(socket, SHUT_RDWR);
}

bool BoundedHttpServer::process_and_close_socket(socket_t socket) {
    if (track(socket))
        serve(socket);
    release(socket);
    return true;
}

void BoundedHttpServer::serve(socket_t socket) {
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    ConnectionStream stream(socket, limits_);
    if (tls_ && !stream.acceptTls(tls_))
        return;
    for (int served = 1; svr_sock_ != INVALID_SOCKET && stream.awaitRequest(); ++served) {
        stream.beginRequest();
        const bool last = served >= limits_.requestsPerConnection;
        bool closedByClient = false;
        if (!process_request(stream, last, closedByClient, nullptr) || closedByClient || last ||
            stream.broken())
            return;
    }
}

bool BoundedHttpServer::track(socket_t socket) {
    std::lock_guard lock(connectionsMutex_);
    if (closing_)
        return false;
    connections_.insert(socket);
    return true;
}

void BoundedHttpServer::release(socket_t socket) {
    // Closed under the lock, so that closeConnections() never reaches a number reused since.
    std::lock_guard lock(connectionsMutex_);
    connections_.erase(socket);
    ::close(socket);
}

} // namespace cnm::server
