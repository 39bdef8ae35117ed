#pragma once

#include "contract/AppServer.h"
#include "server/ServerCore.h"

#include <memory>
#include <mutex>

namespace cnm::server {

// Where the in-process server keeps its data: the setting CNMRUVEL_DATABASE (a database
// address) or else a SQLite file under the base folder; the files it serves come from
// CNMRUVEL_FILES or else a folder beside that file.
ServerSettings embeddedServerSettings();

// What opening a database without companies adds to it.
enum class NewDatabase { LeaveEmpty, AddDemoData };

// Opens the database, creating the schema when it is missing and, on request, the demo data of
// a database without companies, so that the product shows something real at once.
std::shared_ptr<ServerCore> openServer(const ServerSettings& settings, NewDatabase newDatabase);

class TranslationService;

// The in-process server of one client process: every session of it shares one database,
// opened by the first session with the embedded settings.
class EmbeddedServer {
public:
    EmbeddedServer();
    ~EmbeddedServer();

    // Raises Exception when the database cannot be opened.
    std::unique_ptr<AppServer> newSession();

private:
    std::mutex mutex_;
    std::shared_ptr<ServerCore> core_;
    std::unique_ptr<TranslationService> translation_;
};

} // namespace cnm::server
