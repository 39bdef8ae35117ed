// The order in which waiting calls get a worker, and what refuses them.

#include "server/network/FairQueue.h"

#include "server/network/CallScheduler.h"

#include <QStringList>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace cnm::server::network {
namespace {

// A queue whose calls only say who they are.
class Queue {
public:
    // The limits go straight to the queue under test; by default they are the ones QueueLimits
    // sets itself.
    explicit Queue(QueueLimits limits = {}) : queue_(limits) {}

    FairQueue::Refusal push(const QString& address, const QString& session) {
        const QString name = address + u'/' + session;
        // The name is captured by value because the task runs later, in start(), when this
        // function's locals are gone.
        return queue_.push(address, session, [this, name] { ran_.append(name); });
    }
    // Takes the next call, runs it and leaves its session running; empty when none may start.
    QString start() {
        // No turn comes back when nothing waits, but also when each waiting call belongs to a
        // session that is still running. start() returns an empty string for both, and waiting()
        // tells them apart.
        std::optional<FairQueue::Turn> turn = queue_.next();
        if (!turn)
            return {};
        // The task runs on this thread and appends its name to ran_, so the last entry taken below
        // is the name of this very call.
        turn->task();
        // The turn is kept because finished() needs it. Until finishAll() hands it back, its
        // session counts as busy and its next call has to wait.
        running_.append(*turn);
        return ran_.takeLast();
    }
    // Starts and finishes calls until none is left.
    QStringList drain() {
        // Each call is finished before the next is asked for. Otherwise the second call of a
        // session would stay blocked, start() would return an empty string, and the loop would end
        // with calls still waiting.
        QStringList order;
        for (QString name = start(); !name.isEmpty(); name = start()) {
            order.append(name);
            finishAll();
        }
        return order;
    }
    void finishAll() {
        for (const FairQueue::Turn& turn : running_)
            queue_.finished(turn);
        // Each turn is handed back once; without the clear, the next finishAll() would report it
        // again.
        running_.clear();
    }
    FairQueue& queue() { return queue_; }

private:
    FairQueue queue_;
    QStringList ran_;
    QList<FairQueue::Turn> running_;
};

TEST(FairQueueTest, AddressesTakeTurnsWhateverEachOneSends) {
    Queue queue;
    for (const QString& session : QStringList{"s1", "s2", "s3", "s4"})
        queue.push(QStringLiteral("10.0.0.1"), session);
    queue.push(QStringLiteral("10.0.0.2"), QStringLiteral("t1"));
    queue.push(QStringLiteral("10.0.0.3"), QStringLiteral("u1"));

    EXPECT_EQ(queue.drain(), (QStringList{"10.0.0.1/s1", "10.0.0.2/t1", "10.0.0.3/u1",
                                          "10.0.0.1/s2", "10.0.0.1/s3", "10.0.0.1/s4"}));
    EXPECT_TRUE(queue.queue().empty());
}

TEST(FairQueueTest, ASessionRunsOneCallAtATimeInTheOrderTheyCame) {
    Queue queue;
    const QString address = QStringLiteral("10.0.0.1");
    queue.push(address, QStringLiteral("busy"));
    queue.push(address, QStringLiteral("busy"));
    queue.push(address, QStringLiteral("busy"));
    queue.push(address, QStringLiteral("other"));

    EXPECT_EQ(queue.start(), "10.0.0.1/busy");
    // Its second call waits for the first, the other session's call does not.
    EXPECT_EQ(queue.start(), "10.0.0.1/other");
    // Two calls still wait here, but both belong to the session busy, whose first call has not
    // been finished.
    EXPECT_EQ(queue.start(), QString());
    EXPECT_EQ(queue.queue().waiting(), 2);

    queue.finishAll();
    // Finishing frees the session for one more call, not for both that wait, so the next start()
    // is empty again.
    EXPECT_EQ(queue.start(), "10.0.0.1/busy");
    EXPECT_EQ(queue.start(), QString());
    queue.finishAll();
    EXPECT_EQ(queue.drain(), QStringList{"10.0.0.1/busy"});
}

TEST(FairQueueTest, EachLimitRefusesOnlyItsOwnCallsAndARefusalLeavesNothingBehind) {
    using Refusal = FairQueue::Refusal;
    // The three limits differ so that each can be reached alone. Two calls fill session a, b and c
    // bring the address to four, and e and f from other addresses bring the whole queue to six.
    Queue queue(QueueLimits{.waiting = 6, .waitingPerAddress = 4, .waitingPerSession = 2});
    const QString crowd = QStringLiteral("10.0.0.1");
    EXPECT_EQ(queue.push(crowd, QStringLiteral("a")), Refusal::None);
    EXPECT_EQ(queue.push(crowd, QStringLiteral("a")), Refusal::None);
    EXPECT_EQ(queue.push(crowd, QStringLiteral("a")), Refusal::SessionFull);
    EXPECT_EQ(queue.push(crowd, QStringLiteral("b")), Refusal::None);
    EXPECT_EQ(queue.push(crowd, QStringLiteral("c")), Refusal::None);
    // Session d has nothing waiting, so its own limit cannot be the reason; the address already
    // holds a, a, b and c.
    EXPECT_EQ(queue.push(crowd, QStringLiteral("d")), Refusal::AddressFull);
    EXPECT_EQ(queue.push(QStringLiteral("10.0.0.2"), QStringLiteral("e")), Refusal::None);
    EXPECT_EQ(queue.push(QStringLiteral("10.0.0.3"), QStringLiteral("f")), Refusal::None);
    // Both the address and the session are new here, which leaves the total of six as the only
    // limit that can refuse.
    EXPECT_EQ(queue.push(QStringLiteral("10.0.0.4"), QStringLiteral("g")), Refusal::QueueFull);
    EXPECT_EQ(queue.queue().waiting(), 6);

    // The refused sessions and addresses were not kept: every call that ran was queued.
    const QStringList order = queue.drain();
    EXPECT_EQ(order, (QStringList{"10.0.0.1/a", "10.0.0.2/e", "10.0.0.3/f", "10.0.0.1/b",
                                  "10.0.0.1/c", "10.0.0.1/a"}));
    EXPECT_TRUE(queue.queue().empty());
    EXPECT_EQ(queue.push(QStringLiteral("10.0.0.4"), QStringLiteral("g")), Refusal::None);
    EXPECT_EQ(queue.drain(), QStringList{"10.0.0.4/g"});
}

TEST(CallSchedulerTest, LoginsHaveThreadsOfTheirOwn) {
    SchedulerOptions options;
    options.workers = 1;
    options.loginWorkers = 1;
    CallScheduler scheduler(options);
    std::promise<void> releaseLogin;
    // A shared_future can be copied into the task, and its wait() is const, so the lambda needs no
    // mutable.
    std::shared_future<void> loginMayEnd = releaseLogin.get_future().share();
    std::promise<void> loginStarted;
    scheduler.submit(CallLane::Login, QStringLiteral("10.0.0.1"), QStringLiteral("s1"),
                     [&loginStarted, loginMayEnd] {
                         loginStarted.set_value();
                         loginMayEnd.wait();
                     });
    // The test goes on once the login thread is known to be held; before that, the login submitted
    // below might find it free.
    loginStarted.get_future().wait();

    // The only login thread is held: a read still runs, and a second login waits.
    std::promise<void> read;
    std::atomic<bool> secondLogin = false;
    scheduler.submit(CallLane::Work, QStringLiteral("10.0.0.2"), QStringLiteral("s2"),
                     [&read] { read.set_value(); });
    scheduler.submit(CallLane::Login, QStringLiteral("10.0.0.3"), QStringLiteral("s3"),
                     [&secondLogin] { secondLogin = true; });
    // This returns only if the read ran while the first login was still waiting, which a single
    // pool of one thread could not do.
    read.get_future().wait();
    EXPECT_FALSE(secondLogin);
    releaseLogin.set_value();
}

TEST(CallSchedulerTest, CallsOfASessionNeverOverlapAndAStopRunsWhatIsQueued) {
    constexpr int calls = 200;
    // The counters live outside the block below because tasks may still be running, and counting,
    // while the scheduler is being destroyed.
    std::atomic<int> inSession = 0;
    std::atomic<int> overlaps = 0;
    std::atomic<int> ran = 0;
    {
        SchedulerOptions options;
        options.workers = 8;
        // Each session gets 100 of the 200 calls, so the limit leaves room even if no call has
        // started by the time the last is submitted.
        options.limits.waitingPerSession = calls;
        CallScheduler scheduler(options);
        for (int i = 0; i < calls; ++i)
            ASSERT_EQ(scheduler.submit(CallLane::Work, QStringLiteral("10.0.0.1"),
                                       i % 2 ? QStringLiteral("a") : QStringLiteral("b"),
                                       [&, i] {
                                           // Odd calls go to session a and even ones to b. Only
                                           // those of a are counted, since calls of a and b may
                                           // rightly run at the same time.
                                           const bool mine = i % 2;
                                           // fetch_add returns the value from before the addition,
                                           // so anything but 0 means another call of session a is
                                           // inside at this moment.
                                           if (mine && inSession.fetch_add(1) != 0)
                                               ++overlaps;
                                           // Giving up the processor between entering and leaving
                                           // makes an overlap more likely to show.
                                           std::this_thread::yield();
                                           if (mine)
                                               --inSession;
                                           ++ran;
                                       }),
                      FairQueue::Refusal::None);
    }
    // The scheduler was destroyed at the end of the block, so a full count means that its
    // destructor let the queued calls run instead of dropping them.
    EXPECT_EQ(ran, calls);
    EXPECT_EQ(overlaps, 0);
}

} // namespace
} // namespace cnm::server::network
