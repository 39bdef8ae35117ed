/*
 * Passes tasks from start() to a set of waiting threads through one queue; mutex_ guards both the
 * queue and the stop flag.
 */
#include "server/WorkerPool.h"

namespace cnm::server {

WorkerPool::WorkerPool(int threads) {
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        // Set under the mutex so that a thread between testing its wait condition and falling
        // asleep cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkerPool::start(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    queued_.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs without the mutex, so other threads can take tasks meanwhile. An exception leaving
        // the task would end the process.
        task();
    }
}

} // namespace cnm::server
