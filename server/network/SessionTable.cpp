/*
 * Hands out network sessions by token and takes them back when they are closed or expire. The
 * table's mutex guards the map and each entry's use count and times, while an entry's own mutex
 * lets one call at a time into its session. A call goes through acquire(), which marks the entry
 * as used and then waits for its turn, and ends in the Lease destructor, which undoes both. No
 * timer runs here: expiry happens when open() or acquire() looks. No function holds both mutexes
 * at once, so a long call does not block the other sessions.
 */
#include "server/network/SessionTable.h"

#include "server/ServerLog.h"

#include <QRandomGenerator>
#include <array>

namespace cnm::server::network {

struct SessionTable::Entry {
    explicit Entry(std::shared_ptr<ServerCore> core) : session(std::move(core)) {}

    std::mutex callMutex; // one call of the session at a time
    ServerSession session;
    const Clock::time_point opened = Clock::now();
    // Guarded by the table's mutex.
    int callsInUse = 0;
    Clock::time_point lastUsed = opened;
    // This copy lets expiry judge the session under the table's mutex alone, without waiting for
    // callMutex.
    bool loggedIn = false; // as the session was after its last call
};

namespace {

QString newToken() {
    // QRandomGenerator::system() reads the operating system's cryptographic source.
    std::array<quint32, 4> words{};
    // Four 32-bit words are 16 bytes, so a token is 32 hexadecimal characters.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
}

void logClosed(const char* why, const ServerSession& session) {
    if (session.loggedIn())
        qCInfo(serverLog) << "session of" << session.userCode() << why;
    else
        qCInfo(serverLog) << "session without login" << why;
}

} // namespace

// Blocks until the session's running call ends. The caller has already raised callsInUse and must
// not hold the table's mutex; lock_ is declared after entry_, so the entry is set before its mutex
// is taken.
SessionTable::Lease::Lease(SessionTable& table, std::shared_ptr<Entry> entry)
    : table_(&table), entry_(std::move(entry)), lock_(entry_->callMutex) {}

SessionTable::Lease::~Lease() {
    if (!entry_)
        return; // moved from
    // Read while the call's lock still keeps the session's next call out.
    const bool loggedIn = entry_->session.loggedIn();
    // Unlocked before release() takes the table's mutex, so the two are not held together; entry_
    // still keeps the entry alive.
    lock_.unlock();
    table_->release(*entry_, loggedIn);
}

ServerSession& SessionTable::Lease::session() {
    return entry_->session;
}

SessionTable::SessionTable(std::shared_ptr<ServerCore> core, SessionLimits limits)
    : core_(std::move(core)), limits_(limits) {}

std::optional<QString> SessionTable::open() {
    std::lock_guard lock(mutex_);
    // Opening is where sessions pile up, so the expired ones go here.
    if (expireLocked(Clock::now()) >= limits_.notLoggedIn)
        return std::nullopt;
    QString token = newToken();
    // Inserting an existing token would replace another client's session in the hash.
    while (sessions_.contains(token))
        token = newToken();
    sessions_.insert(token, std::make_shared<Entry>(core_));
    return token;
}

std::optional<SessionTable::Lease> SessionTable::acquire(const QString& token) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(token);
        if (found == sessions_.end())
            return std::nullopt;
        if (expired(**found, Clock::now())) {
            logClosed("expired", (*found)->session);
            sessions_.erase(found);
            return std::nullopt;
        }
        entry = *found;
        // Counted before the wait for callMutex, so a call still queued also keeps the session
        // from expiring.
        ++entry->callsInUse;
        entry->lastUsed = Clock::now();
    }
    return std::optional<Lease>(std::in_place, *this, std::move(entry));
}

// The entry leaves the map first, so no new call finds it, but one that acquire() already counted
// keeps it alive and may still run. A thread holding a Lease of this session must not call this:
// it would wait for itself.
bool SessionTable::close(const QString& token) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        entry = sessions_.take(token);
    }
    if (!entry)
        return false;
    // Waits for a running call of the session before it goes.
    std::lock_guard wait(entry->callMutex);
    logClosed("closed", entry->session);
    return true;
}

void SessionTable::closeAll() {
    QHash<QString, std::shared_ptr<Entry>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(sessions_);
    }
    for (const auto& entry : all) {
        std::lock_guard wait(entry->callMutex);
        logClosed("closed at shutdown", entry->session);
    }
}

int SessionTable::size() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(sessions_.size());
}

void SessionTable::release(Entry& entry, bool loggedIn) {
    std::lock_guard lock(mutex_);
    --entry.callsInUse;
    entry.lastUsed = Clock::now();
    entry.loggedIn = loggedIn;
}

int SessionTable::expireLocked(Clock::time_point now) {
    int notLoggedIn = 0;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (expired(**it, now)) {
            logClosed("expired", (*it)->session);
            it = sessions_.erase(it);
        } else {
            notLoggedIn += (*it)->loggedIn ? 0 : 1;
            ++it;
        }
    }
    return notLoggedIn;
}

// A login must come within a fixed time of opening, and calls do not extend it: with a limit of 60
// s, a session whose last call without login ended at 58 s is expired at 61 s. Once logged in, the
// time counts from the end of the last call.
bool SessionTable::expired(const Entry& entry, Clock::time_point now) const {
    if (entry.callsInUse > 0)
        return false;
    return entry.loggedIn ? now - entry.lastUsed > limits_.idle
                          : now - entry.opened > limits_.login;
}

} // namespace cnm::server::network
