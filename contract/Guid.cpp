/*
 * Converts a GUID between its 38-character braced text and its numeric fields. Parsing accepts
 * either letter case and writing yields upper case, so a text read in lower case comes back in
 * upper case.
 */
#include "contract/Guid.h"

#include "platform/Exceptions.h"

namespace cnm {
namespace {

bool parseHex(QStringView text, int from, int digits, quint64& value) {
    bool ok = false;
    value = text.mid(from, digits).toULongLong(&ok, 16);
    // toULongLong accepts a sign or "0x"; a GUID has hexadecimal digits only.
    for (QChar c : text.mid(from, digits))
        ok = ok && ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'));
    return ok;
}

} // namespace

Guid Guid::fromString(const QString& text) {
    auto invalid = [&text] {
        return EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    };
    // The length is tested first, so that the fixed indexes up to 37 stay inside the text; the
    // digits are left to parseHex.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
        throw invalid();
    Guid guid;
    quint64 value = 0;
    if (!parseHex(text, 1, 8, value))
        throw invalid();
    guid.data1 = static_cast<quint32>(value);
    if (!parseHex(text, 10, 4, value))
        throw invalid();
    guid.data2 = static_cast<quint16>(value);
    if (!parseHex(text, 15, 4, value))
        throw invalid();
    guid.data3 = static_cast<quint16>(value);
    // The first two bytes form the fourth group, at 20 to 23; the dash at 24 is skipped and the
    // last six bytes start at 25.
    const int byteStarts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!parseHex(text, byteStarts[i], 2, value))
            throw invalid();
        guid.data4[i] = static_cast<quint8>(value);
    }
    return guid;
}

QString Guid::toString() const {
    // Padding restores the leading zeros that number() drops: 0x1F with four digits gives "001F".
    auto hex = [](quint64 value, int digits) {
        return QString::number(value, 16).rightJustified(digits, u'0').toUpper();
    };
    QString tail;
    for (int i = 2; i < 8; ++i)
        tail += hex(data4[i], 2);
    return u'{' + hex(data1, 8) + u'-' + hex(data2, 4) + u'-' + hex(data3, 4) + u'-' +
           hex(data4[0], 2) + hex(data4[1], 2) + u'-' + tail + u'}';
}

} // namespace cnm
