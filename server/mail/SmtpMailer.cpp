#include "server/mail/SmtpMailer.h"

#include "platform/Exceptions.h"
#include "server/mail/MailHeaders.h"

#include <QDateTime>
#include <curl/curl.h>
#include <mutex>

namespace cnm::server {
namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Exception(QStringLiteral("No se pudo preparar el envío de correo (libcurl)"));
    });
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

void append(Slist& list, const QByteArray& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

// Which command of the exchange the server refused, from libcurl's error text.
bool refusedAt(const char* errorText, const char* command) {
    return qstrncmp(errorText, command, qstrlen(command)) == 0;
}

MailOutcome failed(MailFailure failure, QString reason) {
    MailOutcome outcome;
    outcome.failure = failure;
    outcome.reason = std::move(reason);
    return outcome;
}

MailOutcome outcomeOf(CURLcode code, long reply, const char* errorText, const MailServer& server,
                      const QString& recipient) {
    const QString where = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    const QString replyText = reply > 0 ? QStringLiteral(" (%1)").arg(reply) : QString();
    switch (code) {
    case CURLE_OK:
        return {};
    case CURLE_LOGIN_DENIED:
        return failed(
            MailFailure::Login,
            QStringLiteral("el servidor de correo rechazó el inicio de sesión de la cuenta de "
                           "envío%1")
                .arg(replyText));
    case CURLE_PEER_FAILED_VERIFICATION:
        return failed(
            MailFailure::Security,
            QStringLiteral("el certificado del servidor de correo %1 no es válido").arg(where));
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
        return failed(
            MailFailure::Security,
            QStringLiteral("no se pudo establecer una conexión segura (TLS 1.2 o posterior) "
                           "con el servidor de correo %1")
                .arg(where));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return failed(
            MailFailure::Connection,
            QStringLiteral("no se pudo conectar con el servidor de correo %1").arg(where));
    case CURLE_OPERATION_TIMEDOUT:
        return failed(MailFailure::Connection,
                      QStringLiteral("el servidor de correo %1 no respondió a tiempo").arg(where));
    default:
        break;
    }
    if (reply >= 400 && refusedAt(errorText, "RCPT"))
        return failed(MailFailure::Recipient,
                      QStringLiteral("el servidor de correo rechazó el destinatario %1%2")
                          .arg(recipient, replyText));
    if (reply >= 400 && refusedAt(errorText, "MAIL"))
        return failed(MailFailure::Login,
                      QStringLiteral("el servidor de correo rechazó el remitente de la cuenta de "
                                     "envío%1")
                          .arg(replyText));
    if (reply >= 400)
        return failed(
            MailFailure::Message,
            QStringLiteral("el servidor de correo no aceptó el mensaje%1").arg(replyText));
    return failed(MailFailure::Connection,
                  QStringLiteral("se perdió la conexión con el servidor de correo %1").arg(where));
}

} // namespace

struct SmtpMailer::Impl {
    MailServer server;
    MailAccount account;
    CURL* handle = nullptr;
    int connectionsOpened = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    void setOption(CURLoption option, auto value) {
        if (curl_easy_setopt(handle, option, value) != CURLE_OK)
            throw Exception(QStringLiteral("No se pudo preparar el envío de correo (opción %1)")
                                .arg(int(option)));
    }

    // What holds for every message: the server, its security and the account.
    void setUpConnection() {
        setOption(CURLOPT_URL, server.url().toUtf8().constData());
        setOption(CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        setOption(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        setOption(CURLOPT_SSLVERSION,
                  long(server.tls13Only ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2));
        setOption(CURLOPT_SSL_VERIFYPEER, 1L);
        setOption(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!account.caFile.isEmpty())
            setOption(CURLOPT_CAINFO, account.caFile.toLocal8Bit().constData());
        if (!account.user.isEmpty()) {
            setOption(CURLOPT_USERNAME, account.user.toUtf8().constData());
            setOption(CURLOPT_PASSWORD, account.password.toUtf8().constData());
        }
        setOption(CURLOPT_MAIL_FROM, ('<' + account.address.toLatin1() + '>').constData());
        setOption(CURLOPT_CONNECTTIMEOUT_MS, long(account.connectTimeout.count()));
        setOption(CURLOPT_TIMEOUT_MS, long(account.messageTimeout.count()));
        setOption(CURLOPT_NOSIGNAL, 1L); // runs on worker threads
        setOption(CURLOPT_ERRORBUFFER, errorText);
    }

    Mime mimeBody(const MailMessage& message) {
        Mime mime(curl_mime_init(handle));
        if (!mime)
            throw std::bad_alloc();
        curl_mimepart* text = curl_mime_addpart(mime.get());
        // Lines of mail end in CRLF; quoted-printable keeps them as line breaks.
        QString lines = message.body;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(u'\n', QStringLiteral("\r\n"));
        const QByteArray body = lines.toUtf8();
        curl_mime_data(text, body.constData(), size_t(body.size()));
        curl_mime_type(text, "text/plain; charset=UTF-8");
        curl_mime_encoder(text, "quoted-printable");

        curl_mimepart* pdf = curl_mime_addpart(mime.get());
        curl_mime_data(pdf, message.attachment.constData(), size_t(message.attachment.size()));
        curl_mime_type(pdf, "application/pdf");
        curl_mime_encoder(pdf, "base64");
        Slist disposition;
        append(disposition, attachmentDisposition(message.attachmentName));
        curl_mime_headers(pdf, disposition.release(), 1);
        return mime;
    }

    Slist headers(const MailMessage& message, const QByteArray& messageId) {
        Slist list;
        append(list, "From: " + mailboxHeader(account.displayName, account.address));
        append(list, "To: " + mailboxHeader(message.toName, message.toAddress));
        append(list, "Subject: " + encodedHeaderText(message.subject));
        append(list, "Date: " + mailDate(QDateTime::currentDateTime()));
        append(list, "Message-ID: " + messageId);
        return list;
    }
};

SmtpMailer::SmtpMailer(MailServer server, MailAccount account) : impl_(std::make_unique<Impl>()) {
    initialiseCurlOnce();
    impl_->server = std::move(server);
    impl_->account = std::move(account);
    impl_->handle = curl_easy_init();
    if (!impl_->handle)
        throw Exception(QStringLiteral("No se pudo preparar el envío de correo (libcurl)"));
    impl_->setUpConnection();
}

SmtpMailer::~SmtpMailer() {
    curl_easy_cleanup(impl_->handle); // says QUIT on the open connection
}

MailOutcome SmtpMailer::send(const MailMessage& message) {
    if (!isPlainMailAddress(message.toAddress))
        return failed(MailFailure::Recipient,
                      QStringLiteral("la dirección de correo \"%1\" no es válida")
                          .arg(message.toAddress.simplified()));
    const QByteArray recipient = '<' + message.toAddress.toLatin1() + '>';
    Slist recipients;
    append(recipients, recipient);
    const QByteArray messageId = newMessageId(impl_->account.address);
    const Slist headers = impl_->headers(message, messageId);
    const Mime mime = impl_->mimeBody(message);
    impl_->setOption(CURLOPT_MAIL_RCPT, recipients.get());
    impl_->setOption(CURLOPT_HTTPHEADER, headers.get());
    impl_->setOption(CURLOPT_MIMEPOST, mime.get());
    impl_->errorText[0] = '\0';
    const CURLcode code = curl_easy_perform(impl_->handle);
    long reply = 0;
    curl_easy_getinfo(impl_->handle, CURLINFO_RESPONSE_CODE, &reply);
    long opened = 0;
    curl_easy_getinfo(impl_->handle, CURLINFO_NUM_CONNECTS, &opened);
    impl_->connectionsOpened += int(opened);
    // The lists and the body go with this message: the handle must not point at them after.
    impl_->setOption(CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
    impl_->setOption(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    impl_->setOption(CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
    MailOutcome outcome =
        outcomeOf(code, reply, impl_->errorText, impl_->server, message.toAddress);
    outcome.messageId = messageId;
    return outcome;
}

int SmtpMailer::connectionsOpened() const {
    return impl_->connectionsOpened;
}

} // namespace cnm::server
