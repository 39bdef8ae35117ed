#include "bench/BenchConnection.h"

#include "bench/BenchLogin.h"
#include "bench/SeededPtuDatabase.h"
#include "contract/ServerIdentity.h"
#include "remote/ClassRegistry.h"
#include "server/ServerCore.h"
#include "server/ServerSession.h"

#include <mutex>

namespace cnm::bench {
namespace {

const QString benchClass = QStringLiteral("{0BE7C0DE-0000-4000-8000-00000000BE7C}");

void registerServer() {
    static std::once_flag once;
    std::call_once(once, [] {
        SeededPtuDatabase& seeded = SeededPtuDatabase::instance();
        server::ServerSettings settings;
        settings.database = seeded.url();
        settings.fileFolder = seeded.folder();
        auto core = std::make_shared<server::ServerCore>(settings);
        // The lambda holds its own shared pointer to the core, so the core lives on in the
        // registry after this function returns.
        auto session = [core] { return std::make_unique<server::ServerSession>(core); };
        ClassRegistry::instance().registerClass(Guid::fromString(benchClass),
                                                QStringLiteral("Bench.Server"), session);
        // The module's own forms reach the same server when they connect as they do.
        ClassRegistry::instance().registerClass(
            Guid::fromString(QString::fromUtf16(ModuleClassicGUID)),
            QString::fromUtf16(ModuleClassicProgID), session);
    });
}

} // namespace

void registerModuleServer() {
    registerServer();
}

void logIn(SDCOMConnection& other) {
    registerServer();
    other.setServerGUID(benchClass);
    other.SetConnected(true);
    bench::logIn(other.appServer(), SeededPtuDatabase::administrator, SeededPtuDatabase::password);
}

SDCOMConnection& connection() {
    static SDCOMConnection shared;
    if (!shared.Connected())
        logIn(shared);
    return shared;
}

} // namespace cnm::bench
