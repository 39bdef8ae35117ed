#pragma once

#include "server/mail/MailSettings.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace cnm::server {

// One message with one PDF attachment.
struct MailMessage {
    QString toAddress;
    QString toName;
    QString subject;
    QString body;
    QString attachmentName;
    QByteArray attachment; // application/pdf
};

// Why a message was not sent. Login and Security failures hold for every message of the
// connection; Connection may pass; Recipient and Message concern that message alone.
enum class MailFailure { None, Recipient, Message, Login, Security, Connection };

struct MailOutcome {
    MailFailure failure = MailFailure::None;
    QString reason;       // Spanish, fit for a log line; empty when sent
    QByteArray messageId; // of the message as sent

    bool sent() const { return failure == MailFailure::None; }
};

// Sends messages as one account to one mail server over one connection, which it keeps open
// between messages and opens again when it was lost. Not thread-safe: one per mailing.
class SmtpMailer {
public:
    SmtpMailer(MailServer server, MailAccount account);
    ~SmtpMailer();
    SmtpMailer(const SmtpMailer&) = delete;
    SmtpMailer& operator=(const SmtpMailer&) = delete;

    // Accepted by the mail server, or why not. Never raises for the mail server's answers.
    MailOutcome send(const MailMessage& message);
    // Connections opened so far: one for many messages unless one was lost.
    int connectionsOpened() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace cnm::server
