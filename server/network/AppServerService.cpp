#include "server/network/AppServerService.h"

#include "contract/WireCodec.h"
#include "server/ServerLog.h"
#include "server/network/CallDispatch.h"

#include <QUrl>
#include <future>
#include <grpcpp/server_context.h>

namespace cnm::server::network {
namespace {

namespace wire = cnmruvel::wire;

constexpr char sessionMetadataKey[] = "cnm-session";

grpc::Status status(grpc::StatusCode code, const QString& message) {
    return {code, message.toStdString()};
}

// The failures a call can end in, each with the status the client tells apart.
template <typename Work> grpc::Status guarded(Work&& work) {
    try {
        work();
        return grpc::Status::OK;
    } catch (const UnknownMethodError& error) {
        return status(grpc::StatusCode::UNIMPLEMENTED, error.message());
    } catch (const ArgumentCountError& error) {
        return status(grpc::StatusCode::INVALID_ARGUMENT, error.message());
    } catch (const EVariantError& error) {
        return status(grpc::StatusCode::INVALID_ARGUMENT, error.message());
    } catch (const Exception& error) {
        return status(grpc::StatusCode::FAILED_PRECONDITION, error.message());
    } catch (const std::exception& error) {
        qCWarning(serverLog) << "call failed:" << error.what();
        return status(grpc::StatusCode::INTERNAL, QStringLiteral("Error interno del servidor"));
    } catch (...) {
        qCWarning(serverLog) << "call failed with an unknown exception";
        return status(grpc::StatusCode::INTERNAL, QStringLiteral("Error interno del servidor"));
    }
}

QString sessionToken(const grpc::ServerContext& context) {
    const auto& metadata = context.client_metadata();
    const auto found = metadata.find(sessionMetadataKey);
    if (found == metadata.end())
        return {};
    return QString::fromLatin1(found->second.data(), static_cast<qsizetype>(found->second.size()));
}

bool isServed(const QList<Guid>& classes, const std::string& text) {
    try {
        return classes.contains(Guid::fromString(QString::fromStdString(text)));
    } catch (const EConvertError&) {
        return false;
    }
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The client's address without its port: "ipv4:10.0.0.7:51234" is 10.0.0.7, "ipv6:[::1]:51234"
// (brackets perhaps percent-encoded) is ::1. A client reconnecting from another port is still
// the same address.
QString peerAddress(const grpc::ServerContext& context) {
    const QString peer = QUrl::fromPercentEncoding(QByteArray::fromStdString(context.peer()));
    if (!peer.startsWith(QStringLiteral("ipv4:")) && !peer.startsWith(QStringLiteral("ipv6:")))
        return peer;
    QString address = peer.mid(5, peer.lastIndexOf(u':') - 5);
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    return address;
}

const QString stopping = QStringLiteral("El servidor se está deteniendo");

} // namespace

AppServerService::AppServerService(SessionTable& sessions, QList<Guid> servedClasses, int workers)
    : sessions_(sessions), servedClasses_(std::move(servedClasses)), workers_(workers) {}

AppServerService::~AppServerService() = default;

void AppServerService::refuseNewCalls() {
    refusing_ = true;
}

bool AppServerService::waitForWrites(std::chrono::steady_clock::time_point deadline) {
    return waitFor(deadline, runningWrites_);
}

bool AppServerService::waitUntilIdle(std::chrono::steady_clock::time_point deadline) {
    return waitFor(deadline, runningCalls_);
}

bool AppServerService::waitFor(std::chrono::steady_clock::time_point deadline, const int& running) {
    std::unique_lock lock(callsMutex_);
    return callEnded_.wait_until(lock, deadline, [&running] { return running == 0; });
}

template <typename Work> grpc::Status AppServerService::onWorker(CallWork kind, Work&& work) {
    const int writes = kind == CallWork::MayWrite ? 1 : 0;
    {
        std::lock_guard lock(callsMutex_);
        ++runningCalls_;
        runningWrites_ += writes;
    }
    std::packaged_task<grpc::Status()> task([&] {
        // A call that waited for a worker while the server began to stop does not start.
        if (refusing_)
            return status(grpc::StatusCode::UNAVAILABLE, stopping);
        return work();
    });
    std::future<grpc::Status> result = task.get_future();
    workers_.start([&task] { task(); });
    const grpc::Status outcome = result.get();
    {
        std::lock_guard lock(callsMutex_);
        --runningCalls_;
        runningWrites_ -= writes;
    }
    callEnded_.notify_all();
    return outcome;
}

template <typename Work>
grpc::Status AppServerService::inSession(grpc::ServerContext* context, CallWork kind, Work&& work) {
    return onWorker(kind, [&] { return leased(context, work); });
}

template <typename Work>
grpc::Status AppServerService::leased(grpc::ServerContext* context, Work& work) {
    std::optional<SessionTable::Lease> lease = sessions_.acquire(sessionToken(*context));
    if (!lease) {
        qCWarning(serverLog) << "call with an unknown or expired session from"
                             << QString::fromStdString(context->peer());
        return status(grpc::StatusCode::UNAUTHENTICATED,
                      QStringLiteral("Sesión no válida o vencida"));
    }
    // A call whose client gave up while it waited for the session is not started at all, nor
    // one that waited while the server began to stop.
    if (context->IsCancelled())
        return status(grpc::StatusCode::CANCELLED, QStringLiteral("Llamada cancelada"));
    if (refusing_)
        return status(grpc::StatusCode::UNAVAILABLE, stopping);
    lease->session().setPeer(peerAddress(*context));
    return guarded([&] { work(lease->session()); });
}

grpc::Status AppServerService::OpenSession(grpc::ServerContext* context,
                                           const wire::OpenSessionRequest* request,
                                           wire::OpenSessionReply* reply) {
    if (!isServed(servedClasses_, request->class_id()))
        return status(
            grpc::StatusCode::NOT_FOUND,
            QStringLiteral("Clase no registrada: %1").arg(text(request->class_id()).left(40)));
    return onWorker(CallWork::Read, [&] {
        std::optional<QString> token;
        if (const grpc::Status opened = guarded([&] { token = sessions_.open(); }); !opened.ok())
            return opened;
        if (!token) {
            qCWarning(serverLog) << "refused a session of" << peerAddress(*context)
                                 << ": too many sessions have not logged in";
            return status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                          QStringLiteral("Demasiadas sesiones sin iniciar; intente más tarde"));
        }
        reply->set_session(token->toStdString());
        return grpc::Status::OK;
    });
}

grpc::Status AppServerService::CloseSession(grpc::ServerContext* context,
                                            const wire::CloseSessionRequest*,
                                            wire::CloseSessionReply*) {
    return onWorker(CallWork::Read, [&] {
        if (!sessions_.close(sessionToken(*context)))
            return status(grpc::StatusCode::UNAUTHENTICATED,
                          QStringLiteral("Sesión no válida o vencida"));
        return grpc::Status::OK;
    });
}

grpc::Status AppServerService::Call(grpc::ServerContext* context, const wire::CallRequest* request,
                                    wire::CallReply* reply) {
    return inSession(context, CallWork::MayWrite, [&](ServerSession& session) {
        QList<Variant> arguments;
        arguments.reserve(request->arguments_size());
        for (const wire::Variant& argument : request->arguments())
            arguments.append(cnm::wire::decode(argument));
        const Variant result = dispatchCall(session, text(request->method()), arguments);
        cnm::wire::encode(result, *reply->mutable_result());
        for (const Variant& argument : arguments)
            cnm::wire::encode(argument, *reply->add_arguments());
    });
}

grpc::Status AppServerService::GetRecords(grpc::ServerContext* context,
                                          const wire::GetRecordsRequest* request,
                                          wire::GetRecordsReply* reply) {
    return inSession(context, CallWork::Read, [&](ServerSession& session) {
        const DataPacket packet =
            session.GetRecords(text(request->provider()), text(request->command_text()),
                               cnm::wire::decode(request->params()), request->max_rows());
        cnm::wire::encode(packet, *reply->mutable_packet());
    });
}

grpc::Status AppServerService::ApplyUpdates(grpc::ServerContext* context,
                                            const wire::ApplyUpdatesRequest* request,
                                            wire::ApplyUpdatesReply* reply) {
    return inSession(context, CallWork::MayWrite, [&](ServerSession& session) {
        const Delta delta = cnm::wire::decode(request->delta());
        const QList<ReconcileError> errors = session.ApplyUpdates(
            text(request->provider()), text(request->command_text()), delta, request->max_errors());
        cnm::wire::encode(errors, *reply->mutable_errors());
    });
}

} // namespace cnm::server::network
