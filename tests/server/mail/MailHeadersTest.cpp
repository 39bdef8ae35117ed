#include "server/mail/MailHeaders.h"

#include "server/mail/MailSettings.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace cnm::server {
namespace {

TEST(MailHeadersTest, AddressesThatCouldEndAHeaderOrACommandAreRefused) {
    for (const char* good : {"ana.perez@correo.example", "nomina+ptu@empresa.example.com"})
        EXPECT_TRUE(isPlainMailAddress(QString::fromLatin1(good))) << good;
    for (const char* bad :
         {"", "sin-arroba.example", "a@b@c.example", "ana@localhost", "@correo.example",
          "ana@correo.example\r\nRCPT TO:<otro@x.example>", "ana@correo.example>",
          "<ana@correo.example>", "ana perez@correo.example", "\"ana\"@correo.example",
          "ana@correo.example,otro@correo.example", "ana@.example", "ana@correo.example.",
          "josé@correo.example"})
        EXPECT_FALSE(isPlainMailAddress(QString::fromUtf8(bad))) << bad;
}

TEST(MailHeadersTest, HeaderTextsStaySevenBitAndOnOneLogicalLine) {
    EXPECT_EQ(encodedHeaderText(QStringLiteral("Liquidacion PTU 2025")), "Liquidacion PTU 2025");
    const QString long_ = QStringLiteral("Liquidación de participación en las utilidades 2025 — "
                                         "Compañía Manufacturera del Pacífico, S.A. de C.V.");
    const QByteArray encoded = encodedHeaderText(long_);
    for (const QByteArray& line : encoded.split('\n')) {
        EXPECT_LE(line.size(), 78) << line.toStdString();
        for (char c : line)
            EXPECT_TRUE(c == '\r' || (c >= 0x20 && c < 0x7F)) << line.toStdString();
    }
    // Each word is whole UTF-8: decoding word by word gives the text back.
    QByteArray decoded;
    for (QByteArray word : encoded.split(' ')) {
        word = word.trimmed();
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes) << "a character was split";
        decoded += bytes;
    }
    EXPECT_EQ(QString::fromUtf8(decoded), long_);
}

TEST(MailHeadersTest, NamesAreQuotedOrEncodedAndNeverBreakTheHeader) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "ana@correo.example"},
        {"Ana Perez", "\"Ana Perez\" <ana@correo.example>"},
        {"Perez, \"Ana\"", "\"Perez, \\\"Ana\\\"\" <ana@correo.example>"},
        {"Ana\r\nBcc: otro@x.example", "\"Ana Bcc: otro@x.example\" <ana@correo.example>"},
        {"Ana Pérez", "=?UTF-8?B?QW5hIFDDqXJleg==?= <ana@correo.example>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailboxHeader(QString::fromUtf8(c.name), QStringLiteral("ana@correo.example")),
                  QByteArray(c.expected))
            << c.name;
}

TEST(MailHeadersTest, AttachmentNamesKeepTheirAccentsBesideAnAsciiName) {
    EXPECT_EQ(asciiFileName(QStringLiteral("PTU_2025_Muñoz Ibáñez, José.pdf")),
              QStringLiteral("PTU_2025_Munoz_Ibanez__Jose.pdf"));
    EXPECT_EQ(asciiFileName(QStringLiteral("../../etc/passwd")),
              QStringLiteral(".._.._etc_passwd"));
    EXPECT_EQ(attachmentDisposition(QStringLiteral("PTU_2025_Lopez.pdf")),
              "Content-Disposition: attachment; filename=\"PTU_2025_Lopez.pdf\"");
    EXPECT_EQ(attachmentDisposition(QStringLiteral("PTU_2025_López.pdf")),
              "Content-Disposition: attachment; filename*=UTF-8''PTU_2025_L%C3%B3pez.pdf; "
              "filename=\"PTU_2025_Lopez.pdf\"");
}

TEST(MailHeadersTest, DatesAreInTheFormOfMailWithTheirOffset) {
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 7, 2), QTimeZone(-6 * 3600));
    EXPECT_EQ(mailDate(when), "Thu, 05 Mar 2026 09:07:02 -0600");
    const QByteArray id = newMessageId(QStringLiteral("nomina@empresa.example"));
    EXPECT_TRUE(id.startsWith('<') && id.endsWith("@empresa.example>")) << id.toStdString();
    EXPECT_NE(id, newMessageId(QStringLiteral("nomina@empresa.example")));
}

TEST(MailHeadersTest, CompanySettingsMapToAServerOrToAReason) {
    auto server = [](const char* host, QVariant port, const char* ssl, QVariant level) {
        return companyMailServer(QString::fromLatin1(host), port, QString::fromLatin1(ssl), level);
    };
    const CompanyMailServer startTls = server(" smtp.empresa.example ", {}, "N", {});
    ASSERT_TRUE(startTls.server);
    EXPECT_EQ(startTls.server->url(), QStringLiteral("smtp://smtp.empresa.example:587"));
    EXPECT_FALSE(startTls.server->tls13Only);
    const CompanyMailServer implicit = server("smtp.empresa.example", 0, "S", 3);
    ASSERT_TRUE(implicit.server);
    EXPECT_EQ(implicit.server->url(), QStringLiteral("smtps://smtp.empresa.example:465"));
    EXPECT_TRUE(implicit.server->tls13Only);
    EXPECT_EQ(server("::1", 2525, "N", 1).server->url(), QStringLiteral("smtp://[::1]:2525"));
    for (const auto& refused :
         {server("", 25, "N", {}), server("   ", 25, "N", {}),
          server("evil.example/x?", 25, "N", {}), server("user@evil.example", 25, "N", {}),
          server("smtp.empresa.example", 70000, "N", {}),
          server("smtp.empresa.example", -1, "N", {})}) {
        EXPECT_FALSE(refused.server);
        EXPECT_FALSE(refused.problem.isEmpty());
    }
}

} // namespace
} // namespace cnm::server
