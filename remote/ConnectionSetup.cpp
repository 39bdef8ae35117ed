/*
 * Gives a connection its classic or managed identity, opens it and, for a managed server, passes
 * on the session's kind and computer.
 */
#include "remote/ConnectionSetup.h"

#include "remote/SDCOMConnection.h"

namespace cnm {

void SetupServerConnection(SDCOMConnection& connection, const QString& connectionKind,
                           const QString& serverComputer, const ServerIdentity& identity) {
    const bool classic = connectionKind == QStringLiteral("DCOM");
    connection.setComputerName(serverComputer);
    connection.setServerGUID(identity.classicGuid);
    connection.setServerName(identity.classicProgId);
    // Cleared for both kinds, so a connection used earlier for a managed server keeps none of that
    // identity when it turns classic.
    connection.SetServerGUIDNet({});
    connection.SetServerNameNet({});
    connection.SetPublicKeyToken({});
    if (!classic) {
        connection.setComputerName({});
        connection.setServerGUID(identity.managedGuid);
        connection.SetServerGUIDNet(identity.managedGuid);
        connection.setServerName(identity.managedProgId);
        connection.SetServerNameNet(identity.managedProgId);
        connection.SetPublicKeyToken(identity.publicKeyToken);
    }
    // Opening comes first because Set_Appserver is a call on the server object itself.
    connection.SetConnected(true);
    if (!classic)
        connection.appServer().Set_Appserver(connectionKind, serverComputer);
}

} // namespace cnm
