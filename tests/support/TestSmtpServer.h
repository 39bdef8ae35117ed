#pragma once

#include "server/mail/MailSettings.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

namespace cnm::test {

// The test SMTP server that scripts/test starts (CNM_TEST_SMTP and its companions), seen by one
// test: a sender address of its own, whose folder of the server's mailbox holds only this
// test's messages, and the controls of that folder.
class TestSmtpServer {
public:
    TestSmtpServer();

    bool available() const { return !host_.isEmpty(); }
    // The company's mail server and the sending account, as the mailing gets them.
    server::MailServer server() const;
    server::MailAccount account() const;
    QString host() const { return host_; }
    int port() const { return port_; }
    // The sending account as a server program takes it from its settings (CNMRUVEL_MAIL_*).
    QList<QPair<const char*, QString>> accountSettings() const;
    // The statement that makes this server the company's mail server (GN_EMPRE), STARTTLS.
    QString companyMailServerSql(int company) const;

    // The stored messages of this test's sender, oldest first.
    QStringList messages() const;
    // Messages after the n-th are refused; the connection is cut after the n-th.
    void refuseAfter(int count) const;
    void dropAfter(int count) const;
    // After the n-th message the server stops answering; true once a sender waits on it.
    void holdAfter(int count) const;
    bool holding() const;
    // Every control removed: a held sender goes on.
    void clearControls() const;

    // A stored message read by Python's email module; the first attachment's bytes go to
    // `attachmentOut` when given.
    static QJsonObject read(const QString& messageFile, const QString& attachmentOut = {});

private:
    QString folder() const;
    void writeControl(const char* name, int count) const;

    QString host_;
    int port_ = 0;
    QString sender_;
};

// Skips the test when no test SMTP server runs.
#define CNM_REQUIRE_SMTP(smtp)                                                                     \
    if (!(smtp).available())                                                                       \
    GTEST_SKIP() << "no test SMTP server (CNM_TEST_SMTP) is set; scripts/test starts one"

} // namespace cnm::test
