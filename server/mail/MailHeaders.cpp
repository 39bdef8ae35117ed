#include "server/mail/MailHeaders.h"

#include <QLocale>
#include <QUuid>
#include <cstdlib>

namespace cnm::server {
namespace {

bool isPrintableAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// An encoded word holds at most 75 characters: 45 bytes of UTF-8 fit its base64.
constexpr qsizetype encodedWordBytes = 45;

// Cuts UTF-8 into runs of at most `limit` bytes without splitting a character.
QList<QByteArray> utf8Chunks(const QByteArray& utf8, qsizetype limit) {
    QList<QByteArray> chunks;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + limit, utf8.size());
        while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end; // a continuation byte: the character starts before
        chunks.append(utf8.mid(start, end - start));
        start = end;
    }
    return chunks;
}

QByteArray quoted(const QString& ascii) {
    QByteArray result = "\"";
    for (QChar c : ascii) {
        if (c == u'"' || c == u'\\')
            result += '\\';
        result += char(c.unicode());
    }
    return result + '"';
}

} // namespace

QByteArray encodedHeaderText(const QString& text) {
    if (isPrintableAscii(text))
        return text.toLatin1();
    QByteArrayList words;
    for (const QByteArray& chunk : utf8Chunks(text.toUtf8(), encodedWordBytes))
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return words.join("\r\n ");
}

QByteArray mailboxHeader(const QString& name, const QString& address) {
    const QString trimmed = name.simplified();
    if (trimmed.isEmpty())
        return address.toLatin1();
    const QByteArray phrase =
        isPrintableAscii(trimmed) ? quoted(trimmed) : encodedHeaderText(trimmed);
    return phrase + " <" + address.toLatin1() + '>';
}

bool isPlainMailAddress(const QString& address) {
    static const QString forbidden = QStringLiteral(" \"'<>()[],;:\\");
    if (address.size() > 254 || address.count(u'@') != 1 || !isPrintableAscii(address))
        return false;
    for (QChar c : address)
        if (forbidden.contains(c))
            return false;
    const qsizetype at = address.indexOf(u'@');
    const QString domain = address.mid(at + 1);
    return at > 0 && domain.contains(u'.') && !domain.startsWith(u'.') && !domain.endsWith(u'.');
}

QString asciiFileName(const QString& name) {
    QString result;
    for (QChar c : name.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue; // the accent of a decomposed letter
        const bool safe = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-' || c == u'.');
        result += safe ? c : u'_';
    }
    return result;
}

QByteArray attachmentDisposition(const QString& fileName) {
    const QByteArray ascii = '"' + asciiFileName(fileName).toLatin1() + '"';
    if (asciiFileName(fileName) == fileName)
        return "Content-Disposition: attachment; filename=" + ascii;
    // The encoded name first: readers that know both take the first they meet.
    return "Content-Disposition: attachment; filename*=UTF-8''" +
           fileName.toUtf8().toPercentEncoding() + "; filename=" + ascii;
}

QByteArray newMessageId(const QString& senderAddress) {
    const QString domain = senderAddress.section(u'@', 1);
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
           (domain.isEmpty() ? QByteArray("localhost") : domain.toLatin1()) + '>';
}

QByteArray mailDate(const QDateTime& when) {
    const int offset = when.offsetFromUtc() / 60;
    const int hours = std::abs(offset) / 60, minutes = std::abs(offset) % 60;
    // Day and month names are English in every locale.
    return QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(hours).rightJustified(2, '0') +
           QByteArray::number(minutes).rightJustified(2, '0');
}

} // namespace cnm::server
