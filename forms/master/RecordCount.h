#pragma once

#include <QString>

namespace cnm {

class ClientDataSet;

// The most rows one fetch of a form's dataset brings.
constexpr int fetchLimit = 50000;

// The statement that counts the rows of a command text: the text upper-cased (literals and
// quoted names as written, comments dropped) without the ORDER BY of the statement itself, as
// "SELECT COUNT(COD_EMPR) FROM (%s) A". An ORDER BY inside parentheses belongs to a sub-select
// or a window and stays. A text the engines cannot read (an unclosed quote or comment) is
// wrapped as written, for the server to refuse.
QString countStatement(const QString& commandText);

// The number of records of the last query: the dataset's own count, or, when the fetch limit
// may have cut it (more than 49 999 rows of a provider), the server's count of the same
// statement on the scratch dataset. The count statement takes the parameters of the records'
// statement, P_COD_EMPR the session company.
int countRecords(ClientDataSet& records, ClientDataSet& scratch, int sessionCompany);

// A dataset that fetches all rows at once (PacketRecords -1) fetches at most fetchLimit rows;
// it counts from its next open.
void limitFetch(ClientDataSet& dataSet);

} // namespace cnm
