#pragma once

#include "platform/Variant.h"

#include <QList>

namespace cnm {

class SClientDataSet;

// Opens the dataset with the given parameter values by position (Empty and Null leave their
// parameter as it was), unless it is open with those very values and ForceReopen is false.
// An input parameter left null raises "No se ha asignado el parámetro %d de la consulta %s"
// and the dataset stays closed. Ends on the first record.
void OpenWithParams(SClientDataSet& DataSet, const QList<Variant>& Values, bool ForceReopen);

// True when every value is set and equals the parameter at its position.
bool ParamsUnchanged(const SClientDataSet& DataSet, const QList<Variant>& Values);

} // namespace cnm
