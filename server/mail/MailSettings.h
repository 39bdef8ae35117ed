#pragma once

#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>

namespace cnm::server {

// The account the server sends as, from the server's own settings:
//   CNMRUVEL_MAIL_USER        login at the mail server (none: no AUTH)
//   CNMRUVEL_MAIL_PASSWORD    its password, a secret of the server's configuration
//   CNMRUVEL_MAIL_ADDRESS     the From address (default: the login, when it is an address)
//   CNMRUVEL_MAIL_NAME        the From display name
//   CNMRUVEL_MAIL_CA_FILE     certificates that sign the mail servers' (default: the system's)
struct MailAccount {
    QString user;
    QString password;
    QString address;
    QString displayName;
    QString caFile;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds messageTimeout{120000}; // one message, connection included

    bool configured() const { return !address.isEmpty(); }
    static MailAccount fromSettings();
};

// How the connection to the mail server is secured. Never in the clear: the account's
// password and the statements travel over it.
enum class MailTransport {
    StartTls,    // plain connection turned to TLS before anything else; refused without it
    ImplicitTls, // TLS from the first byte (smtps)
};

// The company's mail server (GN_EMPRE):
//   SER_CORR  host name or address
//   PUE_RTOC  port (none: 465 with implicit TLS, else 587)
//   USA_ESSL  "S": implicit TLS; otherwise STARTTLS, which USA_ETLS used to make optional
//   VER_TLSS  3 or more: TLS 1.3 at least; anything else TLS 1.2 (older versions never)
struct MailServer {
    QString host;
    int port = 587;
    MailTransport transport = MailTransport::StartTls;
    bool tls13Only = false;

    QString url() const;
};

// The company's row read into a server; the reason in Spanish when it has none or a bad one.
struct CompanyMailServer {
    std::optional<MailServer> server;
    QString problem;
};
CompanyMailServer companyMailServer(const QString& host, const QVariant& port,
                                    const QString& implicitTls, const QVariant& tlsLevel);

} // namespace cnm::server
