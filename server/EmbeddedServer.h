#pragma once

#include "remote/ConnectionSetup.h"
#include "server/ServerCore.h"

#include <memory>

namespace cnm::server {

// Where the in-process server keeps its data: the setting CNMRUVEL_DATABASE (a database
// address) or else a SQLite file under the base folder; the files it serves come from
// CNMRUVEL_FILES or else a folder beside that file.
ServerSettings embeddedServerSettings();

// Opens the database, creating the schema when it is missing and, for a new database, the demo
// data, so that the product shows something real at once.
std::shared_ptr<ServerCore> openServer(const ServerSettings& settings, bool seedNewDatabase);

// Registers the in-process server under the module's classic and managed identities: a
// connection with an empty computer name then gets a session of it. The server opens on the
// first connection.
void registerEmbeddedServer(const ServerIdentity& identity);

} // namespace cnm::server
