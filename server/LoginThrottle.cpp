/*
 * Keeps one record of failures per user and one per peer address, and derives from them how long
 * the next login has to wait. A caller asks for admission before checking a password and reports
 * the outcome afterwards; a failure lengthens the wait of both records. All access to the records
 * is under one mutex.
 */
#include "server/LoginThrottle.h"

#include <algorithm>

namespace cnm::server {

LoginThrottle::LoginThrottle(LoginThrottlePolicy policy, std::function<Clock::time_point()> now)
    : policy_(policy), now_(std::move(now)) {}

LoginThrottle::Admission LoginThrottle::admit(const QString& user, const QString& peer) {
    const Clock::time_point now = now_();
    std::lock_guard lock(mutex_);
    Milliseconds wait{0};
    for (const QString& key : keys(user, peer)) {
        // Rounded up, so that a caller who sleeps the wait does not wake just before the block
        // ends. A block already over gives a negative rest, which the zero start of wait
        // outweighs.
        if (const Record* record = findLocked(key, now))
            wait = std::max(wait, std::chrono::ceil<Milliseconds>(record->blockedUntil - now));
    }
    return {wait > policy_.longestSleep, wait};
}

LoginThrottle::Milliseconds LoginThrottle::failed(const QString& user, const QString& peer) {
    const Clock::time_point now = now_();
    std::lock_guard lock(mutex_);
    Milliseconds longest{0};
    for (const QString& key : keys(user, peer)) {
        Record* record = findLocked(key, now);
        if (!record) {
            // Room is made before the insertion, since the clean-up may erase entries and would
            // leave a reference taken earlier dangling.
            makeRoomLocked(now);
            record = &records_[key];
        }
        ++record->failures;
        record->lastFailure = now;
        const Milliseconds delay = delayAfter(record->failures);
        // Failures checked side by side block from the latest of them on.
        record->blockedUntil = std::max(record->blockedUntil, now + delay);
        longest = std::max(longest, delay);
    }
    return longest;
}

void LoginThrottle::succeeded(const QString& user) {
    std::lock_guard lock(mutex_);
    records_.remove(keys(user, {}).constFirst());
}

// The prefixes keep a user whose name looks like an address apart from that address. The user's
// key comes first, which succeeded relies on.
QStringList LoginThrottle::keys(const QString& user, const QString& peer) const {
    // Logins find their user whatever its case and surrounding blanks.
    QStringList keys{QStringLiteral("user ") + user.trimmed().toUpper()};
    if (!peer.isEmpty())
        keys.append(QStringLiteral("peer ") + peer);
    return keys;
}

LoginThrottle::Milliseconds LoginThrottle::delayAfter(int failures) const {
    // With the default policy the delays run 250, 500, 1000 ms and so on; the seventh failure
    // gives 16000, the eighth 32000, cut to 30000. The loop stops at the longest delay, so a huge
    // count cannot overflow.
    Milliseconds delay = policy_.firstDelay;
    for (int i = 1; i < failures && delay < policy_.longestDelay; ++i)
        delay *= 2;
    return std::min(delay, policy_.longestDelay);
}

LoginThrottle::Record* LoginThrottle::findLocked(const QString& key, Clock::time_point now) {
    auto found = records_.find(key);
    if (found == records_.end())
        return nullptr;
    if (now - found->lastFailure > policy_.forgetAfter) {
        records_.erase(found);
        return nullptr;
    }
    return &*found;
}

void LoginThrottle::makeRoomLocked(Clock::time_point now) {
    if (records_.size() < policy_.remembered)
        return;
    records_.removeIf([&](QHash<QString, Record>::iterator entry) {
        return now - entry->lastFailure > policy_.forgetAfter;
    });
    if (records_.size() < policy_.remembered)
        return;
    // Removing one entry is enough, as the caller adds one at a time.
    const auto quietest =
        std::min_element(records_.cbegin(), records_.cend(), [](const Record& a, const Record& b) {
            return a.lastFailure < b.lastFailure;
        });
    records_.erase(quietest);
}

} // namespace cnm::server
