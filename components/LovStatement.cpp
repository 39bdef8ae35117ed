#include "components/LovStatement.h"

#include "platform/SqlText.h"

namespace cnm {

bool lovStatementHasWhere(const QStringList& sqlLines) {
    const SqlReading reading = readSql(sqlLines.join(QLatin1Char('\n')));
    for (const SqlToken& token : reading.tokens)
        if (token.depth == 0 && token.isWord(QLatin1StringView("WHERE")))
            return true;
    return false;
}

namespace {

bool parenthesesBalance(const QList<SqlToken>& tokens) {
    int open = 0;
    for (const SqlToken& token : tokens) {
        if (token.isSymbol(QLatin1StringView("(")))
            ++open;
        else if (token.isSymbol(QLatin1StringView(")")) && --open < 0)
            return false;
    }
    return open == 0;
}

} // namespace

QString lovStructureOnlyStatement(const QStringList& sqlLines) {
    QString statement = sqlLines.join(QLatin1Char('\n'));
    // A condition appended to the text lands after an ORDER BY or inside an OR; around the
    // whole statement it holds for any of them. A closing ";" would end it inside the
    // parentheses, and the line breaks keep a closing line comment from swallowing the rest.
    const QList<SqlToken> tokens = readSql(statement).tokens;
    // Unbalanced, the statement could close the parentheses itself: it goes as it is, for
    // the server to refuse.
    if (!parenthesesBalance(tokens))
        return statement;
    if (!tokens.isEmpty() && tokens.last().isSymbol(QLatin1StringView(";")))
        statement.truncate(tokens.last().begin);
    return QStringLiteral("SELECT * FROM (\n") + statement +
           QStringLiteral("\n) AS LOV_ROWS WHERE 1=0");
}

} // namespace cnm
