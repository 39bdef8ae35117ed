/*
 * Wires the data module to a read-counting connection and a scratch dataset, gives it the user and
 * engine through the context, and logs the connection in last.
 */
#include "tests/ptu/BoundDataModule.h"

namespace cnm::test {

DataPacket CountingConnection::GetRecords(const QString& provider, const QString& commandText,
                                          const QList<ProviderParam>& params, int maxRows) {
    // Counted before forwarding, so a read that throws counts too.
    ++reads_;
    return SDCOMConnection::GetRecords(provider, commandText, params, maxRows);
}

BoundDataModule::BoundDataModule(const EmbeddedSession& session, const QString& user,
                                 const QString& engine) {
    connection.setObjectName(QStringLiteral("DCOMCnction"));
    scratch.setName(QStringLiteral("CdsTemporal"));
    scratch.setRemoteServer(&connection);
    scratch.setProviderName(QStringLiteral("DtsPTemporal"));
    context.user = user;
    context.engine = engine;
    data.bind(context);
    session.logIn(connection);
}

} // namespace cnm::test
