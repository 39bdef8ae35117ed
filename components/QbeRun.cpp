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
    try {
        dataSet.Open();
    } catch (const EDatabaseError& error) {
        dataSet.Close();
        dataSet.setCommandText(baseStatement);
        throw Exception(error.message() + u"\rCriterio de Busqueda :\r"_s + statement);
    }
}

} // namespace cnm
