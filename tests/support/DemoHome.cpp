/*
 * Points the server's environment settings at a temporary folder and unregisters the module's two
 * classes at the end; the variables themselves stay as set.
 */
#include "tests/support/DemoHome.h"

#include "contract/ServerIdentity.h"
#include "remote/ClassRegistry.h"

namespace cnm::test {

DemoHome::DemoHome(const QString& databaseUrl) {
    qputenv("CNM_PWHASH_FAST", "1");
    qputenv("ZUVERA_HOME", folder_.path().toUtf8());
    if (databaseUrl.isEmpty())
        qunsetenv("CNMRUVEL_DATABASE");
    else
        qputenv("CNMRUVEL_DATABASE", databaseUrl.toUtf8());
    // An inherited value would otherwise stay in force beside the new base folder.
    qunsetenv("CNMRUVEL_FILES");
}

DemoHome::~DemoHome() {
    for (const char16_t* id : {ModuleClassicGUID, ModuleManagedGUID})
        ClassRegistry::instance().unregisterClass(Guid::fromString(QString::fromUtf16(id)));
}

} // namespace cnm::test
