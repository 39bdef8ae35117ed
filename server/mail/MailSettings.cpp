#include "server/mail/MailSettings.h"

#include "server/mail/MailHeaders.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace cnm::server {
namespace {

bool isHostName(const QString& host) {
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*$"));
    return host.size() <= 253 && (name.match(host).hasMatch() || !QHostAddress(host).isNull());
}

} // namespace

MailAccount MailAccount::fromSettings() {
    MailAccount account;
    account.user = qEnvironmentVariable("CNMRUVEL_MAIL_USER");
    account.password = qEnvironmentVariable("CNMRUVEL_MAIL_PASSWORD");
    account.address = qEnvironmentVariable("CNMRUVEL_MAIL_ADDRESS");
    if (account.address.isEmpty() && isPlainMailAddress(account.user))
        account.address = account.user;
    account.displayName = qEnvironmentVariable("CNMRUVEL_MAIL_NAME");
    account.caFile = qEnvironmentVariable("CNMRUVEL_MAIL_CA_FILE");
    return account;
}

QString MailServer::url() const {
    const QString scheme =
        transport == MailTransport::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host; // IPv6
    return QStringLiteral("%1://%2:%3").arg(scheme, shownHost).arg(port);
}

CompanyMailServer companyMailServer(const QString& host, const QVariant& port,
                                    const QString& implicitTls, const QVariant& tlsLevel) {
    MailServer server;
    server.host = host.trimmed();
    if (server.host.isEmpty())
        return {std::nullopt, QStringLiteral("la empresa no tiene servidor de correo "
                                             "(SER_CORR del Maestro de Empresas)")};
    if (!isHostName(server.host))
        return {std::nullopt,
                QStringLiteral("el servidor de correo de la empresa no es un nombre válido")};
    server.transport = implicitTls.trimmed().compare(u"S", Qt::CaseInsensitive) == 0
                           ? MailTransport::ImplicitTls
                           : MailTransport::StartTls;
    server.port = server.transport == MailTransport::ImplicitTls ? 465 : 587;
    if (!port.isNull() && port.toInt() != 0) {
        bool numeric = false;
        const int given = port.toInt(&numeric);
        if (!numeric || given < 1 || given > 65535)
            return {std::nullopt,
                    QStringLiteral("el puerto de correo de la empresa no es válido (PUE_RTOC)")};
        server.port = given;
    }
    server.tls13Only = !tlsLevel.isNull() && tlsLevel.toInt() >= 3;
    return {server, {}};
}

} // namespace cnm::server
