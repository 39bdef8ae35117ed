#pragma once

#include "contract/ServerIdentity.h"

namespace cnm {

// Registers the in-process server under a module's classic and managed identities: a
// connection with an empty computer name then gets a session of it. The server library is
// loaded, from the folder of the client's libraries, when the first session is asked for, and
// its server opens its database then. Registering again starts over with a new server.
void registerInProcessServer(const ServerIdentity& identity);

} // namespace cnm
