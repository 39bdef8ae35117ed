/*
 * Defines the server's log category, with warnings and above on by default.
 */
#include "server/ServerLog.h"

namespace cnm::server {

Q_LOGGING_CATEGORY(serverLog, "cnm.server", QtWarningMsg)

} // namespace cnm::server
