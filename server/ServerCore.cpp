#include "server/ServerCore.h"

#include "server/FileFunctions.h"
#include "server/mail/StatementMailing.h"

#include <QDateTime>
#include <QHostInfo>

namespace cnm::server {

ServerCore::ServerCore(ServerSettings settings)
    : settings_(std::move(settings)), database_(settings_.database, settings_.limits),
      providers_(database_, settings_.clientChecks), loginThrottle_(settings_.loginThrottle) {
    if (settings_.serverName.isEmpty())
        settings_.serverName = QHostInfo::localHostName();
    // Identifiers key rows that outlive a server run: start from the clock so that a restarted
    // server does not hand out the numbers of the previous run again.
    lastProcessId_ = static_cast<int>(QDateTime::currentSecsSinceEpoch() % 1000000000);
    registerFileFunctions(functions_, settings_.fileFolder);
    registerMailFunctions(functions_);
}

int ServerCore::newProcessId() {
    return ++lastProcessId_;
}

} // namespace cnm::server
