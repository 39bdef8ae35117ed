#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>

namespace cnm::server {

// How LoginThrottle slows failed logins down.
struct LoginThrottlePolicy {
    std::chrono::milliseconds firstDelay{250};
    std::chrono::milliseconds longestDelay{30000};
    std::chrono::milliseconds longestSleep{500};
    std::chrono::minutes forgetAfter{15};
    // Users and addresses remembered at once; beyond it the longest quiet ones go first.
    int remembered = 10000;
};

// Slows password guessing down. After a failed login the same user, and the same peer address,
// wait before their next attempt is checked at all: the first delay after one failure, doubling
// with each further one up to the longest delay. A user or address without failures for a
// while is forgotten. A short wait is slept out, so that a mistyped password costs a moment;
// a longer one is refused at once, so that no thread is held for it. Thread-safe.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::milliseconds;

    // Check the attempt after `wait`, or refuse it with `wait` still to go.
    struct Admission {
        bool refused = false;
        Milliseconds wait{0};
    };

    explicit LoginThrottle(LoginThrottlePolicy policy,
                           std::function<Clock::time_point()> now = &Clock::now);

    // `peer` is empty where the client has no address (the in-process server).
    Admission admit(const QString& user, const QString& peer);
    // A wrong password or an unknown user; returns the delay it starts.
    Milliseconds failed(const QString& user, const QString& peer);
    // The right password forgets the user's failures. Not the address's: one account of its
    // own must not clear an address that guesses at others.
    void succeeded(const QString& user);

private:
    struct Record {
        int failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point blockedUntil;
    };

    QStringList keys(const QString& user, const QString& peer) const;
    Milliseconds delayAfter(int failures) const;
    // The record of `key` unless it is forgotten by `now`; the caller holds mutex_.
    Record* findLocked(const QString& key, Clock::time_point now);
    void makeRoomLocked(Clock::time_point now);

    const LoginThrottlePolicy policy_;
    const std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    QHash<QString, Record> records_;
};

} // namespace cnm::server
