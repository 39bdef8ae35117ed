/*
 * Works out a statement's shape from its tokens, without a full parse. It first finds the FROM
 * part, then reads the tables and the first table's alias from it, and last, for a join only, the
 * select-list names. Only words outside parentheses mark the clauses, so a subquery's own FROM or
 * WHERE does not shift them. Where a step finds nothing, the shape is returned as filled so far.
 */
#include "components/QbeStatement.h"

#include "platform/SqlText.h"

#include <QRegularExpression>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

bool isTopLevelWord(const SqlToken& token, QLatin1StringView word) {
    return token.depth == 0 && token.isWord(word);
}

// The FROM part ends at the first clause that follows it, so that a trailing ORDER BY or
// GROUP BY is never read as an alias.
bool endsFromPart(const SqlToken& token) {
    return token.depth == 0 &&
           (token.isWord("WHERE"_L1) || token.isWord("GROUP"_L1) || token.isWord("ORDER"_L1) ||
            token.isWord("HAVING"_L1) || token.isWord("UNION"_L1));
}

// Each select-list item gives its last blank-separated word; DISTINCT items give none.
QStringList selectItemsOf(const QString& statement, const QList<SqlToken>& tokens, qsizetype select,
                          qsizetype from) {
    QStringList items;
    qsizetype itemBegin = select + 1;
    const auto addItem = [&](qsizetype itemEnd) {
        if (itemBegin >= itemEnd)
            return;
        const qsizetype start = tokens[itemBegin].begin;
        const QString text = statement.mid(start, tokens[itemEnd - 1].end - start);
        if (text.contains("DISTINCT"_L1, Qt::CaseInsensitive))
            return;
        // "E.NOM_EMPL Nombre" gives "Nombre", and an item without a label gives its own text,
        // "E.NOM_EMPL".
        items.append(text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).last());
    };
    for (qsizetype i = select + 1; i < from; ++i) {
        // A comma inside parentheses belongs to a function call: "COALESCE(A, 0) B, C" has two
        // items, B and C.
        if (tokens[i].depth == 0 && tokens[i].isSymbol(","_L1)) {
            addItem(i);
            itemBegin = i + 1;
        }
    }
    // The last item has no comma after it and ends at FROM.
    addItem(from);
    return items;
}

// Words that may follow the first table without being its alias.
bool isJoinWord(const SqlToken& token) {
    for (const auto word : {"JOIN"_L1, "INNER"_L1, "LEFT"_L1, "RIGHT"_L1, "FULL"_L1, "CROSS"_L1,
                            "NATURAL"_L1, "ON"_L1})
        if (token.isWord(word))
            return true;
    return false;
}

} // namespace

QbeStatementShape analyseQbeStatement(const QString& statement) {
    QbeStatementShape shape;
    const QList<SqlToken> tokens = readSql(statement).tokens;
    qsizetype from = 0;
    while (from < tokens.size() && !isTopLevelWord(tokens[from], "FROM"_L1))
        ++from;
    if (from == tokens.size())
        return shape;
    qsizetype fromEnd = from + 1;
    while (fromEnd < tokens.size() && !endsFromPart(tokens[fromEnd]))
        ++fromEnd;

    for (qsizetype i = from + 1; i < fromEnd; ++i) {
        const SqlToken& token = tokens[i];
        // Only a comma between tables sets this; tables tied by the word JOIN do not.
        shape.join = shape.join || (token.depth == 0 && token.isSymbol(","_L1));
        // Names count at any depth, so a table inside a subquery of the FROM part is noticed too.
        if (token.isName()) {
            const QString name = token.text.toUpper();
            shape.namesEmployees = shape.namesEmployees || name == "BI_EMPLE"_L1;
            shape.namesContracts = shape.namesContracts || name == "NM_CONTR"_L1;
        }
    }

    qsizetype i = from + 1;
    // The tokens are cut at fromEnd so that the name cannot run on into the next clause.
    const QStringList table = qualifiedNameAt(tokens.first(fromEnd), i);
    if (table.isEmpty())
        return shape;
    shape.companyTable = table.join(u'.');
    if (i < fromEnd && isTopLevelWord(tokens[i], "AS"_L1))
        ++i;
    // "BI_EMPLE E" gives the alias E, while "BI_EMPLE INNER JOIN ..." keeps the table's own name.
    if (i < fromEnd && tokens[i].isName() && !isJoinWord(tokens[i])) {
        shape.alias = true;
        shape.companyTable = tokens[i].text;
    }

    qsizetype select = 0;
    while (select < from && !isTopLevelWord(tokens[select], "SELECT"_L1))
        ++select;
    if (shape.join && select < from)
        shape.selectItems = selectItemsOf(statement, tokens, select, from);
    return shape;
}

} // namespace cnm
