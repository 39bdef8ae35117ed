#include "tests/support/EmbeddedSession.h"

#include "module/Session.h"
#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"
#include "remote/ConnectionSetup.h"
#include "remote/InProcessServerLibrary.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QStringView>

namespace cnm::test {

int connectAndLogIn(SDCOMConnection& connection, const QString& user, const QString& password) {
    SetupServerConnection(connection, QStringLiteral("DCOM"), QString(), ModuleServerIdentity());
    Variant login =
        VarArrayOf({QString(), user, password, QStringLiteral("C"), 1, QStringLiteral("ZNmRuvel"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
    Variant reply;
    QString error;
    if (connection.appServer().ProgramLogin(login, reply, error) != 2)
        throw Exception(QStringLiteral("demo login failed: ") + error);
    return reply[12].toInt();
}

EmbeddedSession::EmbeddedSession(const QString& user, const QString& password,
                                 const QString& databaseUrl)
    : user_(user.isEmpty() ? QStringView(server::DemoAdministratorCode).toString() : user),
      password_(user.isEmpty() ? QStringView(server::DemoAdministratorPassword).toString()
                               : password) {
    qputenv("CNM_PWHASH_FAST", "1");
    qputenv("ZUVERA_HOME", home_.path().toUtf8());
    if (databaseUrl.isEmpty())
        qunsetenv("CNMRUVEL_DATABASE");
    else
        qputenv("CNMRUVEL_DATABASE", databaseUrl.toUtf8());
    qunsetenv("CNMRUVEL_FILES");
    registerInProcessServer(ModuleServerIdentity());
    connection_ = std::make_unique<SDCOMConnection>();
    connection_->setObjectName(QStringLiteral("DCOMCnction"));
    processId_ = connectAndLogIn(*connection_, user_, password_);
}

void EmbeddedSession::logIn(SDCOMConnection& other) const {
    connectAndLogIn(other, user_, password_);
}

EmbeddedSession::~EmbeddedSession() {
    connection_.reset();
    // The next session opens the server again, on its own base folder.
    for (const char16_t* id : {ModuleClassicGUID, ModuleManagedGUID})
        ClassRegistry::instance().unregisterClass(Guid::fromString(QString::fromUtf16(id)));
}

} // namespace cnm::test
