#pragma once

#include "server/ServerSession.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace cnm::server::network {

// What sessions may hold of the server.
struct SessionLimits {
    // A logged-in session unused for this long is closed.
    std::chrono::seconds idle{1800};
    // A session that has not logged in this long after it opened is closed.
    std::chrono::seconds login{60};
    // Sessions open at once without a login; more are refused.
    int notLoggedIn = 1024;
};

// The sessions of the network clients by their tokens. A token is 128 random bits from the
// system's CSPRNG, so that no client can guess another's. Sessions close after the limits
// above; calls of one session run one at a time, whatever the client sends. Thread-safe.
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

    SessionTable(std::shared_ptr<ServerCore> core, SessionLimits limits);

    // A new session, not yet logged in; returns its token, or none when as many sessions
    // without a login are open as the limits allow.
    std::optional<QString> open();
    // The session of the token, locked for one call; none for an unknown or expired token.
    std::optional<Lease> acquire(const QString& token);
    // Forgets the session; a call of it that is running finishes first.
    bool close(const QString& token);
    // Closes every session (at shutdown, after the last call).
    void closeAll();
    int size() const;

private:
    void release(Entry& entry, bool loggedIn);
    // Closes the expired sessions and returns how many of the others have not logged in; the
    // caller holds mutex_.
    int expireLocked(Clock::time_point now);
    bool expired(const Entry& entry, Clock::time_point now) const;

    std::shared_ptr<ServerCore> core_;
    const SessionLimits limits_;
    mutable std::mutex mutex_;
    QHash<QString, std::shared_ptr<Entry>> sessions_;
};

} // namespace cnm::server::network
