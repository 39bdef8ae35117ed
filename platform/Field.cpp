#include "platform/Field.h"

#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

namespace cnm {
namespace {

// A prefix of "True" or "False", in any case.
bool booleanFromText(const QString& text) {
    QString key = text.trimmed();
    for (bool value : {true, false}) {
        QString word = value ? QStringLiteral("True") : QStringLiteral("False");
        if (!key.isEmpty() && word.startsWith(key, Qt::CaseInsensitive)) {
            return value;
        }
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

} // namespace

bool isTextType(FieldType type) {
    return storageKindOf(type) == VariantKind::Text;
}

bool isNumericType(FieldType type) {
    const VariantKind kind = storageKindOf(type);
    return kind == VariantKind::Integer || kind == VariantKind::Real ||
           kind == VariantKind::Currency;
}

bool isDateTimeType(FieldType type) {
    return storageKindOf(type) == VariantKind::Date;
}

Field::Field(cnm::DataSet& dataSet, const QString& name, FieldType type, int size,
             cnm::FieldKind kind)
    : dataSet_(dataSet), name_(name), type_(type), size_(size), kind_(kind) {}

void Field::setIndex(int index) {
    dataSet_.fields_.move(*this, index);
    dataSet_.fieldPropertyChanged(true);
}

void Field::setDisplayLabel(const QString& label) {
    label_ = label;
    dataSet_.fieldPropertyChanged(true);
}

void Field::setDisplayFormat(const QString& format) {
    displayFormat_ = format;
    dataSet_.fieldPropertyChanged(false);
}

void Field::setVisible(bool visible) {
    visible_ = visible;
    dataSet_.fieldPropertyChanged(true);
}

const Variant& Field::currentValue() const {
    return validating_ ? *validating_ : dataSet_.currentValue(*this);
}

Variant Field::Value() const {
    return currentValue();
}

void Field::setValue(const Variant& value) {
    dataSet_.checkFieldWritable(*this);
    dataSet_.writeFieldValue(*this, storageValue(value));
}

Variant Field::storageValue(const Variant& value) const {
    if (value.isEmptyOrNull()) {
        return Variant::null();
    }
    const bool isText = value.isString();
    const QString text = isText ? value.toString() : QString();
    if (isText && text.isEmpty() && !isTextType(type_)) {
        return Variant::null();
    }
    switch (type_) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString: {
        QString stored = value.toString();
        if (size_ > 0 && stored.size() > size_) {
            stored.truncate(size_);
        }
        return Variant(stored);
    }
    case FieldType::Memo:
        return Variant(value.toString());
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::Word:
    case FieldType::AutoInc: {
        qint64 number = isText ? StrToInt64(text) : value.toInt64();
        const VariantTypeTraits& storage = *storageTypeOf(type_);
        const IntegerRange& range = storage.range;
        if (number < range.low || number > static_cast<qint64>(range.high)) {
            throw EDatabaseError(
                QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is "
                               "%3 to %4")
                    .arg(number)
                    .arg(DisplayLabel())
                    .arg(range.low)
                    .arg(range.high));
        }
        return Variant::fromInteger(storage.code, number);
    }
    case FieldType::Float:
    case FieldType::Currency:
        return Variant(isText ? StrToFloat(text) : value.toDouble());
    case FieldType::BCD:
        return Variant(isText ? Currency::fromDouble(StrToFloat(text)) : value.toCurrency());
    case FieldType::Boolean:
        return Variant(isText ? booleanFromText(text) : value.toBool());
    case FieldType::Date:
        return Variant((isText ? StrToDate(text) : value.toDateTime()).dateOnly());
    case FieldType::Time:
        return Variant(DateTime::fromTime((isText ? StrToTime(text) : value.toDateTime()).time()));
    case FieldType::DateTime:
        return Variant(isText ? StrToDateTime(text) : value.toDateTime());
    case FieldType::Blob:
    case FieldType::Bytes:
        return Variant(value.toBytes());
    case FieldType::Unknown:
        break;
    }
    return value;
}

QString Field::textOf(const Variant& value) const {
    if (value.isEmptyOrNull()) {
        return {};
    }
    switch (type_) {
    case FieldType::Date:
        return DateToStr(value.toDateTime());
    case FieldType::Time:
        return TimeToStr(value.toDateTime());
    case FieldType::DateTime:
        return DateTimeToStr(value.toDateTime());
    case FieldType::Blob:
    case FieldType::Bytes:
        return QString::fromUtf8(value.toBytes());
    default:
        return value.toString();
    }
}

QString Field::formatDisplayText(const Variant& value) const {
    if (value.isEmptyOrNull()) {
        return {};
    }
    if (!displayFormat_.isEmpty()) {
        if (isNumericType(type_)) {
            return FormatFloat(displayFormat_, value.toDouble());
        }
        if (isDateTimeType(type_)) {
            return FormatDateTime(displayFormat_, value.toDateTime());
        }
    }
    return textOf(value);
}

QString Field::AsString() const {
    return textOf(currentValue());
}

int Field::AsInteger() const {
    const Variant& value = currentValue();
    if (value.isEmptyOrNull()) {
        return 0;
    }
    return value.isString() ? StrToInt(value.toString()) : value.toInt();
}

double Field::AsFloat() const {
    const Variant& value = currentValue();
    if (value.isEmptyOrNull()) {
        return 0.0;
    }
    return value.isString() ? StrToFloat(value.toString()) : value.toDouble();
}

DateTime Field::AsDateTime() const {
    const Variant& value = currentValue();
    if (value.isEmptyOrNull()) {
        return DateTime();
    }
    return value.isString() ? StrToDateTime(value.toString()) : value.toDateTime();
}

bool Field::AsBoolean() const {
    const Variant& value = currentValue();
    if (value.isEmptyOrNull()) {
        return false;
    }
    if (value.isString()) {
        QString text = value.toString();
        return !text.isEmpty() && QStringLiteral("YyTt1").contains(text[0]);
    }
    return value.toBool();
}

bool Field::IsNull() const {
    return currentValue().isEmptyOrNull();
}

Variant Field::OldValue() const {
    return dataSet_.oldValue(*this);
}

} // namespace cnm
