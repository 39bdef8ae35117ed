#pragma once

#include "server/network/FairQueue.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cnm::server::network {

// Which threads run a call. Logins hash a password, memory-hard and slow on purpose: they have
// a few threads of their own, so that a crowd logging in never takes the workers from the
// reads and posts of the clerks already in.
enum class CallLane { Work, Login };

struct SchedulerOptions {
    int workers = 1;
    int loginWorkers = 1;
    QueueLimits limits; // of each lane
    // Runs first on every thread, before it takes a call: what the thread keeps for its life
    // (its database connections) is made there rather than in the first call it serves.
    std::function<void()> threadStart;
};

// Runs the server's calls on fixed threads, each keeping its own database connection for the
// scheduler's life (threads that come and go would leave a connection behind each time). A call
// beyond the threads waits its turn in its lane's FairQueue; only a full queue refuses one.
// The destructor runs the calls still queued, then joins the threads. Thread-safe.
class CallScheduler {
public:
    explicit CallScheduler(SchedulerOptions options);
    ~CallScheduler();
    CallScheduler(const CallScheduler&) = delete;
    CallScheduler& operator=(const CallScheduler&) = delete;

    // Queues `task` as a call of `session` from `address` (see FairQueue::push).
    FairQueue::Refusal submit(CallLane lane, const QString& address, const QString& session,
                              FairQueue::Task task);

private:
    class Lane {
    public:
        Lane(int threads, QueueLimits limits, const std::function<void()>& threadStart);
        ~Lane();
        FairQueue::Refusal submit(const QString& address, const QString& session,
                                  FairQueue::Task task);

    private:
        void work(const std::function<void()>& threadStart);

        std::mutex mutex_;
        std::condition_variable changed_;
        FairQueue queue_;
        bool stopping_ = false;
        std::vector<std::thread> threads_;
    };

    Lane work_;
    Lane login_;
};

} // namespace cnm::server::network
