#include "forms/ParameterDictionary.h"

#include "platform/ClientDataSet.h"

namespace cnm {

quint16 parameterVariantType(FieldType dataType) {
    switch (dataType) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return varString;
    case FieldType::Smallint:
        return varSmallint;
    case FieldType::Integer:
        return varInteger;
    case FieldType::Boolean:
        return varBoolean;
    case FieldType::Float:
        return varDouble;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return varDate;
    default:
        return varVariant;
    }
}

std::unique_ptr<TZParamsDictionary> parameterDictionary(const ClientDataSet& dataSet) {
    const Params& params = dataSet.Params();
    if (params.Count() == 0)
        return nullptr;
    auto dictionary = std::make_unique<TZParamsDictionary>();
    for (int i = 0; i < params.Count(); ++i)
        dictionary->insert(params[i].Name(),
                           TZParams{params[i].Value(), parameterVariantType(params[i].DataType())});
    return dictionary;
}

} // namespace cnm
