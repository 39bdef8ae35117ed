#include "remote/LocalMachine.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace cnm {

QString localMachineName() {
    const QString configured = qEnvironmentVariable("COMPUTERNAME");
    return configured.isEmpty() ? QHostInfo::localHostName() : configured;
}

QString localMachineAddress() {
    // The interfaces' own list: no name lookup, so nothing goes out on the network.
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    const QHostAddress* fallback = nullptr;
    for (const QHostAddress& address : addresses) {
        if (address.isLoopback())
            continue;
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
        if (!fallback)
            fallback = &address;
    }
    return fallback ? fallback->toString() : QStringLiteral("127.0.0.1");
}

} // namespace cnm
