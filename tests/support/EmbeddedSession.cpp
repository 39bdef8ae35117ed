/*
 * Logs connections in to the server that runs in this process. The order in the constructor
 * matters: home_ sets the environment, then the server is registered under the module's identity,
 * and only then is a connection set up and logged in. logIn() reuses the stored user and password
 * for further connections.
 */
#include "tests/support/EmbeddedSession.h"

#include "module/Session.h"
#include "platform/Exceptions.h"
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
    // Only a result of 2 counts as logged in; anything else raises with the error text the call
    // filled in.
    if (connection.appServer().ProgramLogin(login, reply, error) != 2)
        throw Exception(QStringLiteral("demo login failed: ") + error);
    return reply[12].toInt();
}

// Without a user, both values fall back to the demo administrator's, so a password given alone is
// ignored.
EmbeddedSession::EmbeddedSession(const QString& user, const QString& password,
                                 const QString& databaseUrl)
    : home_(databaseUrl),
      user_(user.isEmpty() ? QStringView(server::DemoAdministratorCode).toString() : user),
      password_(user.isEmpty() ? QStringView(server::DemoAdministratorPassword).toString()
                               : password) {
    registerInProcessServer(ModuleServerIdentity());
    connection_ = std::make_unique<SDCOMConnection>();
    connection_->setObjectName(QStringLiteral("DCOMCnction"));
    processId_ = connectAndLogIn(*connection_, user_, password_);
}

void EmbeddedSession::logIn(SDCOMConnection& other) const {
    connectAndLogIn(other, user_, password_);
}

EmbeddedSession::~EmbeddedSession() = default;

} // namespace cnm::test
