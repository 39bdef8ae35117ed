/*
 * Runs queued tasks on two separate sets of threads, one per lane, each with its own mutex,
 * condition variable and queue. Submitting pushes under the lock and wakes one thread, which takes
 * a turn, runs it unlocked and hands it back, so that the session's next task becomes ready.
 */
#include "server/network/CallScheduler.h"

namespace cnm::server::network {

CallScheduler::CallScheduler(SchedulerOptions options)
    : work_(options.workers, options.limits, options.threadStart),
      login_(options.loginWorkers, options.limits, options.threadStart) {}

CallScheduler::~CallScheduler() = default;

FairQueue::Refusal CallScheduler::submit(CallLane lane, const QString& address,
                                         const QString& session, FairQueue::Task task) {
    return (lane == CallLane::Login ? login_ : work_).submit(address, session, std::move(task));
}

// Each thread gets its own copy of threadStart, since the reference may end before the thread
// runs.
CallScheduler::Lane::Lane(int threads, QueueLimits limits, const std::function<void()>& threadStart)
    : queue_(limits) {
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this, threadStart] { work(threadStart); });
}

CallScheduler::Lane::~Lane() {
    {
        // Set under the lock, so that a worker between its test and its wait cannot miss the
        // wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

FairQueue::Refusal CallScheduler::Lane::submit(const QString& address, const QString& session,
                                               FairQueue::Task task) {
    FairQueue::Refusal refusal;
    {
        std::lock_guard lock(mutex_);
        refusal = queue_.push(address, session, std::move(task));
    }
    if (refusal == FairQueue::Refusal::None)
        changed_.notify_one();
    return refusal;
}

void CallScheduler::Lane::work(const std::function<void()>& threadStart) {
    if (threadStart)
        threadStart();
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<FairQueue::Turn> turn = queue_.next();
        if (!turn) {
            // Having no turn is not enough to leave: tasks may still wait behind a running one of
            // their session.
            if (stopping_ && queue_.empty())
                return;
            changed_.wait(lock);
            continue;
        }
        lock.unlock();
        turn->task();
        turn->task = nullptr; // what the call holds goes before the lock is taken again
        lock.lock();
        queue_.finished(*turn);
        // The session's next call is this thread's to take; the others only need to hear of
        // the last call at a stop.
        if (stopping_ && queue_.empty())
            changed_.notify_all();
    }
}

} // namespace cnm::server::network
