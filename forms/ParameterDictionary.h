#pragma once

#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <QMap>
#include <QString>
#include <memory>

namespace cnm {

class ClientDataSet;

// A dataset parameter as it is sent to the server: the value and the variant type it is
// converted to first.
struct TZParams {
    Variant VAL_PARA;
    quint16 TIP_DATO = varVariant;
};

// Parameter name -> value and the type it is sent as.
using TZParamsDictionary = QMap<QString, TZParams>;

// The parameters of a client dataset by name; null when it has none.
std::unique_ptr<TZParamsDictionary> parameterDictionary(const ClientDataSet& dataSet);

} // namespace cnm
