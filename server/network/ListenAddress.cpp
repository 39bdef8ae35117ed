/*
 * Converts listen addresses between text and host with port, and tells whether a host is loopback.
 */
#include "server/network/ListenAddress.h"

#include "platform/Exceptions.h"

#include <QHostAddress>

namespace cnm::server::network {

ListenAddress ListenAddress::parse(const QString& text) {
    // The last colon separates the port, since an IPv6 host has its own: "[::1]:80" gives "::1"
    // and 80.
    const qsizetype colon = text.lastIndexOf(u':');
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool numeric = false;
    const int port = text.mid(colon + 1).toInt(&numeric);
    // Without a colon, "8080" would pass as both host and port; colon is then -1 and refuses it.
    if (colon <= 0 || host.isEmpty() || !numeric || port < 0 || port > 65535)
        throw Exception(QStringLiteral("Invalid listen address %1: expected HOST:PORT").arg(text));
    return {host, port};
}

QString ListenAddress::toString() const {
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

bool ListenAddress::isLoopback() const {
    // A name is taken at its word only for "localhost"; any other name may resolve anywhere.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    // A host that is no numeric address gives a null QHostAddress.
    return !address.isNull() && address.isLoopback();
}

} // namespace cnm::server::network
