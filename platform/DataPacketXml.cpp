/*
 * Writes a data packet to an XML file and reads it back. The writer puts the field definitions
 * first and then one element per row, with each value as an attribute named after its field. The
 * reader walks the elements in file order and uses the definitions met so far to turn the
 * attribute texts into values again. One type table and one pair of conversions serve both
 * directions, so a change to either side must be matched on the other.
 */
#include "platform/DataPacketXml.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace cnm {
namespace {

// Pairs a field type with its name in the file.
struct TypeName {
    FieldType type;
    const char* name;
};

// Searched by type when writing and by name when reading, and the first hit wins, so each type and
// each name should stand here once. A type without an entry is written as "unknown", which the
// reader refuses.
const TypeName typeNames[] = {
    {FieldType::String, "string"},
    {FieldType::FixedChar, "string.fixed"},
    {FieldType::WideString, "string.uni"},
    {FieldType::Smallint, "i2"},
    {FieldType::Integer, "i4"},
    {FieldType::Largeint, "i8"},
    {FieldType::Word, "ui2"},
    {FieldType::Boolean, "boolean"},
    {FieldType::Float, "r8"},
    {FieldType::Currency, "r8.money"},
    {FieldType::BCD, "fixed"},
    {FieldType::Date, "date"},
    {FieldType::Time, "time"},
    {FieldType::DateTime, "dateTime"},
    {FieldType::Memo, "bin.hex.text"},
    {FieldType::Blob, "bin.hex"},
    {FieldType::Bytes, "bytes"},
    {FieldType::AutoInc, "i4.autoinc"},
};

// Falls back to a name that is not in the table, so that typeOf turns it into Unknown.
QString typeName(FieldType type) {
    for (const TypeName& entry : typeNames)
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    return QStringLiteral("unknown");
}

FieldType typeOf(const QString& name) {
    for (const TypeName& entry : typeNames)
        if (name == QLatin1String(entry.name))
            return entry.type;
    return FieldType::Unknown;
}

// Shared by valueText and valueOf, which must agree on it. It goes down to milliseconds; anything
// finer is lost in the file.
const QString dateTimeForm = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Values are written in fixed, locale-free forms so that a file reads back the same anywhere.
QString valueText(const Variant& value, FieldType type) {
    // The storage kind decides the form, not the field type itself, so types that are stored alike
    // share one branch here and in valueOf.
    switch (storageKindOf(type)) {
    case VariantKind::Date:
        return value.toDateTime().toQDateTime().toString(dateTimeForm);
    case VariantKind::Real:
    case VariantKind::Currency:
        // Seventeen significant digits are enough for any double to read back exactly: 0.1 becomes
        // 0.10000000000000001, which parses to the same double.
        return QString::number(value.toDouble(), 'g', 17);
    case VariantKind::Boolean:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case VariantKind::Bytes:
        return QString::fromLatin1(value.toBytes().toHex());
    default:
        // Integers and text are left for this branch.
        return value.toString();
    }
}

// Integers come back with the code their field keeps; reals, currency included, as doubles.
Variant valueOf(const QString& text, FieldType type, const QString& fileName) {
    // Builds the exception without throwing it, so that each failing branch below can throw the
    // same message with the file and the text in it.
    auto bad = [&] {
        return EDatabaseError(
            QStringLiteral("%1: '%2' is not a value of its field").arg(fileName, text));
    };
    bool ok = true;
    switch (storageKindOf(type)) {
    case VariantKind::Integer: {
        const VariantTypeTraits& storage = *storageTypeOf(type);
        const qint64 value = text.toLongLong(&ok);
        // The text must be a whole number within the range of the field's storage type: "12.5"
        // fails the conversion, and 40000 is refused where the range ends at 32767. Without the
        // range check the value would not fit the code it is given below.
        if (!ok || value < storage.range.low || value > static_cast<qint64>(storage.range.high))
            throw bad();
        return Variant::fromInteger(storage.code, value);
    }
    case VariantKind::Real:
    case VariantKind::Currency: {
        const double value = text.toDouble(&ok);
        if (!ok)
            throw bad();
        return Variant(value);
    }
    case VariantKind::Boolean:
        // Compares with the exact word that valueText writes.
        return Variant(text == QStringLiteral("TRUE"));
    case VariantKind::Date: {
        const QDateTime value = QDateTime::fromString(text, dateTimeForm);
        if (!value.isValid())
            throw bad();
        return Variant(DateTime::fromQDateTime(value));
    }
    case VariantKind::Bytes:
        return Variant(QByteArray::fromHex(text.toLatin1()));
    default:
        return Variant(text);
    }
}

} // namespace

void writeDataPacketXml(const QString& fileName, const DataPacket& packet) {
    // QSaveFile collects the output in a temporary file and replaces the target only on commit, so
    // a failed write leaves an earlier file of that name as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EDatabaseError(
            QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (const FieldDef& field : packet.fields) {
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), field.Name);
        xml.writeAttribute(QStringLiteral("fieldtype"), typeName(field.DataType));
        // Attributes at their default are left out; the reader takes a missing WIDTH as 0 and a
        // missing flag as false.
        if (field.Size > 0)
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(field.Size));
        if (field.Required)
            xml.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
        if (field.ReadOnly)
            xml.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
        if (field.InKey)
            xml.writeAttribute(QStringLiteral("key"), QStringLiteral("true"));
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    for (const QList<Variant>& row : packet.rows) {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        // Empty and null values get no attribute, and the reader gives null for each one missing,
        // so an Empty value comes back as Null. The double bound keeps a row shorter than the
        // field list from being read past its end.
        for (qsizetype i = 0; i < packet.fields.size() && i < row.size(); ++i)
            if (!row[i].isEmptyOrNull())
                xml.writeAttribute(packet.fields[i].Name,
                                   valueText(row[i], packet.fields[i].DataType));
    }
    // Also closes the ROWDATA and DATAPACKET elements still open.
    xml.writeEndDocument();
    // After a writer error commit is not called, and the temporary file is discarded when the
    // QSaveFile is destroyed.
    if (xml.hasError() || !file.commit())
        throw EDatabaseError(
            QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

DataPacket readDataPacketXml(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(
            QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    DataPacket packet;
    QXmlStreamReader xml(&file);
    bool sawPacket = false;
    while (!xml.atEnd()) {
        // A syntax error gives an Invalid token and makes atEnd true, so the loop ends here and
        // the error is raised below.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("DATAPACKET")) {
            sawPacket = true;
        } else if (name == QLatin1String("FIELD")) {
            FieldDef field;
            field.Name = attributes.value(QStringLiteral("attrname")).toString();
            field.DataType = typeOf(attributes.value(QStringLiteral("fieldtype")).toString());
            field.Size = attributes.value(QStringLiteral("WIDTH")).toInt();
            field.Required = attributes.value(QStringLiteral("required")) == QLatin1String("true");
            field.ReadOnly = attributes.value(QStringLiteral("readonly")) == QLatin1String("true");
            field.InKey = attributes.value(QStringLiteral("key")) == QLatin1String("true");
            // Without a name no attribute could be matched to the field, and without a type its
            // text could not be converted.
            if (field.Name.isEmpty() || field.DataType == FieldType::Unknown)
                throw EDatabaseError(
                    QStringLiteral("%1: a field without a name or a known type").arg(fileName));
            packet.fields.append(field);
        } else if (name == QLatin1String("ROW")) {
            // The row gets the width of the fields read so far, so the FIELD elements must come
            // before the first ROW. An attribute that is present but blank is a value to convert,
            // not a null.
            QList<Variant> row(packet.fields.size(), Variant::null());
            for (qsizetype i = 0; i < packet.fields.size(); ++i)
                if (attributes.hasAttribute(packet.fields[i].Name))
                    row[i] = valueOf(attributes.value(packet.fields[i].Name).toString(),
                                     packet.fields[i].DataType, fileName);
            packet.rows.append(std::move(row));
        }
    }
    // Well-formed XML of some other kind raises no reader error, so the root element must have
    // been seen too.
    if (xml.hasError() || !sawPacket)
        throw EDatabaseError(QStringLiteral("%1 is not a data packet: %2")
                                 .arg(fileName, xml.hasError() ? xml.errorString()
                                                               : QStringLiteral("no DATAPACKET")));
    return packet;
}

} // namespace cnm
