#include "server/mail/SmtpMailer.h"

#include "tests/support/TestSmtpServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm::server {
namespace {

using test::TestSmtpServer;

// Bytes that look like a PDF and hold every byte value, so that any damage shows.
QByteArray samplePdf(int size) {
    QByteArray bytes = "%PDF-1.4\n";
    for (int i = 0; bytes.size() < size; ++i)
        bytes += char(QRandomGenerator::global()->bounded(256));
    return bytes + "\n%%EOF\n";
}

MailMessage messageTo(const QString& address, const QString& name = QStringLiteral("Ana López")) {
    MailMessage message;
    message.toAddress = address;
    message.toName = name;
    message.subject = QStringLiteral("Liquidación de participación en las utilidades 2025 — "
                                     "Compañía Mañanera, S.A.");
    message.body = QStringLiteral("Estimado(a) %1:\n\nAdjuntamos su liquidación.\n").arg(name);
    message.attachmentName = QStringLiteral("PTU_2025_%1.pdf").arg(name);
    message.attachment = samplePdf(40000);
    return message;
}

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(SmtpMailerTest, AMessageArrivesWellFormedWithItsHeadersAndAttachmentIntact) {
    TestSmtpServer smtp;
    CNM_REQUIRE_SMTP(smtp);
    SmtpMailer mailer(smtp.server(), smtp.account());
    const MailMessage message = messageTo(QStringLiteral("ana.lopez@correo.example"));
    const MailOutcome outcome = mailer.send(message);
    ASSERT_TRUE(outcome.sent()) << outcome.reason.toStdString();

    // Many messages, one connection.
    for (const char* other : {"beto@correo.example", "carla@correo.example"})
        EXPECT_TRUE(mailer.send(messageTo(QString::fromLatin1(other))).sent());
    EXPECT_EQ(mailer.connectionsOpened(), 1);

    const QStringList stored = smtp.messages();
    ASSERT_EQ(stored.size(), 3);
    QTemporaryDir folder;
    const QString attachmentFile = folder.filePath(QStringLiteral("adjunto.pdf"));
    const QJsonObject read = TestSmtpServer::read(stored[0], attachmentFile);
    EXPECT_EQ(read[u"defects"].toArray().size(), 0) << QJsonDocument(read).toJson().constData();
    EXPECT_EQ(read[u"subject"].toString(), message.subject);
    EXPECT_EQ(read[u"from"][u"name"].toString(), smtp.account().displayName);
    EXPECT_EQ(read[u"from"][u"address"].toString(), smtp.account().address);
    EXPECT_EQ(read[u"to"][u"name"].toString(), message.toName);
    EXPECT_EQ(read[u"to"][u"address"].toString(), message.toAddress);
    EXPECT_TRUE(read[u"dateParsed"].toBool());
    EXPECT_TRUE(read[u"messageId"].toString().endsWith(u"@pruebas.example>"));
    EXPECT_EQ(read[u"mimeVersion"].toString(), QStringLiteral("1.0"));
    EXPECT_EQ(read[u"type"].toString(), QStringLiteral("multipart/mixed"));

    const QJsonArray parts = read[u"parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0][u"type"].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(parts[0][u"text"].toString(), message.body);
    EXPECT_EQ(parts[1][u"type"].toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(parts[1][u"disposition"].toString(), QStringLiteral("attachment"));
    EXPECT_EQ(parts[1][u"filename"].toString(), message.attachmentName);
    EXPECT_EQ(parts[1][u"sha256"].toString(), sha256(message.attachment));
    QFile attachment(attachmentFile);
    ASSERT_TRUE(attachment.open(QIODevice::ReadOnly));
    EXPECT_EQ(attachment.readAll(), message.attachment);
}

TEST(SmtpMailerTest, ARefusedRecipientOrMessageConcernsThatMessageAlone) {
    TestSmtpServer smtp;
    CNM_REQUIRE_SMTP(smtp);
    SmtpMailer mailer(smtp.server(), smtp.account());
    EXPECT_TRUE(mailer.send(messageTo(QStringLiteral("uno@correo.example"))).sent());

    const MailOutcome refused = mailer.send(messageTo(QStringLiteral("nadie@rechazo.invalid")));
    EXPECT_EQ(refused.failure, MailFailure::Recipient);
    EXPECT_TRUE(refused.reason.contains(u"nadie@rechazo.invalid")) << refused.reason.toStdString();
    EXPECT_TRUE(refused.reason.contains(u"550")) << refused.reason.toStdString();

    const MailOutcome invalid =
        mailer.send(messageTo(QStringLiteral("dos@correo.example>\r\nRCPT TO:<x@y.example")));
    EXPECT_EQ(invalid.failure, MailFailure::Recipient);
    EXPECT_FALSE(invalid.reason.contains(u'\n'));

    EXPECT_TRUE(mailer.send(messageTo(QStringLiteral("tres@correo.example"))).sent());
    smtp.refuseAfter(2);
    const MailOutcome later = mailer.send(messageTo(QStringLiteral("cuatro@correo.example")));
    EXPECT_EQ(later.failure, MailFailure::Message);
    EXPECT_TRUE(later.reason.contains(u"451")) << later.reason.toStdString();
    smtp.clearControls();
    EXPECT_TRUE(mailer.send(messageTo(QStringLiteral("cinco@correo.example"))).sent());

    QStringList recipients;
    for (const QString& file : smtp.messages())
        recipients.append(TestSmtpServer::read(file)[u"to"][u"address"].toString());
    EXPECT_EQ(recipients, (QStringList{QStringLiteral("uno@correo.example"),
                                       QStringLiteral("tres@correo.example"),
                                       QStringLiteral("cinco@correo.example")}));
}

TEST(SmtpMailerTest, ALostConnectionFailsOneMessageAndTheNextOneConnectsAgain) {
    TestSmtpServer smtp;
    CNM_REQUIRE_SMTP(smtp);
    SmtpMailer mailer(smtp.server(), smtp.account());
    EXPECT_TRUE(mailer.send(messageTo(QStringLiteral("uno@correo.example"))).sent());
    smtp.dropAfter(1);
    const MailOutcome lost = mailer.send(messageTo(QStringLiteral("dos@correo.example")));
    EXPECT_EQ(lost.failure, MailFailure::Connection) << lost.reason.toStdString();
    smtp.clearControls();
    EXPECT_TRUE(mailer.send(messageTo(QStringLiteral("dos@correo.example"))).sent());
    EXPECT_EQ(smtp.messages().size(), 2);
    EXPECT_EQ(mailer.connectionsOpened(), 2);
}

// Failures of the whole connection: each gives its reason, and the password never shows.
TEST(SmtpMailerTest, LoginSecurityAndConnectionFailuresSayWhy) {
    TestSmtpServer smtp;
    CNM_REQUIRE_SMTP(smtp);
    QTcpServer silent; // accepts and never speaks
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case {
        const char* what;
        MailFailure expected;
        std::function<void(MailServer&, MailAccount&)> change;
    } cases[] = {
        {"wrong password", MailFailure::Login,
         [](MailServer&, MailAccount& a) { a.password = QStringLiteral("Contraseña-errónea-7"); }},
        {"unknown user", MailFailure::Login,
         [](MailServer&, MailAccount& a) { a.user = QStringLiteral("otro"); }},
        {"certificate of no trusted signer", MailFailure::Security,
         [](MailServer&, MailAccount& a) { a.caFile.clear(); }},
        {"TLS from the first byte to a STARTTLS server", MailFailure::Security,
         [](MailServer& s, MailAccount&) { s.transport = MailTransport::ImplicitTls; }},
        {"nobody listening", MailFailure::Connection,
         [closedPort](MailServer& s, MailAccount&) { s.port = closedPort; }},
        {"a server that never answers", MailFailure::Connection,
         [&silent](MailServer& s, MailAccount& a) {
             s.port = silent.serverPort();
             a.messageTimeout = std::chrono::seconds(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailServer server = smtp.server();
        MailAccount account = smtp.account();
        c.change(server, account);
        SmtpMailer mailer(server, account);
        const MailOutcome outcome = mailer.send(messageTo(QStringLiteral("ana@correo.example")));
        EXPECT_EQ(outcome.failure, c.expected) << outcome.reason.toStdString();
        EXPECT_FALSE(outcome.reason.isEmpty());
        EXPECT_FALSE(outcome.reason.contains(account.password));
    }
    EXPECT_TRUE(smtp.messages().isEmpty());
}

} // namespace
} // namespace cnm::server
