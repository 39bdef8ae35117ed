#pragma once

#include "server/ServerCore.h"

#include <QString>
#include <chrono>
#include <memory>
#include <thread>

namespace cnm::server {

class BoundedHttpServer;
class WorkerPool;

struct TranslationServiceOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0; // 0: a free port
    // PEM files; with both the service speaks HTTPS, else plain HTTP.
    QString certificateFile;
    QString keyFile;
    // A request arrives whole within this time, or its connection is dropped.
    std::chrono::milliseconds requestTime{5000};

    // "HOST:PORT" or "[IPv6]:PORT" into host and port; raises Exception for another form.
    static TranslationServiceOptions fromListenAddress(const QString& text);
};

// The caption translation web service (BreltContract.h, TranslationOperations.h) of the
// application server: one POST endpoint, /ZWsBrelt, answering SOAP requests from the
// dictionary of the server's database. A request it cannot take gets a SOAP fault (HTTP 500,
// 405 for another method, 404 for another path, 413 for a body above 1 MiB, chunked or
// compressed bodies included). Connections are read by a pool of threads of their own and
// dropped when a request is slower than its time; the answers come from a few threads with a
// database connection each.
class TranslationService {
public:
    TranslationService(std::shared_ptr<ServerCore> core, TranslationServiceOptions options);
    ~TranslationService(); // stops
    TranslationService(const TranslationService&) = delete;
    TranslationService& operator=(const TranslationService&) = delete;

    // Starts serving on a thread of its own; returns the bound port. Raises Exception when a
    // certificate or key cannot be loaded or the address cannot be bound.
    int start();
    // Stops accepting requests, ends the open connections (an answer being made finishes
    // first) and joins the threads.
    void stop();

    bool usesTls() const { return !options_.certificateFile.isEmpty(); }

private:
    void route();

    std::shared_ptr<ServerCore> core_;
    TranslationServiceOptions options_;
    std::unique_ptr<BoundedHttpServer> server_;
    std::unique_ptr<WorkerPool> answerers_;
    std::thread listener_;
};

} // namespace cnm::server
