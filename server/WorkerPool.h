#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cnm::server {

// A fixed number of threads running tasks in the order they come. The destructor joins the
// threads, so that what they keep per thread (their database connections) is gone with the
// pool: a QThreadPool only waits for its threads' work, and they end later, perhaps when the
// process is already running its exit handlers.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Runs the tasks still queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void start(std::function<void()> task);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace cnm::server
