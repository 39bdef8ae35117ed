#pragma once

#include <QLoggingCategory>

namespace cnm::server {

// The server's log: who called what (info, off unless QT_LOGGING_RULES turns it on) and what
// was refused (warnings). Passwords and login arrays never go into it.
Q_DECLARE_LOGGING_CATEGORY(serverLog)

} // namespace cnm::server
