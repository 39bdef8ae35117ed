#pragma once

#include "platform/FieldType.h"

#include <QStringView>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <limits>

namespace cnm {

// OLE variant type codes.
enum VarType : quint16 {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varDecimal = 0x000E,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varStrArg = 0x0048,
    varUStrArg = 0x004A,
    varString = 0x0100,
    varUString = 0x0102,
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
};

// What the values of a type code are, for the code that converts, sends or stores them.
enum class VariantKind : quint8 {
    None, // the code has a name but no Variant holds a value of it
    Empty,
    Null,
    Integer,  // a whole number within the row's range
    Real,     // binary floating point, single or double precision
    Currency, // fixed point with four decimals
    Date,     // a DateTime day count
    Boolean,
    Text,
    Bytes, // a byte array
    Array, // a zero-based array of variants
};

// Several field types in one column of the table.
class FieldTypeSet {
public:
    constexpr FieldTypeSet() = default;
    constexpr FieldTypeSet(std::initializer_list<FieldType> types) {
        for (FieldType type : types)
            bits_ |= bit(type);
    }
    constexpr bool contains(FieldType type) const { return (bits_ & bit(type)) != 0; }

private:
    static constexpr quint32 bit(FieldType type) {
        return quint32{1} << static_cast<unsigned>(type);
    }

    quint32 bits_ = 0;
};

struct IntegerRange {
    qint64 low = 0;
    quint64 high = 0; // above the qint64 range only for the unsigned 64-bit code
};

template <class T>
constexpr IntegerRange rangeOf = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};

// One row of the table: what every part that handles variants needs to know of a type code.
struct VariantTypeTraits {
    quint16 code = varEmpty;
    const char* name = nullptr; // as Variant::typeName gives it
    VariantKind kind = VariantKind::None;
    IntegerRange range{};         // Integer: the values a variant of this code holds
    bool singlePrecision = false; // Real: a float, whose digits past its precision are noise
    // The field type a parameter takes from a value of this code when nothing set its type.
    FieldType fieldType = FieldType::Unknown;
    // The field types whose fields keep their values with this code.
    FieldTypeSet storageFor{};
    // The field types whose parameters are converted to this code before they are sent.
    FieldTypeSet parameterFor{};
    // The XML Schema type of a SOAP item of this code; none for a code that cannot travel as one.
    const char* schemaType = nullptr;

    // An integer kept as qint64 (every integer code but the unsigned 64-bit one).
    constexpr bool isSignedInteger() const {
        return kind == VariantKind::Integer &&
               range.high <= static_cast<quint64>(std::numeric_limits<qint64>::max());
    }
};

// The table. A new type code, or a change to one, is a row here; the static checks in
// VariantTypes.cpp and the tests of the rows catch a row that disagrees with Variant.
inline constexpr VariantTypeTraits variantTypeTable[] = {
    {.code = varEmpty, .name = "Empty", .kind = VariantKind::Empty},
    {.code = varNull, .name = "Null", .kind = VariantKind::Null},
    {.code = varSmallint,
     .name = "Smallint",
     .kind = VariantKind::Integer,
     .range = rangeOf<qint16>,
     .fieldType = FieldType::Smallint,
     .storageFor = {FieldType::Smallint},
     .parameterFor = {FieldType::Smallint},
     .schemaType = "short"},
    {.code = varInteger,
     .name = "Integer",
     .kind = VariantKind::Integer,
     .range = rangeOf<qint32>,
     .fieldType = FieldType::Integer,
     .storageFor = {FieldType::Integer, FieldType::AutoInc},
     .parameterFor = {FieldType::Integer},
     .schemaType = "int"},
    {.code = varSingle,
     .name = "Single",
     .kind = VariantKind::Real,
     .singlePrecision = true,
     .fieldType = FieldType::Float,
     .schemaType = "float"},
    // A currency field keeps its value as a double, as a float field does.
    {.code = varDouble,
     .name = "Double",
     .kind = VariantKind::Real,
     .fieldType = FieldType::Float,
     .storageFor = {FieldType::Float, FieldType::Currency},
     .parameterFor = {FieldType::Float},
     .schemaType = "double"},
    {.code = varCurrency,
     .name = "Currency",
     .kind = VariantKind::Currency,
     .fieldType = FieldType::Currency,
     .storageFor = {FieldType::BCD},
     .schemaType = "decimal"},
    {.code = varDate,
     .name = "Date",
     .kind = VariantKind::Date,
     .fieldType = FieldType::DateTime,
     .storageFor = {FieldType::Date, FieldType::Time, FieldType::DateTime},
     .parameterFor = {FieldType::Date, FieldType::Time, FieldType::DateTime},
     .schemaType = "dateTime"},
    {.code = varOleStr,
     .name = "OleStr",
     .kind = VariantKind::Text,
     .fieldType = FieldType::WideString,
     .schemaType = "string"},
    {.code = varDispatch, .name = "Dispatch"},
    {.code = varError, .name = "Error"},
    {.code = varBoolean,
     .name = "Boolean",
     .kind = VariantKind::Boolean,
     .fieldType = FieldType::Boolean,
     .storageFor = {FieldType::Boolean},
     .parameterFor = {FieldType::Boolean},
     .schemaType = "boolean"},
    {.code = varVariant, .name = "Variant"},
    {.code = varUnknown, .name = "Unknown"},
    {.code = varDecimal, .name = "Decimal"},
    {.code = varShortInt,
     .name = "ShortInt",
     .kind = VariantKind::Integer,
     .range = rangeOf<qint8>,
     .fieldType = FieldType::Smallint,
     .schemaType = "byte"},
    {.code = varByte,
     .name = "Byte",
     .kind = VariantKind::Integer,
     .range = rangeOf<quint8>,
     .fieldType = FieldType::Smallint,
     .schemaType = "unsignedByte"},
    {.code = varWord,
     .name = "Word",
     .kind = VariantKind::Integer,
     .range = rangeOf<quint16>,
     .fieldType = FieldType::Word,
     .storageFor = {FieldType::Word},
     .schemaType = "unsignedShort"},
    {.code = varLongWord,
     .name = "LongWord",
     .kind = VariantKind::Integer,
     .range = rangeOf<quint32>,
     .fieldType = FieldType::Largeint,
     .schemaType = "unsignedInt"},
    {.code = varInt64,
     .name = "Int64",
     .kind = VariantKind::Integer,
     .range = rangeOf<qint64>,
     .fieldType = FieldType::Largeint,
     .storageFor = {FieldType::Largeint},
     .schemaType = "long"},
    {.code = varUInt64,
     .name = "UInt64",
     .kind = VariantKind::Integer,
     .range = rangeOf<quint64>,
     .fieldType = FieldType::Largeint,
     .schemaType = "unsignedLong"},
    {.code = varStrArg,
     .name = "StrArg",
     .kind = VariantKind::Text,
     .fieldType = FieldType::String,
     .schemaType = "string"},
    {.code = varUStrArg,
     .name = "UStrArg",
     .kind = VariantKind::Text,
     .fieldType = FieldType::WideString,
     .schemaType = "string"},
    // The suite sends string parameters as ANSI strings.
    {.code = varString,
     .name = "String",
     .kind = VariantKind::Text,
     .fieldType = FieldType::String,
     .parameterFor = {FieldType::String, FieldType::FixedChar, FieldType::WideString},
     .schemaType = "string"},
    {.code = varUString,
     .name = "UnicodeString",
     .kind = VariantKind::Text,
     .fieldType = FieldType::WideString,
     .storageFor = {FieldType::String, FieldType::FixedChar, FieldType::WideString,
                    FieldType::Memo},
     .schemaType = "string"},
    {.code = varArray | varVariant, .name = "Array Variant", .kind = VariantKind::Array},
    {.code = varArray | varByte,
     .name = "Array Byte",
     .kind = VariantKind::Bytes,
     .fieldType = FieldType::Blob,
     .storageFor = {FieldType::Blob, FieldType::Bytes},
     .schemaType = "base64Binary"},
};

namespace detail {

// Codes are looked up on every conversion: by position, once for the plain codes and once for
// the array codes (whose low bits repeat plain ones).
inline constexpr std::size_t codeIndexSize = varUString + 1;
inline constexpr std::size_t fieldTypeCount = static_cast<std::size_t>(FieldType::AutoInc) + 1;
inline constexpr qint8 noRow = -1;

constexpr std::array<qint8, codeIndexSize> codeIndex(bool arrays) {
    std::array<qint8, codeIndexSize> index{};
    index.fill(noRow);
    for (std::size_t row = 0; row < std::size(variantTypeTable); ++row)
        if (((variantTypeTable[row].code & varArray) != 0) == arrays)
            index[variantTypeTable[row].code & ~varArray] = static_cast<qint8>(row);
    return index;
}

constexpr std::array<qint8, fieldTypeCount> fieldTypeIndex(FieldTypeSet VariantTypeTraits::*set) {
    std::array<qint8, fieldTypeCount> index{};
    index.fill(noRow);
    for (std::size_t row = 0; row < std::size(variantTypeTable); ++row)
        for (std::size_t type = 0; type < fieldTypeCount; ++type)
            if ((variantTypeTable[row].*set).contains(static_cast<FieldType>(type)))
                index[type] = static_cast<qint8>(row);
    return index;
}

inline constexpr auto plainCodes = codeIndex(false);
inline constexpr auto arrayCodes = codeIndex(true);
inline constexpr auto storageRows = fieldTypeIndex(&VariantTypeTraits::storageFor);
inline constexpr auto parameterRows = fieldTypeIndex(&VariantTypeTraits::parameterFor);

constexpr const VariantTypeTraits* rowAt(qint8 row) {
    return row == noRow ? nullptr : &variantTypeTable[row];
}

constexpr const VariantTypeTraits* rowOf(const std::array<qint8, fieldTypeCount>& index,
                                         FieldType type) {
    const auto position = static_cast<std::size_t>(type);
    return position < index.size() ? rowAt(index[position]) : nullptr;
}

} // namespace detail

// The row of a code; null for a code without one.
constexpr const VariantTypeTraits* findVariantType(quint16 code) {
    const std::size_t position = code & ~varArray;
    if (position >= detail::codeIndexSize)
        return nullptr;
    return detail::rowAt(
        ((code & varArray) != 0 ? detail::arrayCodes : detail::plainCodes)[position]);
}

// The kind of a code; None for a code without a row.
constexpr VariantKind variantKindOf(quint16 code) {
    const VariantTypeTraits* row = findVariantType(code);
    return row ? row->kind : VariantKind::None;
}

// The row of the code that the fields of a type keep their values with; null for Unknown.
constexpr const VariantTypeTraits* storageTypeOf(FieldType type) {
    return detail::rowOf(detail::storageRows, type);
}

// The kind of the values the fields of a type keep; None for Unknown.
constexpr VariantKind storageKindOf(FieldType type) {
    const VariantTypeTraits* storage = storageTypeOf(type);
    return storage ? storage->kind : VariantKind::None;
}

// The code a parameter of the type is converted to before it is sent to the server;
// varVariant (sent as it is) for the types without one.
constexpr quint16 parameterTypeOf(FieldType type) {
    const VariantTypeTraits* row = detail::rowOf(detail::parameterRows, type);
    return row ? row->code : quint16{varVariant};
}

// The first row whose XML Schema type is `name`; null when none. Every string code travels as
// "string", so that name finds the first string row.
const VariantTypeTraits* findSchemaType(QStringView name);

} // namespace cnm
