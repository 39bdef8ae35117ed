/*
 * Turns the computer name of a connection into a session on a server reached over gRPC. The text
 * is parsed into host and port, with the environment supplying a port it leaves out. The address
 * then decides between plain text and TLS, and the channel built from both goes to the session
 * object, which opens the session. A malformed name, port setting or certificate file raises
 * Exception before a channel exists. Installing the transport hands this path to the class
 * registry as its remote connector.
 */
#include "remote/NetworkTransport.h"

#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"
#include "remote/GrpcAppServer.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <optional>

namespace cnm {
namespace {

// 16 MiB, which is 256 windows of 64 KiB.
constexpr int transferWindowBytes = 16 << 20;

constexpr quint16 defaultPort = 50061;
// Data packets of big tables exceed gRPC's default of 4 MB.
constexpr int maxReplyBytes = 256 * 1024 * 1024;

// Quotes the text as the caller gave it, before trimming. It does not return, so the parser needs
// no exit after calling it.
[[noreturn]] void invalidComputer(const QString& computer, const QString& why) {
    throw Exception(QStringLiteral("Invalid server computer \"%1\": %2").arg(computer, why));
}

// Five digits at most keep toInt from overflowing; the range check then turns down "0" and
// "99999". The caller chooses the error message, so a bad port gives an empty result here.
std::optional<quint16> portOf(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

quint16 configuredPort() {
    const QString text = qEnvironmentVariable("CNMRUVEL_SERVER_PORT").trimmed();
    if (text.isEmpty())
        return defaultPort;
    // A setting that is present but wrong raises instead of falling back to the default, which
    // would quietly lead to another port.
    if (auto port = portOf(text))
        return *port;
    throw Exception(
        QStringLiteral("The setting CNMRUVEL_SERVER_PORT is not a port number: \"%1\"").arg(text));
}

// A host name or an IPv4 address; nothing that gRPC could read as another kind of target.
bool isHostName(const QString& host) {
    // Without colons or slashes a text such as "unix:/path" cannot pass as a host. 253 characters
    // is the longest a DNS name can be.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*)$"));
    return host.size() <= 253 && name.match(host).hasMatch();
}

bool isIPv6(const QString& host) {
    // setAddress accepts IPv4 text too, hence the check of the protocol.
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

std::string certificateAuthorities() {
    const QString path = qEnvironmentVariable("CNMRUVEL_SERVER_CA");
    if (path.isEmpty())
        return {}; // gRPC's default: the system's roots
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Cannot read the certificate authority file %1 (CNMRUVEL_SERVER_CA): %2")
                .arg(path, file.errorString()));
    const QByteArray pem = file.readAll();
    // Looks for the PEM header only and does not check the certificate itself. A file in binary
    // DER form is turned down here, with its path in the message.
    if (!pem.contains("-----BEGIN CERTIFICATE-----"))
        throw Exception(QStringLiteral("The certificate authority file %1 (CNMRUVEL_SERVER_CA) "
                                       "holds no PEM certificate")
                            .arg(path));
    return pem.toStdString();
}

std::shared_ptr<grpc::ChannelCredentials> credentialsFor(const ServerAddress& address) {
    // Returns before the certificate file is read, so a bad CNMRUVEL_SERVER_CA does not stop a
    // plain text connection.
    if (usesPlainText(address))
        return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = certificateAuthorities();
    return grpc::SslCredentials(options);
}

} // namespace

// Host "::1" with port 50061 gives "[::1]:50061"; without brackets the port would look like one
// more group of the address.
QString ServerAddress::target() const {
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return shownHost + u':' + QString::number(port);
}

// Judges the text alone and looks nothing up: a name other than localhost is not loopback, even if
// it resolves to 127.0.0.1.
bool ServerAddress::isLoopback() const {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

ServerAddress parseServerAddress(const QString& computer) {
    const QString text = computer.trimmed();
    QString host = text;
    QString port;
    // Three forms are told apart: a leading bracket, exactly one colon (host and port), and
    // anything else, taken whole as the host. A bare IPv6 address has at least two colons, so it
    // is not split.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            invalidComputer(computer, QStringLiteral("the IPv6 address has no closing bracket"));
        // For "[::1]:8080" close is 4, the host is the 3 characters "::1", rest is ":8080" and the
        // port "8080".
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            invalidComputer(computer, QStringLiteral("unexpected text after the IPv6 address"));
        port = rest.mid(1);
        if (rest == u":")
            invalidComputer(computer, QStringLiteral("the port is missing"));
        if (!isIPv6(host))
            invalidComputer(computer, QStringLiteral("not an IPv6 address in brackets"));
    } else if (text.count(u':') == 1) {
        host = text.section(u':', 0, 0);
        port = text.section(u':', 1);
        if (port.isEmpty())
            invalidComputer(computer, QStringLiteral("the port is missing"));
    }
    if (host.isEmpty())
        invalidComputer(computer, QStringLiteral("no host name"));
    if (!isHostName(host) && !isIPv6(host))
        invalidComputer(computer, QStringLiteral("not a host name or address"));

    ServerAddress address{host, 0};
    // Empty means that no port was written, since "host:" and "[::1]:" were refused above. Only
    // then is the port setting read, so a bad setting does not disturb a name with its own port.
    if (port.isEmpty()) {
        address.port = configuredPort();
    } else if (auto number = portOf(port)) {
        address.port = *number;
    } else {
        invalidComputer(computer, QStringLiteral("the port must be a number from 1 to 65535"));
    }
    return address;
}

bool usesPlainText(const ServerAddress& address) {
    // The value must be exactly "1"; "true" or "1 " leaves the connection on TLS.
    return address.isLoopback() && qEnvironmentVariable("CNMRUVEL_SERVER_PLAINTEXT") == u"1";
}

std::unique_ptr<AppServer> connectToServer(const QString& computer, const Guid& classId) {
    const ServerAddress address = parseServerAddress(computer);
    const CallDeadlines deadlines = CallDeadlines::fromSettings();
    grpc::ChannelArguments arguments;
    arguments.SetMaxReceiveMessageSize(maxReplyBytes);
    // Packets of tens of megabytes: a large flow-control window lets them stream instead of
    // waiting for a window update every 64 KiB.
    arguments.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, transferWindowBytes);
    arguments.SetInt(GRPC_ARG_HTTP2_MAX_FRAME_SIZE, 1 << 20);
    // Creating a channel does not connect yet. A server that is down shows up when GrpcAppServer
    // opens its session below.
    auto channel = grpc::CreateCustomChannel(address.target().toStdString(),
                                             credentialsFor(address), arguments);
    return std::make_unique<GrpcAppServer>(std::move(channel), address.target(), classId,
                                           deadlines);
}

void installNetworkTransport() {
    ClassRegistry::instance().setRemoteConnector(connectToServer);
}

} // namespace cnm
