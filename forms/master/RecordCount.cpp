/*
 * Finds how many records a query has when the fetch limit may have cut the local count. The
 * statement is split into tokens, loses its outer ORDER BY and is wrapped in a COUNT, which then
 * runs on a scratch dataset with the same parameters. Small results never reach the server. The
 * limit that makes this needed is set here too.
 */
#include "forms/master/RecordCount.h"

#include "platform/ClientDataSet.h"
#include "platform/SqlText.h"

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

// Where the statement's own ORDER BY clause begins and ends (token indexes); none when it has
// none. The clause ends at a LIMIT, OFFSET or FETCH of the statement, which still count.
struct OrderByClause {
    qsizetype first = -1;
    qsizetype end = -1;
};

// Only tokens at depth 0 are looked at, so a sub-select's ORDER BY is passed over. In "SELECT A
// FROM T ORDER BY A LIMIT 5" the clause runs from token 4 up to, not including, token 7, and the
// LIMIT survives.
OrderByClause orderByOf(const QList<SqlToken>& tokens) {
    OrderByClause clause;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken& token = tokens[i];
        if (token.depth != 0)
            continue;
        if (clause.first < 0 && token.isWord("ORDER"_L1) && i + 1 < tokens.size() &&
            tokens[i + 1].isWord("BY"_L1)) {
            clause.first = i;
            clause.end = tokens.size();
        } else if (clause.first >= 0 && (token.isWord("LIMIT"_L1) || token.isWord("OFFSET"_L1) ||
                                         token.isWord("FETCH"_L1))) {
            clause.end = i;
            break;
        }
    }
    return clause;
}

// Only unclosed quotes, names and comments stop the rewriting; a statement with another kind of
// problem is still rewritten.
bool readable(const SqlReading& reading) {
    if (!reading.problem)
        return true;
    const SqlProblemKind kind = reading.problem->kind;
    return kind != SqlProblemKind::UnclosedLiteral && kind != SqlProblemKind::UnclosedQuotedName &&
           kind != SqlProblemKind::UnclosedComment;
}

// The tokens again, words upper-cased; a gap that held a comment becomes one blank, so that a
// trailing line comment cannot swallow the wrapper's parenthesis.
QString upperCasedWithout(const QString& text, QList<SqlToken> tokens, OrderByClause orderBy) {
    if (orderBy.first >= 0)
        tokens.remove(orderBy.first, orderBy.end - orderBy.first);
    // A closing semicolon would end the statement inside the wrapper's parentheses.
    if (!tokens.isEmpty() && tokens.last().isSymbol(";"_L1))
        tokens.removeLast();
    QString result;
    qsizetype previousEnd = -1;
    for (const SqlToken& token : tokens) {
        // The gap is cut from the original text, so where the ORDER BY was removed it still holds
        // that clause; being more than blanks, it shrinks to one blank.
        if (previousEnd >= 0 && token.begin > previousEnd) {
            const QString gap = text.mid(previousEnd, token.begin - previousEnd);
            result += gap.trimmed().isEmpty() ? gap : u" "_s;
        }
        const QString written = text.mid(token.begin, token.end - token.begin);
        const bool keepsCase =
            token.kind == SqlTokenKind::Literal || token.kind == SqlTokenKind::QuotedName;
        result += keepsCase ? written : written.toUpper();
        previousEnd = token.end;
    }
    return result;
}

} // namespace

QString countStatement(const QString& commandText) {
    const SqlReading reading = readSql(commandText);
    const QString counted = readable(reading) ? upperCasedWithout(commandText, reading.tokens,
                                                                  orderByOf(reading.tokens))
                                              : commandText;
    // The wrapped statement must return a COD_EMPR column, and COUNT over a column skips its
    // nulls.
    return u"SELECT COUNT(COD_EMPR) FROM (%1) A"_s.arg(counted);
}

int countRecords(ClientDataSet& records, ClientDataSet& scratch, int sessionCompany) {
    const int fetched = records.RecordCount();
    const bool maybeCut = fetched > fetchLimit - 1;
    // With exactly 50000 rows the fetch may have stopped at the limit, so the server is asked;
    // 49999 is taken as complete. Without a provider or a remote server there is nobody to ask,
    // and the local count stands.
    if (!maybeCut || records.ProviderName().isEmpty() || !records.RemoteServer())
        return fetched;
    scratch.Close();
    scratch.setCommandText(countStatement(records.CommandText()));
    scratch.Params().AssignValues(records.Params());
    // Must follow AssignValues, which would otherwise put the records' own company back. The
    // company has to fit in 16 bits.
    if (Param* company = scratch.Params().FindParam(u"P_COD_EMPR"_s))
        company->setAsSmallInt(static_cast<qint16>(sessionCompany));
    scratch.Open();
    const int count = scratch.IsEmpty() ? 0 : scratch.Fields()[0].AsInteger();
    scratch.Close();
    return count;
}

void limitFetch(ClientDataSet& dataSet) {
    // Only "all rows" is replaced; a dataset with a packet size of its own keeps it.
    if (dataSet.PacketRecords() == -1)
        dataSet.setPacketRecords(fetchLimit);
}

} // namespace cnm
