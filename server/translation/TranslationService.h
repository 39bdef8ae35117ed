#pragma once

#include "server/ServerCore.h"

#include <QString>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace cnm::server {

struct TranslationServiceOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0; // 0: a free port
    // PEM files; with both the service speaks HTTPS, else plain HTTP.
    QString certificateFile;
    QString keyFile;

    // "HOST:PORT" or "[IPv6]:PORT" into host and port; raises Exception for another form.
    static TranslationServiceOptions fromListenAddress(const QString& text);
};

// The caption translation web service (BreltContract.h, TranslationOperations.h) of the
// application server: one POST endpoint, /ZWsBrelt, answering SOAP requests from the
// dictionary of the server's database. A request it cannot take gets a SOAP fault (HTTP 500,
// 405 for another method, 404 for another path, 413 for a body above 1 MiB).
class TranslationService {
public:
    TranslationService(std::shared_ptr<ServerCore> core, TranslationServiceOptions options);
    ~TranslationService(); // stops
    TranslationService(const TranslationService&) = delete;
    TranslationService& operator=(const TranslationService&) = delete;

    // Starts serving on a thread of its own; returns the bound port. Raises Exception when a
    // certificate or key cannot be loaded or the address cannot be bound.
    int start();
    // Stops accepting requests, lets the running ones finish and joins the threads.
    void stop();

    bool usesTls() const { return !options_.certificateFile.isEmpty(); }

private:
    void route();

    std::shared_ptr<ServerCore> core_;
    TranslationServiceOptions options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
};

} // namespace cnm::server
