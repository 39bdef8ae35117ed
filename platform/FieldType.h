#pragma once

#include <QtGlobal>

namespace cnm {

class Variant;

// Data types of dataset fields and parameters.
enum class FieldType : quint8 {
    Unknown,
    String,    // variable-length text
    FixedChar, // blank-padded fixed-length text
    WideString,
    Smallint,
    Integer,
    Largeint,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Memo,
    Blob,
    Bytes,
    AutoInc,
};

// The data type a value carries by its own variant type (Unknown for Empty, Null and variant
// arrays), as a parameter takes it when nothing set its type.
FieldType fieldTypeOf(const Variant& value);

} // namespace cnm
