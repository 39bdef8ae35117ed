/*
 * Decides which SQL text of a client is accepted, by reading it into tokens and raising Exception
 * at the first thing that breaks a rule. The read and change checks share one path:
 * singleStatement leaves the tokens of one statement, its opening word is tested, and
 * requireOnlyAllowedWords then goes through its names at any depth. Finding the table of a SELECT
 * starts from the same tokens but applies no keyword or table rules, so those need their own call.
 * The rewriting of parameters checks only that the text can be read.
 */
#include "server/SqlGuard.h"

#include "platform/Exceptions.h"
#include "platform/SqlText.h"

#include <QList>
#include <QSet>
#include <algorithm>

namespace cnm::server {

using namespace Qt::Literals::StringLiterals;

namespace {

// Being noreturn, it can stand as the last statement of a function that returns a value, as in
// singleTableOfFrom, and code after a failed check needs no else.
[[noreturn]] void refuse(const QString& message) {
    throw Exception(message);
}

QString problemMessage(const SqlProblem& problem) {
    // Token positions count from 0, the messages from 1: a literal opened by the first character
    // is reported at position 1.
    const qsizetype position = problem.position + 1;
    switch (problem.kind) {
    case SqlProblemKind::UnclosedLiteral:
        return QStringLiteral("The string literal that starts at position %1 is not closed")
            .arg(position);
    case SqlProblemKind::UnclosedQuotedName:
        return QStringLiteral("The quoted name that starts at position %1 is not closed")
            .arg(position);
    case SqlProblemKind::UnclosedComment:
        return QStringLiteral("The comment that starts at position %1 is not closed").arg(position);
    // PostgreSQL nests block comments while SQLite ends them at the first closing mark, so the two
    // would disagree on where the statement goes on.
    case SqlProblemKind::NestedComment:
        return QStringLiteral("Nested comments are not accepted (position %1)").arg(position);
    case SqlProblemKind::DollarSign:
        return QStringLiteral("A dollar sign outside a string literal is not accepted "
                              "(position %1)")
            .arg(position);
    case SqlProblemKind::BracketOrBackquote:
        return QStringLiteral("Brackets and backquotes are not accepted outside string literals "
                              "(position %1); quote names with double quotes")
            .arg(position);
    }
    // Reaching this is undefined behaviour, so a new SqlProblemKind needs its own case above.
    Q_UNREACHABLE();
}

// The tokens of the text, refused where the engines could read it otherwise.
QList<SqlToken> tokensOf(const QString& sql) {
    SqlReading reading = readSql(sql);
    if (reading.problem)
        refuse(problemMessage(*reading.problem));
    // The move is needed because a member of a local variable is not moved implicitly; without it
    // the list would be copied.
    return std::move(reading.tokens);
}

// `sql` must be the very text the token was read from, since only the token's offsets are used.
// Messages thus quote the client's own spelling.
QString sourceOf(const QString& sql, const SqlToken& token) {
    return sql.mid(token.begin, token.end - token.begin);
}

// The tokens of the one statement of the text: a trailing ";" is dropped, anything after it is
// a second statement.
QList<SqlToken> singleStatement(const QString& sql) {
    QList<SqlToken> tokens = tokensOf(sql);
    // Only a ";" that is a token of its own counts. In "SELECT 1; SELECT 2" the second SELECT
    // begins at offset 10 and is reported at position 11; "SELECT 1;;" is refused too, as a token
    // follows the first ";".
    const auto end = std::find_if(tokens.cbegin(), tokens.cend(),
                                  [](const SqlToken& token) { return token.isSymbol(";"_L1); });
    if (end != tokens.cend()) {
        if (end + 1 != tokens.cend())
            refuse(QStringLiteral("Only one statement is accepted; a second one starts at "
                                  "position %1")
                       .arg((end + 1)->begin + 1));
        tokens.removeLast();
    }
    // Covers empty text, text with comments only and a lone ";". Callers rely on it when they take
    // tokens.first().
    if (tokens.isEmpty())
        refuse(QStringLiteral("The SQL text holds no statement"));
    return tokens;
}

// Words that change data, schema or session, or run other code. INTO is among them because SELECT
// ... INTO creates a table in PostgreSQL. Entries must be upper case, since names are upper-cased
// before the lookup.
const QSet<QString>& changingKeywords() {
    static const QSet<QString> words{
        QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),    QStringLiteral("CREATE"),   QStringLiteral("ALTER"),
        QStringLiteral("DROP"),     QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),   QStringLiteral("COPY"),     QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),   QStringLiteral("PRAGMA"),   QStringLiteral("VACUUM"),
        QStringLiteral("REINDEX"),  QStringLiteral("INTO"),     QStringLiteral("CALL"),
        QStringLiteral("DO"),       QStringLiteral("EXECUTE"),  QStringLiteral("LOCK"),
        QStringLiteral("SET"),      QStringLiteral("RESET"),    QStringLiteral("LISTEN"),
        QStringLiteral("UNLISTEN"), QStringLiteral("NOTIFY"),   QStringLiteral("LOAD"),
    };
    return words;
}

// Functions that run SQL given as text or reach the server's files and settings: through them
// a statement could read what its names do not show.
const QSet<QString>& indirectFunctions() {
    static const QSet<QString> names{
        QStringLiteral("QUERY_TO_XML"),
        QStringLiteral("QUERY_TO_XMLSCHEMA"),
        QStringLiteral("QUERY_TO_XML_AND_XMLSCHEMA"),
        QStringLiteral("CURSOR_TO_XML"),
        QStringLiteral("CURSOR_TO_XMLSCHEMA"),
        QStringLiteral("TABLE_TO_XML"),
        QStringLiteral("TABLE_TO_XMLSCHEMA"),
        QStringLiteral("TABLE_TO_XML_AND_XMLSCHEMA"),
        QStringLiteral("SCHEMA_TO_XML"),
        QStringLiteral("SCHEMA_TO_XMLSCHEMA"),
        QStringLiteral("SCHEMA_TO_XML_AND_XMLSCHEMA"),
        QStringLiteral("DATABASE_TO_XML"),
        QStringLiteral("DATABASE_TO_XMLSCHEMA"),
        QStringLiteral("DATABASE_TO_XML_AND_XMLSCHEMA"),
        QStringLiteral("TS_STAT"),
        QStringLiteral("LO_IMPORT"),
        QStringLiteral("LO_EXPORT"),
        QStringLiteral("SET_CONFIG"),
        QStringLiteral("LOAD_EXTENSION"),
    };
    return names;
}

// Expects the name in upper case. Matching the prefix covers a new ZV_ table without a change
// here.
void requireNotServerTable(const QString& upperName) {
    if (upperName.startsWith("ZV_"_L1))
        refuse(QStringLiteral("The table %1 belongs to the server; clients cannot read or "
                              "change it")
                   .arg(upperName));
}

// Runs for every name in a statement, not just for tables, so a column or alias that starts with
// one of these prefixes is refused as well.
void requireClientVisibleName(const SqlToken& token, const QString& name) {
    requireNotServerTable(name);
    if (name.startsWith("PG_"_L1) || name.startsWith("SQLITE_"_L1) ||
        name == "INFORMATION_SCHEMA"_L1)
        refuse(QStringLiteral("%1 belongs to the database engine's own catalogue and is not "
                              "accepted in client statements")
                   .arg(name));
    if (token.kind == SqlTokenKind::Word &&
        (indirectFunctions().contains(name) || name.startsWith("DBLINK"_L1)))
        refuse(QStringLiteral("The function %1 is not accepted in client statements").arg(name));
}

// The word after FOR decides, which leaves other uses such as SUBSTRING(a FOR 3) alone. NO and KEY
// stand for FOR NO KEY UPDATE and FOR KEY SHARE.
bool isRowLock(const QList<SqlToken>& tokens, qsizetype i) {
    if (!tokens[i].isWord("FOR"_L1) || i + 1 >= tokens.size())
        return false;
    const SqlToken& next = tokens[i + 1];
    return next.isWord("UPDATE"_L1) || next.isWord("SHARE"_L1) || next.isWord("NO"_L1) ||
           next.isWord("KEY"_L1);
}

// Checks every token of a statement; `allowed` are changing keywords the statement may use.
void requireOnlyAllowedWords(const QList<SqlToken>& tokens, const QSet<QString>& allowed,
                             const QString& statementKind) {
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken& token = tokens[i];
        if (!token.isName())
            continue;
        // Comes before the keyword check so that FOR UPDATE gets the message about locks; FOR
        // SHARE would not be caught by the keywords at all.
        if (isRowLock(tokens, i))
            refuse(QStringLiteral("Row locks (FOR UPDATE, FOR SHARE) are not accepted in %1")
                       .arg(statementKind));
        const QString name = token.text.toUpper();
        // Only unquoted words can be keywords: a column quoted as "SET" passes this test.
        if (token.kind == SqlTokenKind::Word && changingKeywords().contains(name) &&
            !allowed.contains(name))
            refuse(QStringLiteral("The keyword %1 is not accepted in %2").arg(name, statementKind));
        requireClientVisibleName(token, name);
    }
}

// Skips opening parentheses, so "(SELECT 1) UNION (SELECT 2)" counts as starting with SELECT. Text
// of nothing but "(" yields the first one, which the caller then refuses. The list must not be
// empty, and the reference lives as long as the list.
const SqlToken& firstWord(const QList<SqlToken>& tokens) {
    for (const SqlToken& token : tokens)
        if (!token.isSymbol("("_L1))
            return token;
    return tokens.first();
}

// The table named at `i`, upper-cased and without its schema, moving `i` past it.
QString tableNameAt(const QList<SqlToken>& tokens, qsizetype& i, const QString& context) {
    // The last part is the table: main.zv_x gives ZV_X, so a schema in front does not hide the
    // name from the table checks.
    const QStringList parts = qualifiedNameAt(tokens, i);
    if (parts.isEmpty())
        refuse(QStringLiteral("%1 names no table").arg(context));
    return parts.last().toUpper();
}

bool isWordOf(const SqlToken& token, const QSet<QString>& words) {
    return token.kind == SqlTokenKind::Word && words.contains(token.text.toUpper());
}

// Words that can follow the table and close the FROM clause. They must be told apart from an
// alias: in "FROM t WHERE a = 1", WHERE would otherwise be skipped as the alias of t.
const QSet<QString>& clauseWords() {
    static const QSet<QString> words{
        QStringLiteral("WHERE"),  QStringLiteral("GROUP"), QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
        QStringLiteral("WINDOW"), QStringLiteral("FETCH"), QStringLiteral("FOR"),
    };
    return words;
}

// Unquoted words that begin a join; like the clause words, they are not taken for an alias.
const QSet<QString>& joinWords() {
    static const QSet<QString> words{
        QStringLiteral("JOIN"),    QStringLiteral("INNER"), QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),   QStringLiteral("FULL"),  QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("OUTER"),
    };
    return words;
}

} // namespace

void requireSingleReadStatement(const QString& sql) {
    const QList<SqlToken> tokens = singleStatement(sql);
    const SqlToken& first = firstWord(tokens);
    if (!first.isWord("SELECT"_L1) && !first.isWord("WITH"_L1))
        refuse(QStringLiteral("Only a SELECT statement is accepted here, not one that starts "
                              "with %1")
                   .arg(sourceOf(sql, first)));
    // The opening word is not enough: "WITH d AS (DELETE FROM t RETURNING a) SELECT a FROM d"
    // starts with WITH but deletes rows. The empty set allows no changing keyword anywhere.
    requireOnlyAllowedWords(tokens, {}, QStringLiteral("a read statement"));
}

ChangeStatement requireSingleChangeStatement(const QString& sql) {
    const QList<SqlToken> tokens = singleStatement(sql);
    const SqlToken& first = tokens.first();
    const bool update = first.isWord("UPDATE"_L1);
    if (!update && !first.isWord("DELETE"_L1))
        refuse(QStringLiteral("Only an UPDATE or DELETE statement is accepted here, not one "
                              "that starts with %1")
                   .arg(sourceOf(sql, first)));
    const QString kind = update ? QStringLiteral("UPDATE") : QStringLiteral("DELETE");
    // The statement's own keyword is allowed in the next check, so a repeated one has to be caught
    // here. The scan starts at 1 to leave out the opening word.
    for (qsizetype i = 1; i < tokens.size(); ++i)
        if (tokens[i].isWord("UPDATE"_L1) || tokens[i].isWord("DELETE"_L1))
            refuse(QStringLiteral("Only one UPDATE or DELETE is accepted; %1 appears again at "
                                  "position %2")
                       .arg(tokens[i].text.toUpper())
                       .arg(tokens[i].begin + 1));
    requireOnlyAllowedWords(tokens, {kind, QStringLiteral("SET")},
                            QStringLiteral("an %1 statement").arg(kind));

    // From here `i` walks over the optional words up to the table name. "UPDATE OR ABORT t SET a =
    // 1" goes from 1 to 3, where t stands.
    qsizetype i = 1;
    if (update && i + 1 < tokens.size() && tokens[i].isWord("OR"_L1))
        i += 2; // SQLite's conflict clause: UPDATE OR ABORT ...
    if (!update) {
        if (i >= tokens.size() || !tokens[i].isWord("FROM"_L1))
            refuse(QStringLiteral("DELETE needs FROM and the table"));
        ++i;
    }
    // PostgreSQL's ONLY leaves out child tables; unless skipped, it would be read as the table
    // name.
    if (i < tokens.size() && tokens[i].isWord("ONLY"_L1))
        ++i;
    const QString table = tableNameAt(tokens, i, kind);
    requireClientWritableTable(table);
    return {update ? ChangeKind::Update : ChangeKind::Delete, table};
}

QString singleTableOfFrom(const QString& selectSql) {
    const QList<SqlToken> tokens = singleStatement(selectSql);
    if (!tokens.first().isWord("SELECT"_L1))
        refuse(QStringLiteral("Only a plain SELECT has a single table to change"));
    qsizetype from = -1;
    // Runs to the end even after FROM is found, because a UNION comes after it.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken& token = tokens[i];
        // Only the outermost level counts: in "SELECT (SELECT MAX(b) FROM u) FROM t" the inner
        // FROM lies deeper, so the table is T.
        if (token.depth != 0)
            continue;
        if (token.isWord("UNION"_L1) || token.isWord("INTERSECT"_L1) || token.isWord("EXCEPT"_L1))
            refuse(QStringLiteral("A compound SELECT has no single table to change"));
        if (from < 0 && token.isWord("FROM"_L1))
            from = i;
    }
    if (from < 0)
        refuse(QStringLiteral("The SELECT has no FROM clause"));

    qsizetype i = from + 1;
    if (i < tokens.size() && tokens[i].isSymbol("("_L1))
        refuse(QStringLiteral("The FROM clause holds a sub-select; it has no single table"));
    const QString table = tableNameAt(tokens, i, QStringLiteral("The FROM clause"));
    if (i < tokens.size() && tokens[i].isWord("AS"_L1))
        ++i;
    if (i < tokens.size() && tokens[i].isName() && !isWordOf(tokens[i], clauseWords()) &&
        !isWordOf(tokens[i], joinWords()))
        ++i; // the alias
    // Nothing or a clause word after the table and its alias proves there is just one: "FROM
    // main.t AS x WHERE a = 1" returns T. The checks below only choose the message for the
    // refusal.
    if (i == tokens.size() || isWordOf(tokens[i], clauseWords()))
        return table;
    if (tokens[i].isSymbol(","_L1))
        refuse(QStringLiteral("The FROM clause names several tables"));
    if (isWordOf(tokens[i], joinWords()))
        refuse(QStringLiteral("The FROM clause holds a join"));
    refuse(QStringLiteral("Unexpected %1 after the table of the FROM clause")
               .arg(sourceOf(selectSql, tokens[i])));
}

void requireClientWritableTable(const QString& table) {
    // Callers may pass a name in any case or with blanks around it, but without a schema, because
    // the whole name is compared.
    const QString name = table.trimmed().toUpper();
    requireNotServerTable(name);
    if (name == "GN_USUAR"_L1 || name == "GN_UEMPR"_L1)
        refuse(QStringLiteral("The table %1 holds the users' access rights; clients cannot "
                              "change it")
                   .arg(name));
}

// "SELECT a FROM t WHERE b=:ID AND c=?" becomes "SELECT a FROM t WHERE b=? AND c=?" with the
// parameters "ID" and "".
PositionalStatement toPositional(const QString& sql) {
    PositionalStatement result;
    // Stays 0 until the first token is copied, so blanks or comments in front of it add nothing.
    qsizetype previousEnd = 0;
    for (const SqlToken& token : tokensOf(sql)) {
        // Blanks and comments between tokens become one blank; adjacent tokens stay adjacent.
        if (token.begin > previousEnd && previousEnd > 0)
            result.sql.append(u' ');
        if (token.kind == SqlTokenKind::NamedParameter || token.kind == SqlTokenKind::Marker) {
            result.sql.append(u'?');
            result.parameters.append(token.kind == SqlTokenKind::Marker ? QString() : token.text);
        } else {
            // Copied from the source rather than from token.text, which keeps literals and quoted
            // names as written.
            result.sql.append(QStringView(sql).mid(token.begin, token.end - token.begin));
        }
        previousEnd = token.end;
    }
    return result;
}

} // namespace cnm::server
