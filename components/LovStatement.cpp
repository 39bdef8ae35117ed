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

QString lovStructureOnlyStatement(const QStringList& sqlLines) {
    const QString base = sqlLines.join(QLatin1Char('\n'));
    return base + (lovStatementHasWhere(sqlLines) ? QStringLiteral(" AND 1=0")
                                                  : QStringLiteral(" WHERE 1=0"));
}

} // namespace cnm
