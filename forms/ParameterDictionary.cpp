/*
 * Copies a dataset's parameters into a dictionary keyed by name, pairing each value with the
 * variant type derived from its data type.
 */
#include "forms/ParameterDictionary.h"

#include "platform/ClientDataSet.h"
#include "platform/VariantTypes.h"

namespace cnm {

std::unique_ptr<TZParamsDictionary> parameterDictionary(const ClientDataSet& dataSet) {
    const Params& params = dataSet.Params();
    if (params.Count() == 0)
        return nullptr;
    auto dictionary = std::make_unique<TZParamsDictionary>();
    // insert replaces an existing entry, so the later of two parameters with equal names wins.
    for (int i = 0; i < params.Count(); ++i)
        dictionary->insert(params[i].Name(),
                           TZParams{params[i].Value(), parameterTypeOf(params[i].DataType())});
    return dictionary;
}

} // namespace cnm
