/*
 * Stops an operation by throwing while a dataset is in Edit or Insert state; it neither posts nor
 * cancels the changes itself.
 */
#include "forms/PendingChanges.h"

#include "platform/DataSet.h"
#include "platform/Exceptions.h"

namespace cnm {

void ensureNoPendingChanges(const DataSet& dataSet) {
    if (dataSet.State() == DataSetState::Edit || dataSet.State() == DataSetState::Insert)
        throw ZuveraException(QStringLiteral(
            "Hay cambios pendientes que deben ser aplicados y/o cancelados antes de continuar. "
            "Valide por favor."));
}

} // namespace cnm
