#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace cnm::server {

// Header texts of a message, 7-bit clean whatever the names hold.

// A header's free text: as it is when printable ASCII, else RFC 2047 encoded words (UTF-8,
// base64), folded between words.
QByteArray encodedHeaderText(const QString& text);

// "Name <address>" for From and To: the name quoted when ASCII, encoded words otherwise; the
// address alone when there is no name. The address must have passed isPlainMailAddress.
QByteArray mailboxHeader(const QString& name, const QString& address);

// An address fit for a header and an SMTP command: one "@", printable ASCII, none of the
// characters that would end or split either (blanks, quotes, angle brackets, commas, ...).
bool isPlainMailAddress(const QString& address);

// A file name of letters, digits, "_", "-" and "." only: accents dropped, the rest "_".
QString asciiFileName(const QString& name);

// Content-Disposition of an attachment: the ASCII name, preceded by the name itself as
// RFC 2231 "filename*" when it differs.
QByteArray attachmentDisposition(const QString& fileName);

// A Message-ID unique to this message, under the sender's domain.
QByteArray newMessageId(const QString& senderAddress);

// The Date header's value (RFC 5322), of the local time with its offset.
QByteArray mailDate(const QDateTime& when);

} // namespace cnm::server
