#pragma once

#include "server/ServerSession.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace cnm::server::network {

// The sessions of the network clients by their tokens. A token is 128 random bits from the
// system's CSPRNG, so that no client can guess another's. A session unused for longer than the
// idle limit is closed; calls of one session run one at a time, whatever the client sends.
// Thread-safe.
class SessionTable {
    struct Entry;

public:
    using Clock = std::chrono::steady_clock;

    // Holds one session for the length of a call: the session's own lock and its "in use" mark,
    // which keeps it from expiring under the call.
    class Lease {
    public:
        Lease(SessionTable& table, std::shared_ptr<Entry> entry);
        ~Lease();
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;

        ServerSession& session();

    private:
        SessionTable* table_;
        std::shared_ptr<Entry> entry_;
        std::unique_lock<std::mutex> lock_;
    };

    SessionTable(std::shared_ptr<ServerCore> core, std::chrono::seconds idleLimit);

    // A new session, not yet logged in; returns its token.
    QString open();
    // The session of the token, locked for one call; none for an unknown or expired token.
    std::optional<Lease> acquire(const QString& token);
    // Forgets the session; a call of it that is running finishes first.
    bool close(const QString& token);
    // Closes every session (at shutdown, after the last call).
    void closeAll();
    int size() const;

private:
    void release(Entry& entry);
    // Closes the sessions idle for too long; the caller holds mutex_.
    void expireIdleLocked(Clock::time_point now);
    bool expired(const Entry& entry, Clock::time_point now) const;

    std::shared_ptr<ServerCore> core_;
    const std::chrono::seconds idleLimit_;
    mutable std::mutex mutex_;
    QHash<QString, std::shared_ptr<Entry>> sessions_;
};

} // namespace cnm::server::network
