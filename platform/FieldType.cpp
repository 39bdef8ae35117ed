#include "platform/FieldType.h"

namespace cnm {

FieldType fieldTypeOf(const Variant& value) {
    switch (value.type()) {
    case varSmallint:
    case varShortInt:
    case varByte:
        return FieldType::Smallint;
    case varInteger:
        return FieldType::Integer;
    case varWord:
        return FieldType::Word;
    case varLongWord:
    case varInt64:
    case varUInt64:
        return FieldType::Largeint;
    case varSingle:
    case varDouble:
        return FieldType::Float;
    case varCurrency:
        return FieldType::Currency;
    case varDate:
        return FieldType::DateTime;
    case varBoolean:
        return FieldType::Boolean;
    case varString:
    case varStrArg:
        return FieldType::String;
    case varOleStr:
    case varUString:
    case varUStrArg:
        return FieldType::WideString;
    case varArray | varByte:
        return FieldType::Blob;
    default:
        return FieldType::Unknown;
    }
}

} // namespace cnm
