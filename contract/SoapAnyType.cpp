/*
 * Turns variant arrays into typed XML items and back, one item per element, recursing for nested
 * arrays. On the way out the variant type table supplies the xsi:type name and the kind that
 * decides the text form; on the way in the type name selects the parser, and a text the parser
 * rejects ends in badItem. Null, unassigned and typed values stay distinct in both directions.
 * Type prefixes are already resolved to namespaces when items are read, so a sender may use other
 * prefixes than the ones written here.
 */
#include "contract/SoapAnyType.h"

#include "contract/BreltContract.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace cnm::soap {
namespace {

// Every string code travels as xsd:string.
QString schemaTypeOf(const Variant& value) {
    // A type that the table lacks, or lists without a schema name, raises here, before the text of
    // the item is produced.
    const VariantTypeTraits* traits = findVariantType(value.type());
    if (!traits || !traits->schemaType)
        throw Exception(QStringLiteral("A value of type %1 cannot travel as a SOAP item")
                            .arg(Variant::typeName(value.type())));
    return QString::fromLatin1(traits->schemaType);
}

// XML Schema spells the special values NaN, INF and -INF, which is not how number() writes them,
// so they are handled first.
QString floatText(double value, int precision) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(value, 'g', precision);
}

// Works on the integer scaled by 10000, so no digit is lost to floating point. Division truncates
// towards zero: -12345 gives -1 and 2345, written "-1.2345".
QString currencyText(Currency value) {
    const qint64 whole = value.scaled / 10000;
    const qint64 fraction = std::abs(value.scaled % 10000);
    // A whole part of 0 carries no sign, so the minus is added separately: -500 becomes "-0.0500".
    const QString sign = value.scaled < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + u'.' + QString::number(fraction).rightJustified(4, u'0');
}

// The item's text; reals with as many digits as read back to the same float or double.
QString schemaText(const Variant& value) {
    // writeItem calls schemaTypeOf on the same value first, and that raises for a type without a
    // table entry, so the lookup succeeds here. Keep that order.
    const VariantTypeTraits& traits = *findVariantType(value.type());
    switch (traits.kind) {
    case VariantKind::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case VariantKind::Real:
        return floatText(value.toDouble(), traits.singlePrecision
                                               ? std::numeric_limits<float>::max_digits10
                                               : std::numeric_limits<double>::max_digits10);
    case VariantKind::Currency:
        return currencyText(value.toCurrency());
    case VariantKind::Date: {
        const DateTime moment = value.toDateTime();
        return moment.date().toString(Qt::ISODate) + u'T' +
               moment.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    case VariantKind::Bytes:
        return QString::fromLatin1(value.toBytes().toBase64());
    default: // integers and strings
        return value.toString();
    }
}

// Attributes and namespace declarations can only be written while the start tag is open, so each
// branch writes them before text or nested items. An unassigned value matches no branch and leaves
// a bare element. A byte array is one base64 value, not a nested array.
void writeItem(QXmlStreamWriter& xml, const Variant& value, QStringView itemNamespace) {
    xml.writeStartElement(itemNamespace.toString(), brelt::ArrayItem.toString());
    const QString xsi = SchemaInstanceNamespace.toString();
    if (value.isNull()) {
        xml.writeAttribute(xsi, QStringLiteral("nil"), QStringLiteral("true"));
    } else if (value.isArray() && !value.isByteArray()) {
        // The nested array names its type in the items' namespace, declared here.
        xml.writeNamespace(itemNamespace.toString(), QStringLiteral("arr"));
        // The prefix stands inside an attribute value, where the writer substitutes nothing, so it
        // must be literally the one declared just above.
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

// Quotes at most 40 characters of the text, which keeps a long value from swelling the message.
[[noreturn]] void badItem(const SoapElement& item) {
    throw Exception(QStringLiteral("The SOAP item of type %1 holds no valid value: \"%2\"")
                        .arg(item.typeName, item.text.left(40)));
}

template <typename Number> Number checked(const SoapElement& item, Number value, bool valid) {
    if (!valid)
        badItem(item);
    return value;
}

// Types that are not signed integers take a 64-bit unsigned parse. The others are parsed as signed
// 64-bit and then held to the limits of their own type, so 300 for a type that ends at 127 raises
// instead of wrapping.
Variant integerOf(const SoapElement& item, const VariantTypeTraits& traits) {
    bool valid = false;
    if (!traits.isSignedInteger()) {
        const quint64 value = item.text.trimmed().toULongLong(&valid);
        return Variant::fromUInt64(checked(item, value, valid));
    }
    const qint64 value = item.text.trimmed().toLongLong(&valid);
    return Variant::fromInteger(traits.code,
                                checked(item, value,
                                        valid && value >= traits.range.low &&
                                            value <= static_cast<qint64>(traits.range.high)));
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
    // The C locale keeps the point as decimal separator, whatever the locale of the process.
    const double value = QLocale::c().toDouble(text, &valid);
    return checked(item, value, valid);
}

DateTime dateTimeOf(const SoapElement& item) {
    QDateTime value = QDateTime::fromString(item.text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        badItem(item);
    // A text with "Z" or an offset is shifted to local time: two hours ahead of UTC, 10:00:00Z
    // becomes 12:00:00. A text without an offset is already taken as local.
    if (value.timeSpec() != Qt::LocalTime)
        value = value.toLocalTime();
    return DateTime::fromDateTime(value.date(), value.time());
}

Variant readItem(const SoapElement& item, QStringView itemNamespace) {
    // Tested before the type, so a nil item reads as null even when it also names a type.
    if (item.nil)
        return Variant::null();
    // An untyped item without text is the unassigned value; with text it is read as a string.
    if (item.typeName.isEmpty())
        return item.text.isEmpty() ? Variant() : Variant(item.text);
    if (item.typeNamespace == itemNamespace && item.typeName == brelt::ArrayType)
        return readAnyTypeItems(item, itemNamespace);
    if (item.typeNamespace != SchemaNamespace)
        throw Exception(QStringLiteral("The SOAP item has an unknown type %1").arg(item.typeName));
    const VariantTypeTraits* traits = findSchemaType(item.typeName);
    // A name that is not in the table maps to None and so reaches the default branch, which
    // raises.
    switch (traits ? traits->kind : VariantKind::None) {
    case VariantKind::Text:
        return Variant(item.text);
    case VariantKind::Integer:
        return integerOf(item, *traits);
    case VariantKind::Real: {
        const double value = floatOf(item);
        return traits->singlePrecision ? Variant::fromSingle(float(value)) : Variant(value);
    }
    case VariantKind::Currency:
        return Variant(Currency::fromDouble(floatOf(item)));
    case VariantKind::Boolean: {
        const QString text = item.text.trimmed();
        // XML Schema allows both the words and the digits for a boolean; other texts, including
        // "True", raise.
        if (text == u"true" || text == u"1")
            return Variant(true);
        if (text == u"false" || text == u"0")
            return Variant(false);
        badItem(item);
    }
    case VariantKind::Date:
        return Variant(dateTimeOf(item));
    case VariantKind::Bytes: {
        // Decoding is strict: a character outside the base64 alphabet makes it fail rather than
        // being skipped, so damaged data raises.
        auto decoded = QByteArray::fromBase64Encoding(item.text.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            badItem(item);
        return Variant(*decoded);
    }
    default:
        throw Exception(
            QStringLiteral("The SOAP item has an unknown type xsd:%1").arg(item.typeName));
    }
}

} // namespace

void writeAnyTypeItems(QXmlStreamWriter& xml, const Variant& array, QStringView itemNamespace) {
    // A byte array counts as a single value here, giving one item rather than one per byte.
    if (!array.isArray() || array.isByteArray()) {
        writeItem(xml, array, itemNamespace);
        return;
    }
    for (const Variant& element : array.elements())
        writeItem(xml, element, itemNamespace);
}

Variant readAnyTypeItems(const SoapElement& element, QStringView itemNamespace) {
    QList<Variant> items;
    // Children with another name or namespace are passed over without an error; when none match,
    // the result is built from an empty list.
    for (const SoapElement& child : element.children)
        if (child.is(itemNamespace, brelt::ArrayItem))
            items.append(readItem(child, itemNamespace));
    return Variant(items);
}

} // namespace cnm::soap
