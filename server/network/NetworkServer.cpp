#include "server/network/NetworkServer.h"

#include "platform/Exceptions.h"
#include "server/Passwords.h"
#include "server/ServerLog.h"
#include "server/network/AppServerService.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

namespace cnm::server::network {
namespace {

constexpr int maxCallsPerConnection = 32;
constexpr int keepaliveTimeoutMs = 20000;

std::string readPem(const QString& path, const char* what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the TLS %1 %2: %3")
                            .arg(QLatin1String(what), path, file.errorString()));
    return file.readAll().toStdString();
}

std::shared_ptr<grpc::ServerCredentials> credentials(const NetworkServerOptions& options) {
    const bool tls = !options.tlsCertificateFile.isEmpty() || !options.tlsKeyFile.isEmpty();
    if (!tls) {
        if (!options.address.isLoopback())
            throw Exception(QStringLiteral("Refusing plain text on %1: give a TLS certificate "
                                           "and key, or listen on a loopback address")
                                .arg(options.address.toString()));
        return grpc::InsecureServerCredentials();
    }
    if (options.tlsCertificateFile.isEmpty() || options.tlsKeyFile.isEmpty())
        throw Exception(QStringLiteral("TLS needs both a certificate and a key"));
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back(
        {readPem(options.tlsKeyFile, "key"), readPem(options.tlsCertificateFile, "certificate")});
    return grpc::SslServerCredentials(ssl);
}

// A worker's connections, opened when it starts: on SQLite a client connection takes tens of
// milliseconds to set up, which the first clerks served would wait for.
void openConnections(ServerCore& core) {
    try {
        core.database().connection();
        core.database().clientConnection();
    } catch (const Exception& failure) {
        // The worker's first call opens them again and reports what fails.
        qCWarning(serverLog) << "a worker could not open its connections:" << failure.message();
    }
}

} // namespace

int defaultWorkerCount() {
    return std::clamp(2 * QThread::idealThreadCount(), 1, maxWorkers);
}

int defaultLoginWorkerCount() {
    return std::clamp(QThread::idealThreadCount() / 2, 1, passwordChecksAtOnce);
}

NetworkServer::NetworkServer(std::shared_ptr<ServerCore> core, NetworkServerOptions options,
                             QList<Guid> servedClasses)
    : core_(std::move(core)), options_(std::move(options)),
      sessions_(std::make_unique<SessionTable>(core_, options_.sessions)),
      service_(std::make_unique<AppServerService>(
          *sessions_, std::move(servedClasses),
          SchedulerOptions{std::clamp(options_.workers, 1, maxWorkers),
                           std::clamp(options_.loginWorkers, 1, passwordChecksAtOnce),
                           options_.queue, [core = core_] { openConnections(*core); }})) {}

NetworkServer::~NetworkServer() {
    shutdown(std::chrono::seconds(0));
}

int NetworkServer::start() {
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort(options_.address.toString().toStdString(), credentials(options_),
                             &port);
    builder.RegisterService(service_.get());
    // One client runs one call at a time; a connection that opens streams by the hundred is
    // not a client of ours.
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, maxCallsPerConnection);
    // A connection without calls goes after a while (its client reconnects when it needs to),
    // and a peer that stops answering pings, or stops reading, is cut off.
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, options_.connectionIdleMs);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, options_.keepaliveMs);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, keepaliveTimeoutMs);
    builder.SetMaxReceiveMessageSize(options_.maxReceiveBytes);
    // Replies of tens of megabytes stream without waiting for a window update every 64 KiB.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 16 << 20);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_FRAME_SIZE, 1 << 20);
    server_ = builder.BuildAndStart();
    if (!server_ || port == 0)
        throw Exception(QStringLiteral("Cannot listen on %1").arg(options_.address.toString()));
    qCInfo(serverLog) << "listening on" << options_.address.host << port;
    return port;
}

void NetworkServer::shutdown(std::chrono::milliseconds writeGrace) {
    if (!server_)
        return;
    using Clock = std::chrono::steady_clock;
    // A statement may begin just after an interruption: interrupt again until the calls end.
    constexpr std::chrono::milliseconds interruptEvery{50};
    service_->refuseNewCalls();
    if (!service_->waitForWrites(Clock::now() + writeGrace))
        qCWarning(serverLog) << "interrupting the changes still running at the stop";
    while (!service_->waitUntilIdle(Clock::now() + interruptEvery))
        core_->database().interruptAll();
    // No call works any more, and what still arrives is refused at once: the deadline only
    // lets the last replies go out.
    server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
    server_->Wait();
    server_.reset();
    sessions_->closeAll();
}

} // namespace cnm::server::network
