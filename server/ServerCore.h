#pragma once

#include "server/Database.h"
#include "server/LoginThrottle.h"
#include "server/ProviderEngine.h"
#include "server/RemoteFunctions.h"
#include "server/mail/MailSettings.h"

#include <QAtomicInteger>
#include <QString>
#include <memory>

namespace cnm::server {

struct ServerSettings {
    DatabaseUrl database;
    QString fileFolder; // the only folder "GetFile" serves
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString serverName; // shown to clients; default the host name
    ClientLimits limits;
    ClientChecks clientChecks = ClientChecks::BeforeEngine;
    LoginThrottlePolicy loginThrottle;
    MailAccount mail; // the account the statements are mailed from
};

// What every session of one server shares: the database, the providers, the remote functions,
// the login throttle and the settings. Thread-safe.
class ServerCore {
public:
    explicit ServerCore(ServerSettings settings);

    const ServerSettings& settings() const { return settings_; }
    Database& database() { return database_; }
    ProviderEngine& providers() { return providers_; }
    const RemoteFunctions& functions() const { return functions_; }
    RemoteFunctions& functions() { return functions_; }
    LoginThrottle& loginThrottle() { return loginThrottle_; }

    // A process identifier no other session of this server has had.
    int newProcessId();

private:
    ServerSettings settings_;
    Database database_;
    ProviderEngine providers_;
    RemoteFunctions functions_;
    LoginThrottle loginThrottle_;
    QAtomicInteger<int> lastProcessId_;
};

} // namespace cnm::server
