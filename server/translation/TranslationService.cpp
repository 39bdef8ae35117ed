#include "server/translation/TranslationService.h"

#include "contract/BreltContract.h"
#include "contract/SoapEnvelope.h"
#include "platform/Exceptions.h"
#include "server/ServerLog.h"
#include "server/WorkerPool.h"
#include "server/translation/BoundedHttpServer.h"
#include "server/translation/TranslationOperations.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <sys/socket.h>

namespace cnm::server {
namespace {

constexpr size_t maxRequestBytes = 1 << 20;
// Readers hold no database connection: enough of them that a few slow clients leave room.
constexpr size_t connectionThreads = 32;
// Few answerers: each one holds a database connection of its own.
constexpr int answerThreads = 4;
const char* const soapContentType = "text/xml; charset=utf-8";

void answerFault(httplib::Response& response, int status, QStringView code,
                 const QString& message) {
    response.status = status;
    response.set_content(soap::writeSoapFault(code, message).toStdString(), soapContentType);
}

// Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second server, ours or
// another user's, bind the same port and take part of the requests.
void listeningSocketOptions(socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Takes the body of `request` into `body`; false, with the refusal's status in `response`,
// for a body above the limit or one that cannot be read. The library would take it itself,
// but caps neither a chunked body nor a compressed one once unpacked. The rest of a body above
// the limit is read and dropped, within the connection's bounds, so that the client gets the
// refusal; a compressed one stops at once, as it may unpack without end.
bool readBody(const httplib::Request& request, const httplib::ContentReader& read,
              std::string& body, httplib::Response& response) {
    const bool compressed = request.has_header("Content-Encoding");
    bool tooLarge = false;
    const bool whole = read([&](const char* data, size_t length) {
        tooLarge = tooLarge || body.size() + length > maxRequestBytes;
        if (!tooLarge)
            body.append(data, length);
        return !tooLarge || !compressed;
    });
    if (tooLarge || !whole) {
        // The library's own refusal when it made one (413, 415), else a broken body.
        response.status = tooLarge ? 413 : std::max(response.status, 400);
        return false;
    }
    return true;
}

void answer(ServerCore& core, const QString& action, const std::string& body,
            httplib::Response& response) {
    try {
        const QByteArray reply = answerTranslationRequest(
            core.database(), action, QByteArray::fromRawData(body.data(), qsizetype(body.size())));
        response.set_content(reply.toStdString(), soapContentType);
    } catch (const BadTranslationRequest& error) {
        answerFault(response, 500, u"Client", error.message());
    } catch (const Exception& error) {
        qCWarning(serverLog) << "translation request failed:" << error.message();
        answerFault(response, 500, u"Server",
                    QStringLiteral("The translation dictionary could not be read"));
    }
}

void requireReadable(const QString& path, const char* what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the %1 %2 of the translation service: %3")
                            .arg(QString::fromLatin1(what), path, file.errorString()));
}

} // namespace

TranslationServiceOptions TranslationServiceOptions::fromListenAddress(const QString& text) {
    const QUrl url(QStringLiteral("http://") + text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() < 0 || !url.path().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        throw Exception(
            QStringLiteral("Invalid listen address %1 of the translation service: expected "
                           "HOST:PORT")
                .arg(text));
    TranslationServiceOptions options;
    options.host = url.host();
    options.port = url.port();
    return options;
}

TranslationService::TranslationService(std::shared_ptr<ServerCore> core,
                                       TranslationServiceOptions options)
    : core_(std::move(core)), options_(std::move(options)) {}

TranslationService::~TranslationService() {
    stop();
}

int TranslationService::start() {
    if (server_)
        throw Exception(QStringLiteral("The translation service is already running"));
    if (options_.certificateFile.isEmpty() != options_.keyFile.isEmpty())
        throw Exception(QStringLiteral("The translation service needs both a certificate and "
                                       "a key for HTTPS, or neither"));
    HttpConnectionLimits limits;
    limits.requestTime = options_.requestTime;
    // A body at its limit, room for chunk framing and the request's line and headers.
    limits.requestBytes = 2 * maxRequestBytes;
    auto server = std::make_unique<BoundedHttpServer>(limits);
    if (usesTls()) {
        requireReadable(options_.certificateFile, "certificate");
        requireReadable(options_.keyFile, "key");
        if (!server->useTls(options_.certificateFile, options_.keyFile))
            throw Exception(QStringLiteral("The certificate %1 and key %2 of the translation "
                                           "service do not make a TLS server")
                                .arg(options_.certificateFile, options_.keyFile));
    }
    server_ = std::move(server);
    answerers_ = std::make_unique<WorkerPool>(answerThreads);
    route();

    const std::string host = options_.host.toStdString();
    const int port = options_.port == 0                           ? server_->bind_to_any_port(host)
                     : server_->bind_to_port(host, options_.port) ? options_.port
                                                                  : -1;
    if (port <= 0) {
        server_.reset();
        answerers_.reset();
        throw Exception(QStringLiteral("The translation service cannot listen on %1:%2")
                            .arg(options_.host)
                            .arg(options_.port));
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    listener_ = std::thread([server = server_.get(), done] {
        server->listen_after_bind();
        *done = true;
    });
    // stop() only reaches a server that runs: wait until it does.
    while (!server_->is_running() && !*done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    qCInfo(serverLog) << "translation service on" << options_.host << port
                      << (usesTls() ? "(HTTPS)" : "(HTTP)");
    return port;
}

void TranslationService::stop() {
    if (!server_)
        return;
    server_->stop();
    server_->closeConnections();
    if (listener_.joinable())
        listener_.join();
    answerers_.reset();
    server_.reset();
}

void TranslationService::route() {
    httplib::Server& server = *server_;
    server.new_task_queue = [] { return new httplib::ThreadPool(connectionThreads); };
    server.set_socket_options(listeningSocketOptions);
    server.set_payload_max_length(maxRequestBytes);

    const std::string path = brelt::EndpointPath.toString().toStdString();
    server.Post(path, [core = core_, answerers = answerers_.get()](
                          const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& read) {
        std::string body;
        if (!readBody(request, read, body, response))
            return;
        const QString action = QString::fromStdString(request.get_header_value("SOAPAction"));
        qCDebug(serverLog) << "translation request" << action;
        // This thread only reads and writes the connection; an answerer has the database's.
        std::packaged_task<void()> task([&] { answer(*core, action, body, response); });
        std::future<void> answered = task.get_future();
        answerers->start([&task] { task(); });
        answered.get();
    });
    const httplib::Server::Handler onlyPost = [](const httplib::Request&,
                                                 httplib::Response& response) {
        response.set_header("Allow", "POST");
        answerFault(response, 405, u"Client",
                    QStringLiteral("The translation service takes only POST requests"));
    };
    server.Get(path, onlyPost).Put(path, onlyPost).Delete(path, onlyPost).Patch(path, onlyPost);
    // What the library refuses by itself (unknown path, oversized body…) gets a fault too.
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty())
            return;
        answerFault(response, response.status, u"Client",
                    response.status == 404
                        ? QStringLiteral("No service at %1")
                              .arg(QString::fromStdString(request.path).left(100))
                        : QStringLiteral("The request was refused (HTTP %1)").arg(response.status));
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            answerFault(response, 500, u"Server", QStringLiteral("The translation service failed"));
        });
}

} // namespace cnm::server
