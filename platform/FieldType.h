#pragma once

#include <QtGlobal>

namespace cnm {

// Data types of dataset fields and parameters.
enum class FieldType : quint8 {
    Unknown,
    String,     // variable-length text
    FixedChar,  // blank-padded fixed-length text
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

} // namespace cnm
