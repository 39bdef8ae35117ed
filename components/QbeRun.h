#pragma once

#include <QString>
#include <functional>

namespace cnm {

class ClientDataSet;

// Reopens the dataset on the query by example's statement. `setupParameters` runs after the
// statement is set and before the dataset opens, so that the owner sets its parameters. A
// statement the server refuses leaves the dataset closed on its base statement and raises
// one message with the error and the criterion.
void runQbeStatement(ClientDataSet& dataSet, const QString& baseStatement, const QString& statement,
                     const std::function<void()>& setupParameters);

} // namespace cnm
