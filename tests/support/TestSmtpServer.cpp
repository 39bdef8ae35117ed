#include "tests/support/TestSmtpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace cnm::test {

TestSmtpServer::TestSmtpServer() {
    const QString address = qEnvironmentVariable("CNM_TEST_SMTP");
    if (address.isEmpty())
        return;
    host_ = address.section(u':', 0, 0);
    port_ = address.section(u':', 1).toInt();
    sender_ = QStringLiteral("nomina-%1@pruebas.example")
                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

server::MailServer TestSmtpServer::server() const {
    server::MailServer result;
    result.host = host_;
    result.port = port_;
    result.transport = server::MailTransport::StartTls;
    return result;
}

server::MailAccount TestSmtpServer::account() const {
    server::MailAccount result;
    result.user = qEnvironmentVariable("CNM_TEST_SMTP_USER");
    result.password = qEnvironmentVariable("CNM_TEST_SMTP_PASSWORD");
    result.address = sender_;
    result.displayName = QStringLiteral("Nómina — Pruebas");
    result.caFile = qEnvironmentVariable("CNM_TEST_SMTP_CA");
    result.connectTimeout = std::chrono::seconds(5);
    result.messageTimeout = std::chrono::seconds(20);
    return result;
}

QList<QPair<const char*, QString>> TestSmtpServer::accountSettings() const {
    const server::MailAccount sender = account();
    return {{"CNMRUVEL_MAIL_USER", sender.user},
            {"CNMRUVEL_MAIL_PASSWORD", sender.password},
            {"CNMRUVEL_MAIL_ADDRESS", sender.address},
            {"CNMRUVEL_MAIL_NAME", sender.displayName},
            {"CNMRUVEL_MAIL_CA_FILE", sender.caFile}};
}

QString TestSmtpServer::companyMailServerSql(int company) const {
    return QStringLiteral("UPDATE GN_EMPRE SET SER_CORR = '%1', PUE_RTOC = %2, USA_ESSL = 'N' "
                          "WHERE COD_EMPR = %3")
        .arg(host_)
        .arg(port_)
        .arg(company);
}

QString TestSmtpServer::folder() const {
    return QDir(qEnvironmentVariable("CNM_TEST_SMTP_MAILBOX")).filePath(sender_);
}

QStringList TestSmtpServer::messages() const {
    const QDir dir(folder());
    QStringList result;
    for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
        result.append(dir.filePath(name));
    return result;
}

void TestSmtpServer::writeControl(const char* name, int count) const {
    QDir().mkpath(folder());
    QFile file(QDir(folder()).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::number(count));
}

void TestSmtpServer::refuseAfter(int count) const {
    writeControl("refuse-after", count);
}

void TestSmtpServer::dropAfter(int count) const {
    writeControl("drop-after", count);
}

void TestSmtpServer::holdAfter(int count) const {
    writeControl("hold-after", count);
}

bool TestSmtpServer::holding() const {
    return QFile::exists(QDir(folder()).filePath(QStringLiteral("held")));
}

void TestSmtpServer::clearControls() const {
    for (const char* control : {"refuse-after", "drop-after", "hold-after", "held"})
        QFile::remove(QDir(folder()).filePath(QString::fromLatin1(control)));
}

QJsonObject TestSmtpServer::read(const QString& messageFile, const QString& attachmentOut) {
    QProcess python;
    QStringList arguments{QStringLiteral(CNM_READ_MAIL_SCRIPT), messageFile};
    if (!attachmentOut.isEmpty())
        arguments.append(attachmentOut);
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "read_mail.py failed on " << messageFile.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace cnm::test
