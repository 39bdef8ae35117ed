#pragma once

#include <QHashFunctions>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace cnm::server::network {

// How many calls may wait in a FairQueue.
struct QueueLimits {
    int waiting = 4096;           // in all
    int waitingPerAddress = 1024; // of one client address: a quarter
    int waitingPerSession = 16;   // of one session
};

// The calls waiting for a worker, taken in turns that are fair between client addresses and,
// within an address, between its sessions: a client that sends a thousand calls delays the
// others by one call each, not by a thousand. A session's calls run in the order they came, one
// at a time: its next call waits until the running one is finished, without holding a worker.
// Not thread-safe: the caller locks.
class FairQueue {
    struct Flow;

public:
    using Task = std::function<void()>;

    // Why a call was not queued.
    enum class Refusal { None, QueueFull, AddressFull, SessionFull };

    // A call taken from the queue; give it back to finished() when it has run.
    struct Turn {
        Task task;
        Flow* flow = nullptr;
    };

    explicit FairQueue(QueueLimits limits = {});
    ~FairQueue();
    FairQueue(const FairQueue&) = delete;
    FairQueue& operator=(const FairQueue&) = delete;

    // Queues a call of `session` (a key of its own for a call of no session) from `address`.
    Refusal push(const QString& address, const QString& session, Task task);
    // The next call in turn, none when every waiting call belongs to a session that is running.
    std::optional<Turn> next();
    // The session of `turn` may run its next call.
    void finished(const Turn& turn);

    int waiting() const { return waiting_; }
    bool empty() const { return waiting_ == 0; }

private:
    struct Address;
    struct KeyHash {
        size_t operator()(const QString& key) const noexcept { return qHash(key); }
    };
    template <typename Value> using ByKey = std::unordered_map<QString, Value, KeyHash>;

    void makeReady(Flow& flow);

    const QueueLimits limits_;
    ByKey<std::unique_ptr<Address>> addresses_;
    // The addresses with a session ready to run, in their turn.
    std::deque<Address*> turns_;
    int waiting_ = 0;
};

} // namespace cnm::server::network
