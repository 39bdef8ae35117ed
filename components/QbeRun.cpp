#include "components/QbeRun.h"

#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"

namespace cnm {

using namespace Qt::StringLiterals;

void runQbeStatement(ClientDataSet& dataSet, const QString& baseStatement, const QString& statement,
                     const std::function<void()>& setupParameters) {
    dataSet.Close();
    dataSet.setCommandText(statement);
    if (setupParameters)
        setupParameters();
    const auto restoreBase = [&] {
        dataSet.Close();
        dataSet.setCommandText(baseStatement);
    };
    try {
        dataSet.Open();
    } catch (const EAbort&) {
        restoreBase(); // a silent abort stays silent
        throw;
    } catch (const Exception& error) {
        // Whether the server's own checks or the engine refused it, the user sees what ran.
        restoreBase();
        throw Exception(error.message() + u"\rCriterio de Busqueda :\r"_s + statement);
    }
}

} // namespace cnm
