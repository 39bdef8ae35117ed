/*
 * Serves sessions of an application server that runs inside this process, out of a shared library
 * loaded at run time. Registration puts one factory, bound to one shared server object, under two
 * class identities. The first session asked of either loads the library, resolves its entry points
 * and opens the server; later sessions come from that same server.
 */
#include "remote/InProcessServerLibrary.h"

#include "contract/InProcessServer.h"
#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"
#include "remote/ClientLibraryFolder.h"

#include <QDir>
#include <QLibrary>
#include <mutex>

namespace cnm {
namespace {

template <class Function> Function entryPoint(QLibrary& library, const char* name) {
    auto function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        throw Exception(QStringLiteral("The server library %1 has no entry point %2")
                            .arg(library.fileName(), QString::fromLatin1(name)));
    return function;
}

// One server of the library, opened on the first session and dropped with the last class
// registered to it. The library itself stays loaded: sessions may outlive the registration.
class LibraryServer {
public:
    // load sets close_ before server_, so a server that is not null has its closing function too.
    ~LibraryServer() {
        if (server_)
            close_(server_);
    }

    std::unique_ptr<AppServer> newSession() {
        // Held through load as well, so two threads asking for the first session at once open one
        // server, not two.
        std::lock_guard lock(mutex_);
        if (!server_)
            load();
        return std::unique_ptr<AppServer>(session_(server_));
    }

private:
    void load() {
        // The destructor of QLibrary does not unload, so the resolved function pointers outlive
        // this local object.
        QLibrary library(
            QDir(clientLibraryFolder()).filePath(QLatin1String(InProcessServerLibrary)));
        if (!library.load())
            throw Exception(QStringLiteral("Cannot load the application server: %1")
                                .arg(library.errorString()));
        auto open =
            entryPoint<decltype(&CnmInProcessServerOpen)>(library, "CnmInProcessServerOpen");
        session_ =
            entryPoint<decltype(&CnmInProcessServerSession)>(library, "CnmInProcessServerSession");
        close_ = entryPoint<decltype(&CnmInProcessServerClose)>(library, "CnmInProcessServerClose");
        // Comes last: when a step above throws, server_ stays null and the next newSession starts
        // the load over.
        server_ = open();
    }

    std::mutex mutex_;
    void* server_ = nullptr;
    decltype(&CnmInProcessServerSession) session_ = nullptr;
    decltype(&CnmInProcessServerClose) close_ = nullptr;
};

} // namespace

void registerInProcessServer(const ServerIdentity& identity) {
    // Both registrations share this object through the captured pointer; the server closes when
    // the last copy of the factory goes.
    auto server = std::make_shared<LibraryServer>();
    ServerFactory factory = [server] { return server->newSession(); };
    ClassRegistry& registry = ClassRegistry::instance();
    registry.registerClass(Guid::fromString(identity.classicGuid), identity.classicProgId, factory);
    registry.registerClass(Guid::fromString(identity.managedGuid), identity.managedProgId, factory);
}

} // namespace cnm
