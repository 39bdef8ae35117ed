#include "contract/SoapAnyType.h"

#include "contract/BreltContract.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace cnm::soap {
namespace {

// The XML Schema type of each variant type; strings of every code travel as xsd:string.
QString schemaTypeOf(const Variant& value) {
    if (value.isString())
        return QStringLiteral("string");
    switch (value.type()) {
    case varSmallint:
        return QStringLiteral("short");
    case varInteger:
        return QStringLiteral("int");
    case varInt64:
        return QStringLiteral("long");
    case varShortInt:
        return QStringLiteral("byte");
    case varByte:
        return QStringLiteral("unsignedByte");
    case varWord:
        return QStringLiteral("unsignedShort");
    case varLongWord:
        return QStringLiteral("unsignedInt");
    case varUInt64:
        return QStringLiteral("unsignedLong");
    case varSingle:
        return QStringLiteral("float");
    case varDouble:
        return QStringLiteral("double");
    case varCurrency:
        return QStringLiteral("decimal");
    case varBoolean:
        return QStringLiteral("boolean");
    case varDate:
        return QStringLiteral("dateTime");
    case varArray | varByte:
        return QStringLiteral("base64Binary");
    default:
        throw Exception(QStringLiteral("A value of type %1 cannot travel as a SOAP item")
                            .arg(Variant::typeName(value.type())));
    }
}

QString floatText(double value, int precision) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(value, 'g', precision);
}

QString currencyText(Currency value) {
    const qint64 whole = value.scaled / 10000;
    const qint64 fraction = std::abs(value.scaled % 10000);
    const QString sign = value.scaled < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + u'.' + QString::number(fraction).rightJustified(4, u'0');
}

QString schemaText(const Variant& value) {
    switch (value.type()) {
    case varBoolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case varSingle:
        return floatText(value.toDouble(), 9);
    case varDouble:
        return floatText(value.toDouble(), 17);
    case varCurrency:
        return currencyText(value.toCurrency());
    case varDate: {
        const DateTime moment = value.toDateTime();
        return moment.date().toString(Qt::ISODate) + u'T' +
               moment.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    case varArray | varByte:
        return QString::fromLatin1(value.toBytes().toBase64());
    default: // integers and strings
        return value.toString();
    }
}

void writeItem(QXmlStreamWriter& xml, const Variant& value, QStringView itemNamespace) {
    xml.writeStartElement(itemNamespace.toString(), brelt::ArrayItem.toString());
    const QString xsi = SchemaInstanceNamespace.toString();
    if (value.isNull()) {
        xml.writeAttribute(xsi, QStringLiteral("nil"), QStringLiteral("true"));
    } else if (value.isArray() && !value.isByteArray()) {
        // The nested array names its type in the items' namespace, declared here.
        xml.writeNamespace(itemNamespace.toString(), QStringLiteral("arr"));
        xml.writeAttribute(xsi, QStringLiteral("type"),
                           QStringLiteral("arr:") + brelt::ArrayType.toString());
        writeAnyTypeItems(xml, value, itemNamespace);
    } else if (!value.isEmpty()) {
        xml.writeAttribute(xsi, QStringLiteral("type"),
                           QStringLiteral("xsd:") + schemaTypeOf(value));
        xml.writeCharacters(schemaText(value));
    }
    xml.writeEndElement();
}

[[noreturn]] void badItem(const SoapElement& item) {
    throw Exception(QStringLiteral("The SOAP item of type %1 holds no valid value: \"%2\"")
                        .arg(item.typeName, item.text.left(40)));
}

template <typename Number> Number checked(const SoapElement& item, Number value, bool valid) {
    if (!valid)
        badItem(item);
    return value;
}

qint64 integerIn(const SoapElement& item, qint64 minimum, qint64 maximum) {
    bool valid = false;
    const qint64 value = item.text.trimmed().toLongLong(&valid);
    return checked(item, value, valid && value >= minimum && value <= maximum);
}

double floatOf(const SoapElement& item) {
    const QString text = item.text.trimmed();
    if (text == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == u"INF")
        return std::numeric_limits<double>::infinity();
    if (text == u"-INF")
        return -std::numeric_limits<double>::infinity();
    bool valid = false;
    const double value = QLocale::c().toDouble(text, &valid);
    return checked(item, value, valid);
}

DateTime dateTimeOf(const SoapElement& item) {
    QDateTime value = QDateTime::fromString(item.text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        badItem(item);
    if (value.timeSpec() != Qt::LocalTime)
        value = value.toLocalTime();
    return DateTime::fromDateTime(value.date(), value.time());
}

Variant readItem(const SoapElement& item, QStringView itemNamespace) {
    if (item.nil)
        return Variant::null();
    if (item.typeName.isEmpty())
        return item.text.isEmpty() ? Variant() : Variant(item.text);
    if (item.typeNamespace == itemNamespace && item.typeName == brelt::ArrayType)
        return readAnyTypeItems(item, itemNamespace);
    if (item.typeNamespace != SchemaNamespace)
        throw Exception(QStringLiteral("The SOAP item has an unknown type %1").arg(item.typeName));
    const QString& type = item.typeName;
    if (type == u"string")
        return Variant(item.text);
    if (type == u"short")
        return Variant::fromSmallint(qint16(integerIn(item, INT16_MIN, INT16_MAX)));
    if (type == u"int")
        return Variant(int(integerIn(item, INT32_MIN, INT32_MAX)));
    if (type == u"long")
        return Variant(integerIn(item, INT64_MIN, INT64_MAX));
    if (type == u"byte")
        return Variant::fromShortInt(qint8(integerIn(item, INT8_MIN, INT8_MAX)));
    if (type == u"unsignedByte")
        return Variant::fromByte(quint8(integerIn(item, 0, UINT8_MAX)));
    if (type == u"unsignedShort")
        return Variant::fromWord(quint16(integerIn(item, 0, UINT16_MAX)));
    if (type == u"unsignedInt")
        return Variant::fromLongWord(quint32(integerIn(item, 0, UINT32_MAX)));
    if (type == u"unsignedLong") {
        bool valid = false;
        const quint64 value = item.text.trimmed().toULongLong(&valid);
        return Variant::fromUInt64(checked(item, value, valid));
    }
    if (type == u"float")
        return Variant::fromSingle(float(floatOf(item)));
    if (type == u"double")
        return Variant(floatOf(item));
    if (type == u"decimal")
        return Variant(Currency::fromDouble(floatOf(item)));
    if (type == u"boolean") {
        const QString text = item.text.trimmed();
        if (text == u"true" || text == u"1")
            return Variant(true);
        if (text == u"false" || text == u"0")
            return Variant(false);
        badItem(item);
    }
    if (type == u"dateTime")
        return Variant(dateTimeOf(item));
    if (type == u"base64Binary") {
        auto decoded = QByteArray::fromBase64Encoding(item.text.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            badItem(item);
        return Variant(*decoded);
    }
    throw Exception(QStringLiteral("The SOAP item has an unknown type xsd:%1").arg(type));
}

} // namespace

void writeAnyTypeItems(QXmlStreamWriter& xml, const Variant& array, QStringView itemNamespace) {
    if (!array.isArray() || array.isByteArray()) {
        writeItem(xml, array, itemNamespace);
        return;
    }
    for (const Variant& element : array.elements())
        writeItem(xml, element, itemNamespace);
}

Variant readAnyTypeItems(const SoapElement& element, QStringView itemNamespace) {
    QList<Variant> items;
    for (const SoapElement& child : element.children)
        if (child.is(itemNamespace, brelt::ArrayItem))
            items.append(readItem(child, itemNamespace));
    return Variant(items);
}

} // namespace cnm::soap
