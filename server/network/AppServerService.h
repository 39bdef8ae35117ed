#pragma once

#include "contract/Guid.h"
#include "proto/appserver.grpc.pb.h"
#include "server/network/CallScheduler.h"
#include "server/network/SessionTable.h"

#include <QList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace cnm::server::network {

// The gRPC service: finds the session of each call by its "cnm-session" metadata and turns
// every failure into a status, so that no exception leaves a handler. gRPC's callback threads
// only queue the calls: a CallScheduler runs them, and a call beyond its workers waits its turn
// without holding a thread. A refusal before the work began (a full queue, a stop) carries the
// trailing metadata "cnm-not-started", which tells the client the call may safely be sent again.
class AppServerService final : public cnmruvel::wire::AppServerService::CallbackService {
public:
    AppServerService(SessionTable& sessions, QList<Guid> servedClasses,
                     SchedulerOptions scheduling);
    ~AppServerService() override;

    // From now on a call that has not started its work is refused: the server is stopping.
    void refuseNewCalls();
    // Wait until no call that may write runs or waits, or no call at all, or `deadline`
    // passes; true when none is left.
    bool waitForWrites(std::chrono::steady_clock::time_point deadline);
    bool waitUntilIdle(std::chrono::steady_clock::time_point deadline);

    grpc::ServerUnaryReactor* OpenSession(grpc::CallbackServerContext* context,
                                          const cnmruvel::wire::OpenSessionRequest* request,
                                          cnmruvel::wire::OpenSessionReply* reply) override;
    grpc::ServerUnaryReactor* CloseSession(grpc::CallbackServerContext* context,
                                           const cnmruvel::wire::CloseSessionRequest* request,
                                           cnmruvel::wire::CloseSessionReply* reply) override;
    grpc::ServerUnaryReactor* Call(grpc::CallbackServerContext* context,
                                   const cnmruvel::wire::CallRequest* request,
                                   cnmruvel::wire::CallReply* reply) override;
    grpc::ServerUnaryReactor* GetRecords(grpc::CallbackServerContext* context,
                                         const cnmruvel::wire::GetRecordsRequest* request,
                                         cnmruvel::wire::GetRecordsReply* reply) override;
    grpc::ServerUnaryReactor* ApplyUpdates(grpc::CallbackServerContext* context,
                                           const cnmruvel::wire::ApplyUpdatesRequest* request,
                                           cnmruvel::wire::ApplyUpdatesReply* reply) override;

private:
    // Whether a call only reads: a stop waits for the others, which may be storing changes.
    enum class CallWork { Read, MayWrite };
    using Work = std::function<grpc::Status()>;
    using SessionWork = std::function<void(ServerSession&)>;

    // Queues `work` in `lane` as a call of `session` (the call's token, or a key of its own for
    // a call of no session) and returns the reactor that finishes the call.
    grpc::ServerUnaryReactor* schedule(grpc::CallbackServerContext* context, CallLane lane,
                                       CallWork kind, const QString& session, Work work);
    // schedule() of `work` on the session of the call's token.
    grpc::ServerUnaryReactor* inSession(grpc::CallbackServerContext* context, CallLane lane,
                                        CallWork kind, SessionWork work);
    grpc::Status leased(grpc::CallbackServerContext* context, const SessionWork& work);
    void callEnded(CallWork kind);
    bool waitFor(std::chrono::steady_clock::time_point deadline, const int& running);

    SessionTable& sessions_;
    QList<Guid> servedClasses_;
    std::atomic<bool> refusing_ = false;
    std::atomic<quint64> unsessionedCalls_ = 0;
    std::mutex callsMutex_;
    std::condition_variable callEnded_;
    int runningCalls_ = 0; // queued or running
    int runningWrites_ = 0;
    // Last: its destructor runs the calls still queued, which use the members above.
    CallScheduler scheduler_;
};

} // namespace cnm::server::network
