#include "tests/support/EmbeddedSession.h"

#include "module/Session.h"
#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"
#include "remote/ConnectionSetup.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QStringView>

namespace cnm::test {

EmbeddedSession::EmbeddedSession(const QString& user, const QString& password) {
    qputenv("CNM_PWHASH_FAST", "1");
    qputenv("ZUVERA_HOME", home_.path().toUtf8());
    qunsetenv("CNMRUVEL_DATABASE");
    qunsetenv("CNMRUVEL_FILES");
    server::registerEmbeddedServer(ModuleServerIdentity());
    connection_ = std::make_unique<SDCOMConnection>();
    connection_->setObjectName(QStringLiteral("DCOMCnction"));
    SetupServerConnection(*connection_, QStringLiteral("DCOM"), QString(), ModuleServerIdentity());
    Variant login = VarArrayOf(
        {QString(), user.isEmpty() ? QStringView(server::DemoAdministratorCode).toString() : user,
         user.isEmpty() ? QStringView(server::DemoAdministratorPassword).toString() : password,
         QStringLiteral("C"), 1, QStringLiteral("ZNmRuvel"), QStringLiteral("127.0.0.1"),
         QStringLiteral("DCOM")});
    Variant reply;
    QString error;
    if (connection_->appServer().ProgramLogin(login, reply, error) != 2)
        throw Exception(QStringLiteral("demo login failed: ") + error);
    processId_ = reply[12].toInt();
}

EmbeddedSession::~EmbeddedSession() {
    connection_.reset();
    // The next session opens the server again, on its own base folder.
    for (const char16_t* id : {ModuleClassicGUID, ModuleManagedGUID})
        ClassRegistry::instance().unregisterClass(Guid::fromString(QString::fromUtf16(id)));
}

} // namespace cnm::test
