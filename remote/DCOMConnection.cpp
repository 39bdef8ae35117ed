/*
 * Holds the identity of an application server and the one server object made from it, which exists
 * exactly while the component is connected. The setters drop that object before they change the
 * identity, SetConnected creates it through ClassRegistry, and the provider calls open the
 * connection when needed and then forward to it. The connecting thread is remembered so that
 * appServer can refuse the others.
 */
#include "remote/DCOMConnection.h"

#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"

#include <QThread>

namespace cnm {

DCOMConnection::DCOMConnection(QObject* owner) : RecordSource(owner) {}

DCOMConnection::~DCOMConnection() {
    server_.reset();
}

void DCOMConnection::setComputerName(const QString& value) {
    if (value == computerName_)
        return;
    if (!loading_)
        SetConnected(false);
    computerName_ = value;
}

QString DCOMConnection::ServerGUID() const {
    return serverGuid_.isNull() ? QString() : serverGuid_.toString();
}

void DCOMConnection::setServerGUID(const QString& value) {
    // There is no test for an equal value here, so setting the same GUID again also closes the
    // connection.
    if (!loading_)
        SetConnected(false);
    // A malformed value raises at this point: the connection is already closed, but the old GUID
    // and name remain.
    serverGuid_ = value.isEmpty() ? Guid() : Guid::fromString(value);
    if (auto progId = ClassRegistry::instance().progIdFromClassId(serverGuid_))
        serverName_ = *progId;
}

void DCOMConnection::setServerName(const QString& value) {
    if (value == serverName_)
        return;
    // While loading, the lookup is skipped so that a stored GUID is not overwritten by what the
    // registry says of the name.
    if (!loading_) {
        SetConnected(false);
        serverGuid_ = ClassRegistry::instance().classIdFromProgId(value).value_or(Guid());
    }
    serverName_ = value;
}

AppServer& DCOMConnection::appServer() const {
    if (!server_)
        throw Exception(QStringLiteral("The connection to the application server is not open"));
    if (serverThread_ != QThread::currentThread())
        throw Exception(QStringLiteral("The application server object belongs to another thread"));
    return *server_;
}

DataPacket DCOMConnection::GetRecords(const QString& provider, const QString& commandText,
                                      const QList<ProviderParam>& params, int maxRows) {
    Open();
    return appServer().GetRecords(provider, commandText, params, maxRows);
}

QList<ReconcileError> DCOMConnection::ApplyUpdates(const QString& provider,
                                                   const QString& commandText, const Delta& delta,
                                                   int maxErrors) {
    Open();
    return appServer().ApplyUpdates(provider, commandText, delta, maxErrors);
}

void DCOMConnection::SetConnected(bool value) {
    if (value == Connected())
        return;
    if (!value) {
        server_.reset();
        serverThread_ = nullptr;
        return;
    }
    ClassRegistry& registry = ClassRegistry::instance();
    // Covers a name set while loading, or before its class was registered: the lookup is made
    // again at the moment of connecting.
    if (serverGuid_.isNull() && !serverName_.isEmpty())
        serverGuid_ = registry.classIdFromProgId(serverName_).value_or(Guid());
    if (serverGuid_.isNull())
        throw Exception(QStringLiteral("Invalid class string"));
    QString computer = computerName_.trimmed();
    // If the creation raises, server_ stays null and the component still counts as closed.
    server_ = computer.isEmpty() ? registry.createInstance(serverGuid_)
                                 : registry.createRemoteInstance(computer, serverGuid_);
    serverThread_ = QThread::currentThread();
}

} // namespace cnm
