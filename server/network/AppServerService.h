#pragma once

#include "contract/Guid.h"
#include "proto/appserver.grpc.pb.h"
#include "server/WorkerPool.h"
#include "server/network/SessionTable.h"

#include <QList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace cnm::server::network {

// The gRPC service: finds the session of each call by its "cnm-session" metadata and turns
// every failure into a status, so that no exception leaves a handler. The sessions' work runs
// on a fixed pool of threads, each keeping its own database connection for the server's life;
// gRPC's threads come and go and would leave a connection behind each time.
class AppServerService final : public cnmruvel::wire::AppServerService::Service {
public:
    AppServerService(SessionTable& sessions, QList<Guid> servedClasses, int workers);
    ~AppServerService() override;

    // From now on a call that has not started its work is refused: the server is stopping.
    void refuseNewCalls();
    // Wait until no call that may write runs, or no call at all, or `deadline` passes; true
    // when none runs.
    bool waitForWrites(std::chrono::steady_clock::time_point deadline);
    bool waitUntilIdle(std::chrono::steady_clock::time_point deadline);

    grpc::Status OpenSession(grpc::ServerContext* context,
                             const cnmruvel::wire::OpenSessionRequest* request,
                             cnmruvel::wire::OpenSessionReply* reply) override;
    grpc::Status CloseSession(grpc::ServerContext* context,
                              const cnmruvel::wire::CloseSessionRequest* request,
                              cnmruvel::wire::CloseSessionReply* reply) override;
    grpc::Status Call(grpc::ServerContext* context, const cnmruvel::wire::CallRequest* request,
                      cnmruvel::wire::CallReply* reply) override;
    grpc::Status GetRecords(grpc::ServerContext* context,
                            const cnmruvel::wire::GetRecordsRequest* request,
                            cnmruvel::wire::GetRecordsReply* reply) override;
    grpc::Status ApplyUpdates(grpc::ServerContext* context,
                              const cnmruvel::wire::ApplyUpdatesRequest* request,
                              cnmruvel::wire::ApplyUpdatesReply* reply) override;

private:
    // Whether a call only reads: a stop waits for the others, which may be storing changes.
    enum class CallWork { Read, MayWrite };

    // Runs `work` on a worker with the session of the call's token, one call of a session at
    // a time.
    template <typename Work>
    grpc::Status inSession(grpc::ServerContext* context, CallWork kind, Work&& work);
    template <typename Work> grpc::Status leased(grpc::ServerContext* context, Work& work);
    // Runs `work` on a worker and waits for its status.
    template <typename Work> grpc::Status onWorker(CallWork kind, Work&& work);
    bool waitFor(std::chrono::steady_clock::time_point deadline, const int& running);

    SessionTable& sessions_;
    QList<Guid> servedClasses_;
    std::atomic<bool> refusing_ = false;
    std::mutex callsMutex_;
    std::condition_variable callEnded_;
    int runningCalls_ = 0;
    int runningWrites_ = 0;
    WorkerPool workers_;
};

} // namespace cnm::server::network
