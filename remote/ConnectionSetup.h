#pragma once

#include "contract/ServerIdentity.h"

#include <QString>

namespace cnm {

class SDCOMConnection;

// Prepares and opens a connection for a session: the classic server on the session's computer
// for the kind "DCOM", the managed server on this machine for any other kind (which is then told
// the kind and the computer through Set_Appserver). Logging in is the caller's next step.
void SetupServerConnection(SDCOMConnection& connection, const QString& connectionKind,
                           const QString& serverComputer, const ServerIdentity& identity);

} // namespace cnm
