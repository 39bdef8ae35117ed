/*
 * Pairs a server's GUID with its name through the class registry and rewrites connection errors
 * into one text. Outside loading, both setters disconnect first, so an exception there leaves the
 * stored identity unchanged.
 */
#include "remote/SDCOMConnection.h"

#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"

namespace cnm {

QString SDCOMConnection::ServerGUIDNet() const {
    if (FServerGUID.data1 == 0 && FServerGUID.data2 == 0 && FServerGUID.data3 == 0)
        return {};
    return FServerGUID.toString();
}

void SDCOMConnection::SetServerGUIDNet(const QString& Value) {
    if (!isLoading())
        SetConnected(false);
    // An empty value clears the GUID but leaves the name as it is.
    if (Value.isEmpty()) {
        FServerGUID = Guid();
        return;
    }
    FServerGUID = Guid::fromString(Value);
    // A GUID the registry does not know keeps the previous name.
    if (auto progId = ClassRegistry::instance().progIdFromClassId(FServerGUID))
        FServerName = *progId;
}

void SDCOMConnection::SetServerNameNet(const QString& Value) {
    if (Value == FServerName)
        return;
    // During loading the GUID is left alone, so a stored one survives; afterwards a name without a
    // registered class resets it to zero.
    if (!isLoading()) {
        SetConnected(false);
        FServerGUID = ClassRegistry::instance().classIdFromProgId(Value).value_or(Guid());
    }
    FServerName = Value;
}

void SDCOMConnection::SetConnected(bool value) {
    try {
        DCOMConnection::SetConnected(value);
    } catch (const Exception& error) {
        const QChar cr(13);
        // A blank computer name is reported as the local machine.
        QString computer = ComputerName().trimmed().isEmpty()
                               ? QStringLiteral("ComputerName: LocalMachine")
                               : QStringLiteral("ComputerName: ") + ComputerName();
        throw Exception(QStringLiteral("SDCOM ") + objectName() +
                        QStringLiteral(". Non successful connection Server!") + cr + cr + computer +
                        cr + QStringLiteral("Server Name: ") + ServerName() + cr + cr +
                        QStringLiteral("Error message:") + cr + error.message());
    }
}

} // namespace cnm
