#pragma once

#include "remote/SDCOMConnection.h"

namespace cnm::bench {

// A logged-in connection to an in-process server on the seeded PTU database.
SDCOMConnection& connection();
// Makes the module's server class the same server, for forms that connect and log in
// themselves.
void registerModuleServer();
// Points another connection at the same server and logs it in.
void logIn(SDCOMConnection& other);

} // namespace cnm::bench
