/*
 * Answers the remote calls of clients: a call passes a stop check, is counted, waits its turn in
 * the scheduler and then runs. Calls that work in a session also lease it while they run, and
 * their exceptions become status codes. The stop flag and the two counters, of running calls and
 * of running writes, tie the calls to shutdown: first refuse new calls, then wait for the counters
 * to reach zero. A counted call must be finished and reported ended exactly once.
 */
#include "server/network/AppServerService.h"

#include "contract/WireCodec.h"
#include "server/ServerLog.h"
#include "server/network/CallDispatch.h"

#include <QUrl>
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
    // Handlers are tried in order, so the specific types must stay ahead of Exception and
    // std::exception. The text of the first four reaches the client; for the last two the client
    // gets a fixed message and the details stay in the log.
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

QString sessionToken(const grpc::CallbackServerContext& context) {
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
QString peerAddress(const grpc::CallbackServerContext& context) {
    const QString peer = QUrl::fromPercentEncoding(QByteArray::fromStdString(context.peer()));
    if (!peer.startsWith(QStringLiteral("ipv4:")) && !peer.startsWith(QStringLiteral("ipv6:")))
        return peer;
    QString address = peer.mid(5, peer.lastIndexOf(u':') - 5);
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    return address;
}

const QString stopping = QStringLiteral("El servidor se está deteniendo");
const QString busy = QStringLiteral("El servidor está ocupado; intente de nuevo");

// A refusal before any work: the client may send the call again, even one that writes.
grpc::Status notStarted(grpc::CallbackServerContext& context, grpc::StatusCode code,
                        const QString& message) {
    // Trailing metadata goes out with the final status, so it must be added before Finish. It lets
    // the client tell this refusal from the same status code raised after work began.
    context.AddTrailingMetadata("cnm-not-started", "1");
    return status(code, message);
}

const char* refusalName(FairQueue::Refusal refusal) {
    switch (refusal) {
    case FairQueue::Refusal::QueueFull:
        return "the queue of calls is full";
    case FairQueue::Refusal::AddressFull:
        return "its address has as many calls waiting as it may";
    case FairQueue::Refusal::SessionFull:
        return "its session has as many calls waiting as it may";
    case FairQueue::Refusal::None:
        break;
    }
    return "";
}

} // namespace

AppServerService::AppServerService(SessionTable& sessions, QList<Guid> servedClasses,
                                   SchedulerOptions scheduling)
    : sessions_(sessions), servedClasses_(std::move(servedClasses)), scheduler_(scheduling) {}

AppServerService::~AppServerService() = default;

// Only raises the flag and does not wait. It must come before the waits below, or new calls could
// raise the counters again after a wait has returned.
void AppServerService::refuseNewCalls() {
    refusing_ = true;
}

bool AppServerService::waitForWrites(std::chrono::steady_clock::time_point deadline) {
    return waitFor(deadline, runningWrites_);
}

bool AppServerService::waitUntilIdle(std::chrono::steady_clock::time_point deadline) {
    return waitFor(deadline, runningCalls_);
}

// The counter comes by reference so that the predicate reads its current value, under the mutex,
// at each wake-up. Returns false if the deadline passes with calls still running.
bool AppServerService::waitFor(std::chrono::steady_clock::time_point deadline, const int& running) {
    std::unique_lock lock(callsMutex_);
    return callEnded_.wait_until(lock, deadline, [&running] { return running == 0; });
}

// Pairs with the counting in schedule and needs the same kind, or the write counter would not
// return to zero. All waiters are woken because one may wait for writes and another for all calls.
void AppServerService::callEnded(CallWork kind) {
    {
        std::lock_guard lock(callsMutex_);
        --runningCalls_;
        runningWrites_ -= kind == CallWork::MayWrite ? 1 : 0;
    }
    callEnded_.notify_all();
}

// The work may run after this method has returned, so it may capture only what lives until Finish:
// the context, request and reply do, locals taken by reference do not.
grpc::ServerUnaryReactor* AppServerService::schedule(grpc::CallbackServerContext* context,
                                                     CallLane lane, CallWork kind,
                                                     const QString& session, Work work) {
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    // Refused before counting, so this path must not call callEnded.
    if (refusing_) {
        reactor->Finish(notStarted(*context, grpc::StatusCode::UNAVAILABLE, stopping));
        return reactor;
    }
    {
        // Counted before submitting, because the work could end before submit returns and would
        // take the counters below zero.
        std::lock_guard lock(callsMutex_);
        ++runningCalls_;
        runningWrites_ += kind == CallWork::MayWrite ? 1 : 0;
    }
    // Taken while the context is sure to be alive: once submitted, the work may finish the call at
    // any moment.
    const QString address = peerAddress(*context);
    const FairQueue::Refusal refusal = scheduler_.submit(
        lane, address, session, [this, context, reactor, kind, work = std::move(work)] {
            grpc::Status outcome;
            // A call that waited while the server began to stop does not start, nor one whose
            // client gave up waiting.
            if (refusing_)
                outcome = notStarted(*context, grpc::StatusCode::UNAVAILABLE, stopping);
            else if (context->IsCancelled())
                outcome = status(grpc::StatusCode::CANCELLED, QStringLiteral("Llamada cancelada"));
            else
                outcome = work();
            // Finish lets gRPC release the context and the reactor, so nothing after it may use
            // them; callEnded needs only the kind.
            reactor->Finish(outcome);
            callEnded(kind);
        });
    // The call is finished and counted down here in place of the work. This relies on submit
    // dropping what it refuses; otherwise Finish would run twice.
    if (refusal != FairQueue::Refusal::None) {
        qCWarning(serverLog) << "refused a call from" << address << ":" << refusalName(refusal);
        reactor->Finish(notStarted(*context, grpc::StatusCode::RESOURCE_EXHAUSTED, busy));
        callEnded(kind);
    }
    return reactor;
}

grpc::ServerUnaryReactor* AppServerService::inSession(grpc::CallbackServerContext* context,
                                                      CallLane lane, CallWork kind,
                                                      SessionWork work) {
    return schedule(context, lane, kind, sessionToken(*context),
                    [this, context, work = std::move(work)] { return leased(context, work); });
}

grpc::Status AppServerService::leased(grpc::CallbackServerContext* context,
                                      const SessionWork& work) {
    // The lease lasts until this method returns, so the session stays held for the whole of the
    // work.
    std::optional<SessionTable::Lease> lease = sessions_.acquire(sessionToken(*context));
    if (!lease) {
        qCWarning(serverLog) << "call with an unknown or expired session from"
                             << QString::fromStdString(context->peer());
        return status(grpc::StatusCode::UNAUTHENTICATED,
                      QStringLiteral("Sesión no válida o vencida"));
    }
    // A call of another lane may have held the session meanwhile.
    if (context->IsCancelled())
        return status(grpc::StatusCode::CANCELLED, QStringLiteral("Llamada cancelada"));
    // Checked again after getting the lease: the work has not begun, so the client can still be
    // told to send the call again.
    if (refusing_)
        return notStarted(*context, grpc::StatusCode::UNAVAILABLE, stopping);
    lease->session().setPeer(peerAddress(*context));
    return guarded([&] { work(lease->session()); });
}

grpc::ServerUnaryReactor* AppServerService::OpenSession(grpc::CallbackServerContext* context,
                                                        const wire::OpenSessionRequest* request,
                                                        wire::OpenSessionReply* reply) {
    if (!isServed(servedClasses_, request->class_id())) {
        grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
        reactor->Finish(status(
            grpc::StatusCode::NOT_FOUND,
            QStringLiteral("Clase no registrada: %1").arg(text(request->class_id()).left(40))));
        return reactor;
    }
    // Every opening is a flow of its own: it has no session yet.
    const QString key = QStringLiteral("open %1").arg(++unsessionedCalls_);
    return schedule(context, CallLane::Work, CallWork::Read, key, [this, context, reply] {
        std::optional<QString> token;
        // Two different failures: an exception in open gives its own status, while an empty token
        // means the table refused one more session. Only the second is marked as not started.
        if (const grpc::Status opened = guarded([&] { token = sessions_.open(); }); !opened.ok())
            return opened;
        if (!token) {
            qCWarning(serverLog) << "refused a session of" << peerAddress(*context)
                                 << ": too many sessions have not logged in";
            return notStarted(*context, grpc::StatusCode::RESOURCE_EXHAUSTED,
                              QStringLiteral("Demasiadas sesiones sin iniciar; intente más tarde"));
        }
        reply->set_session(token->toStdString());
        return grpc::Status::OK;
    });
}

grpc::ServerUnaryReactor* AppServerService::CloseSession(grpc::CallbackServerContext* context,
                                                         const wire::CloseSessionRequest*,
                                                         wire::CloseSessionReply*) {
    // Closing goes through the queue under the session's own key, like its other calls, but takes
    // no lease, since it ends the session itself.
    return schedule(context, CallLane::Work, CallWork::Read, sessionToken(*context),
                    [this, context] {
                        if (!sessions_.close(sessionToken(*context)))
                            return status(grpc::StatusCode::UNAUTHENTICATED,
                                          QStringLiteral("Sesión no válida o vencida"));
                        return grpc::Status::OK;
                    });
}

grpc::ServerUnaryReactor* AppServerService::Call(grpc::CallbackServerContext* context,
                                                 const wire::CallRequest* request,
                                                 wire::CallReply* reply) {
    const CallLane lane = request->method() == "ProgramLogin" ? CallLane::Login : CallLane::Work;
    // Each method counts as a possible write, whatever its name, so waitForWrites waits for all of
    // them, logins included.
    return inSession(context, lane, CallWork::MayWrite, [request, reply](ServerSession& session) {
        QList<Variant> arguments;
        arguments.reserve(request->arguments_size());
        for (const wire::Variant& argument : request->arguments())
            arguments.append(cnm::wire::decode(argument));
        const Variant result = dispatchCall(session, text(request->method()), arguments);
        // The arguments go back in their order, encoded after the dispatch, so that values the
        // method changed in the list reach the caller.
        cnm::wire::encode(result, *reply->mutable_result());
        for (const Variant& argument : arguments)
            cnm::wire::encode(argument, *reply->add_arguments());
    });
}

grpc::ServerUnaryReactor* AppServerService::GetRecords(grpc::CallbackServerContext* context,
                                                       const wire::GetRecordsRequest* request,
                                                       wire::GetRecordsReply* reply) {
    // Counted as a read: waitForWrites does not wait for it, waitUntilIdle does.
    return inSession(
        context, CallLane::Work, CallWork::Read, [request, reply](ServerSession& session) {
            const DataPacket packet =
                session.GetRecords(text(request->provider()), text(request->command_text()),
                                   cnm::wire::decode(request->params()), request->max_rows());
            cnm::wire::encode(packet, *reply->mutable_packet());
        });
}

grpc::ServerUnaryReactor* AppServerService::ApplyUpdates(grpc::CallbackServerContext* context,
                                                         const wire::ApplyUpdatesRequest* request,
                                                         wire::ApplyUpdatesReply* reply) {
    return inSession(
        context, CallLane::Work, CallWork::MayWrite, [request, reply](ServerSession& session) {
            const Delta delta = cnm::wire::decode(request->delta());
            const QList<ReconcileError> errors =
                session.ApplyUpdates(text(request->provider()), text(request->command_text()),
                                     delta, request->max_errors());
            // The errors returned for the delta travel in the reply with an OK status; only an
            // exception fails the call itself.
            cnm::wire::encode(errors, *reply->mutable_errors());
        });
}

} // namespace cnm::server::network
