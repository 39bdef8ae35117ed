#pragma once

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/VariantTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <variant>

namespace cnm {

// A value outside the range of the type it is converted to. It is a cast error as well, so that
// callers that catch failed conversions also catch this one.
class EVariantOverflowError : public EVariantTypeCastError {
    using EVariantTypeCastError::EVariantTypeCastError;
};

// Fixed-point money with four decimals, as the OLE currency type.
struct Currency {
    qint64 scaled = 0; // value * 10000

    // Rounds halves away from zero at the fourth decimal of the value's 15-digit decimal text;
    // raises EVariantOverflowError outside the currency range.
    static Currency fromDouble(double value);
    double toDouble() const { return static_cast<double>(scaled) / 10000.0; }
    auto operator<=>(const Currency&) const = default;
};

// The value the suite exchanges with its server and between its components. Empty (never
// assigned) and Null (no value) are different states. Arrays are zero-based, one-dimensional
// arrays of variants (varArray | varVariant) or byte arrays (varArray | varByte).
class Variant {
public:
    Variant() = default; // Empty
    Variant(bool value);
    Variant(int value); // varInteger
    Variant(qint64 value);
    Variant(double value);
    Variant(DateTime value);
    Variant(Currency value);
    Variant(const QString& value); // varUString
    Variant(const char16_t* value);
    Variant(const char* utf8);               // keeps a literal from turning into a Boolean
    Variant(const QByteArray& bytes);        // varArray | varByte
    Variant(const QList<Variant>& elements); // varArray | varVariant

    static Variant null();
    static Variant fromSmallint(qint16 value);
    static Variant fromShortInt(qint8 value);
    static Variant fromByte(quint8 value);
    static Variant fromWord(quint16 value);
    static Variant fromLongWord(quint32 value);
    static Variant fromUInt64(quint64 value);
    static Variant fromSingle(float value);
    // A value of one of the integer codes kept as qint64 (all but varUInt64); raises
    // EVariantOverflowError outside the code's range and EVariantError for another code.
    static Variant fromInteger(quint16 integerType, qint64 value);
    // A string carried with one of the string codes (varOleStr, varStrArg, varUStrArg, varString).
    static Variant fromString(const QString& value, quint16 stringType);
    // A zero-based array of `count` Empty elements (VarArrayCreate([0, count - 1], varVariant)).
    static Variant array(int count);

    quint16 type() const { return type_; }
    bool isEmpty() const { return type_ == varEmpty; }
    bool isNull() const { return type_ == varNull; }
    bool isEmptyOrNull() const { return type_ <= varNull; }
    bool isArray() const { return (type_ & varArray) != 0; }
    bool isByteArray() const { return type_ == (varArray | varByte); }
    bool isString() const;  // every string code, including 0x48 and 0x4A
    bool isOrdinal() const; // the integer codes and Boolean
    bool isFloat() const;   // single, double, currency
    bool isNumeric() const; // ordinal or float

    // Conversions follow variant rules: Empty gives 0, "", false; Null and arrays raise
    // EVariantTypeCastError; strings are parsed with the process format settings and raise
    // EVariantTypeCastError naming the text; Boolean True is -1 as a number.
    QString toString() const;
    qint32 toInt() const;
    qint64 toInt64() const;
    double toDouble() const;
    Currency toCurrency() const;
    DateTime toDateTime() const;
    bool toBool() const;
    QByteArray toBytes() const; // byte arrays and strings (UTF-8)

    // VarAsType: the same value carried with another type code (varEmpty and varNull included).
    Variant convertTo(quint16 type) const;

    // Arrays: elements are zero-based; highBound is the upper bound of dimension 1 (-1 when
    // empty). Raise EVariantError when the value is not an array or the index is out of bounds.
    // A byte array has no Variant elements to refer to: operator[] and elements() raise
    // EVariantError for it; read it with toBytes().
    int highBound() const;
    int count() const;
    const Variant& operator[](int index) const;
    Variant& operator[](int index);
    const QList<Variant>& elements() const;

    // Variant equality: Null equals only Null, Empty equals Empty, 0, "" and False; numbers,
    // Booleans and dates compare by value; a number and a string compare as numbers when the
    // string is numeric and otherwise are different; strings compare exactly; arrays element
    // by element. Never raises.
    bool operator==(const Variant& other) const;

    static QString typeName(quint16 type);

private:
    using Storage = std::variant<std::monostate, qint64, quint64, double, bool, QString, QByteArray,
                                 QList<Variant>>;
    Variant(quint16 type, Storage value) : type_(type), value_(std::move(value)) {}
    [[noreturn]] void castError(quint16 target) const;

    quint16 type_ = varEmpty;
    Storage value_;
};

// VarToStr: Null and Empty give "".
QString VarToStr(const Variant& value);
// A zero-based variant array of the given elements (VarArrayOf).
Variant VarArrayOf(const QList<Variant>& elements);

} // namespace cnm
