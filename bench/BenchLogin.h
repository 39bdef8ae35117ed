#pragma once

#include "contract/AppServer.h"

#include <QString>

namespace cnm::bench {

// Logs a program session of the PTU module in as the user, from this computer; raises
// std::runtime_error with the server's message when it refuses.
void logIn(AppServer& server, const QString& user, const QString& password);

} // namespace cnm::bench
