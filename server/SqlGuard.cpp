#include "server/SqlGuard.h"

#include "platform/Exceptions.h"

#include <QList>
#include <QSet>
#include <algorithm>

namespace cnm::server {

using namespace Qt::Literals::StringLiterals;

namespace {

enum class TokenKind { Word, QuotedName, Literal, Number, NamedParameter, Marker, Symbol };

struct Token {
    TokenKind kind;
    QString text; // words and quoted names upper-cased; parameter names as written
    qsizetype begin = 0;
    qsizetype end = 0; // one past the last character in the source text

    bool isWord(QLatin1StringView word) const { return kind == TokenKind::Word && text == word; }
    bool isSymbol(QLatin1StringView symbol) const {
        return kind == TokenKind::Symbol && text == symbol;
    }
    bool isName() const { return kind == TokenKind::Word || kind == TokenKind::QuotedName; }
};

[[noreturn]] void refuse(const QString& message) {
    throw Exception(message);
}

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isWordPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

class Tokenizer {
public:
    explicit Tokenizer(const QString& sql) : sql_(sql) {}

    QList<Token> run() {
        QList<Token> tokens;
        while (skipBlanksAndComments()) {
            const qsizetype begin = pos_;
            const QChar c = sql_[pos_];
            if (c == u'\'') {
                const bool escapes =
                    !tokens.isEmpty() && tokens.last().isWord("E"_L1) && tokens.last().end == begin;
                tokens.append(quoted(TokenKind::Literal, u'\'', escapes, begin));
            } else if (c == u'"') {
                Token name = quoted(TokenKind::QuotedName, u'"', false, begin);
                name.text = name.text.toUpper();
                tokens.append(name);
            } else if (isWordStart(c)) {
                tokens.append({TokenKind::Word, takeWhile(isWordPart).toUpper(), begin, pos_});
            } else if (c.isDigit() || (c == u'.' && peek(1).isDigit())) {
                takeWhile([](QChar d) { return d.isLetterOrNumber() || d == u'_' || d == u'.'; });
                tokens.append({TokenKind::Number, sql_.mid(begin, pos_ - begin), begin, pos_});
            } else if (c == u':' && peek(1) == u':') {
                pos_ += 2;
                tokens.append({TokenKind::Symbol, QStringLiteral("::"), begin, pos_});
            } else if (c == u':' && (peek(1).isLetterOrNumber() || peek(1) == u'_')) {
                ++pos_;
                tokens.append({TokenKind::NamedParameter, takeWhile(isWordPart), begin, pos_});
            } else if (c == u'?') {
                ++pos_;
                tokens.append({TokenKind::Marker, QStringLiteral("?"), begin, pos_});
            } else if (c == u'$') {
                refuse(QStringLiteral("A dollar sign outside a string literal is not accepted "
                                      "(position %1)")
                           .arg(begin + 1));
            } else if (c == u'[' || c == u']' || c == u'`') {
                refuse(QStringLiteral("Brackets and backquotes are not accepted outside string "
                                      "literals (position %1); quote names with double quotes")
                           .arg(begin + 1));
            } else {
                ++pos_;
                tokens.append({TokenKind::Symbol, QString(c), begin, pos_});
            }
        }
        return tokens;
    }

private:
    QChar peek(qsizetype ahead) const {
        return pos_ + ahead < sql_.size() ? sql_[pos_ + ahead] : QChar();
    }

    template <typename Predicate> QString takeWhile(Predicate accepts) {
        const qsizetype begin = pos_;
        while (pos_ < sql_.size() && accepts(sql_[pos_]))
            ++pos_;
        return sql_.mid(begin, pos_ - begin);
    }

    // Moves past blanks and comments; false at the end of the text.
    bool skipBlanksAndComments() {
        while (pos_ < sql_.size()) {
            if (sql_[pos_].isSpace()) {
                ++pos_;
            } else if (sql_[pos_] == u'-' && peek(1) == u'-') {
                while (pos_ < sql_.size() && sql_[pos_] != u'\n')
                    ++pos_;
            } else if (sql_[pos_] == u'/' && peek(1) == u'*') {
                skipBlockComment();
            } else {
                return true;
            }
        }
        return false;
    }

    // PostgreSQL nests block comments and SQLite does not, so an inner "/*" is refused.
    void skipBlockComment() {
        const qsizetype begin = pos_;
        pos_ += 2;
        while (pos_ < sql_.size()) {
            if (sql_[pos_] == u'*' && peek(1) == u'/') {
                pos_ += 2;
                return;
            }
            if (sql_[pos_] == u'/' && peek(1) == u'*')
                refuse(
                    QStringLiteral("Nested comments are not accepted (position %1)").arg(pos_ + 1));
            ++pos_;
        }
        refuse(
            QStringLiteral("The comment that starts at position %1 is not closed").arg(begin + 1));
    }

    // A literal or quoted name; a doubled quote stands for itself, and in E'...' literals a
    // backslash escapes the next character.
    Token quoted(TokenKind kind, QChar quote, bool backslashEscapes, qsizetype begin) {
        QString content;
        ++pos_;
        while (pos_ < sql_.size()) {
            const QChar c = sql_[pos_];
            if (backslashEscapes && c == u'\\' && pos_ + 1 < sql_.size()) {
                content.append(sql_[pos_ + 1]);
                pos_ += 2;
            } else if (c == quote && peek(1) == quote) {
                content.append(quote);
                pos_ += 2;
            } else if (c == quote) {
                ++pos_;
                return {kind, content, begin, pos_};
            } else {
                content.append(c);
                ++pos_;
            }
        }
        refuse(kind == TokenKind::Literal
                   ? QStringLiteral("The string literal that starts at position %1 is not closed")
                         .arg(begin + 1)
                   : QStringLiteral("The quoted name that starts at position %1 is not closed")
                         .arg(begin + 1));
    }

    const QString& sql_;
    qsizetype pos_ = 0;
};

// The tokens of the one statement of the text: a trailing ";" is dropped, anything after it is
// a second statement.
QList<Token> singleStatement(const QString& sql) {
    QList<Token> tokens = Tokenizer(sql).run();
    const auto end = std::find_if(tokens.cbegin(), tokens.cend(),
                                  [](const Token& token) { return token.isSymbol(";"_L1); });
    if (end != tokens.cend()) {
        if (end + 1 != tokens.cend())
            refuse(QStringLiteral("Only one statement is accepted; a second one starts at "
                                  "position %1")
                       .arg((end + 1)->begin + 1));
        tokens.removeLast();
    }
    if (tokens.isEmpty())
        refuse(QStringLiteral("The SQL text holds no statement"));
    return tokens;
}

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

void requireNotServerTable(const QString& upperName) {
    if (upperName.startsWith("ZV_"_L1))
        refuse(QStringLiteral("The table %1 belongs to the server; clients cannot read or "
                              "change it")
                   .arg(upperName));
}

void requireClientVisibleName(const Token& token) {
    const QString& name = token.text;
    requireNotServerTable(name);
    if (name.startsWith("PG_"_L1) || name.startsWith("SQLITE_"_L1) ||
        name == "INFORMATION_SCHEMA"_L1)
        refuse(QStringLiteral("%1 belongs to the database engine's own catalogue and is not "
                              "accepted in client statements")
                   .arg(name));
    if (token.kind == TokenKind::Word &&
        (indirectFunctions().contains(name) || name.startsWith("DBLINK"_L1)))
        refuse(QStringLiteral("The function %1 is not accepted in client statements").arg(name));
}

bool isRowLock(const QList<Token>& tokens, qsizetype i) {
    if (!tokens[i].isWord("FOR"_L1) || i + 1 >= tokens.size())
        return false;
    const Token& next = tokens[i + 1];
    return next.isWord("UPDATE"_L1) || next.isWord("SHARE"_L1) || next.isWord("NO"_L1) ||
           next.isWord("KEY"_L1);
}

// Checks every token of a statement; `allowed` are changing keywords the statement may use.
void requireOnlyAllowedWords(const QList<Token>& tokens, const QSet<QString>& allowed,
                             const QString& statementKind) {
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (!token.isName())
            continue;
        if (isRowLock(tokens, i))
            refuse(QStringLiteral("Row locks (FOR UPDATE, FOR SHARE) are not accepted in %1")
                       .arg(statementKind));
        if (token.kind == TokenKind::Word && changingKeywords().contains(token.text) &&
            !allowed.contains(token.text))
            refuse(QStringLiteral("The keyword %1 is not accepted in %2")
                       .arg(token.text, statementKind));
        requireClientVisibleName(token);
    }
}

const Token& firstWord(const QList<Token>& tokens) {
    for (const Token& token : tokens)
        if (!token.isSymbol("("_L1))
            return token;
    return tokens.first();
}

// The table named at `i` (schema.table or table), moving `i` past it.
QString tableNameAt(const QList<Token>& tokens, qsizetype& i, const QString& context) {
    if (i >= tokens.size() || !tokens[i].isName())
        refuse(QStringLiteral("%1 names no table").arg(context));
    QString name = tokens[i++].text;
    if (i + 1 < tokens.size() && tokens[i].isSymbol("."_L1) && tokens[i + 1].isName()) {
        name = tokens[i + 1].text;
        i += 2;
    }
    return name;
}

const QSet<QString>& clauseWords() {
    static const QSet<QString> words{
        QStringLiteral("WHERE"),  QStringLiteral("GROUP"), QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
        QStringLiteral("WINDOW"), QStringLiteral("FETCH"), QStringLiteral("FOR"),
    };
    return words;
}

bool isClauseWord(const Token& token) {
    return token.kind == TokenKind::Word && clauseWords().contains(token.text);
}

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
    const QList<Token> tokens = singleStatement(sql);
    const Token& first = firstWord(tokens);
    if (!first.isWord("SELECT"_L1) && !first.isWord("WITH"_L1))
        refuse(QStringLiteral("Only a SELECT statement is accepted here, not one that starts "
                              "with %1")
                   .arg(sql.mid(first.begin, first.end - first.begin)));
    requireOnlyAllowedWords(tokens, {}, QStringLiteral("a read statement"));
}

ChangeStatement requireSingleChangeStatement(const QString& sql) {
    const QList<Token> tokens = singleStatement(sql);
    const Token& first = tokens.first();
    const bool update = first.isWord("UPDATE"_L1);
    if (!update && !first.isWord("DELETE"_L1))
        refuse(QStringLiteral("Only an UPDATE or DELETE statement is accepted here, not one "
                              "that starts with %1")
                   .arg(sql.mid(first.begin, first.end - first.begin)));
    const QString kind = update ? QStringLiteral("UPDATE") : QStringLiteral("DELETE");
    for (qsizetype i = 1; i < tokens.size(); ++i)
        if (tokens[i].isWord("UPDATE"_L1) || tokens[i].isWord("DELETE"_L1))
            refuse(QStringLiteral("Only one UPDATE or DELETE is accepted; %1 appears again at "
                                  "position %2")
                       .arg(tokens[i].text)
                       .arg(tokens[i].begin + 1));
    requireOnlyAllowedWords(tokens, {kind, QStringLiteral("SET")},
                            QStringLiteral("an %1 statement").arg(kind));

    qsizetype i = 1;
    if (update && i + 1 < tokens.size() && tokens[i].isWord("OR"_L1))
        i += 2; // SQLite's conflict clause: UPDATE OR ABORT ...
    if (!update) {
        if (i >= tokens.size() || !tokens[i].isWord("FROM"_L1))
            refuse(QStringLiteral("DELETE needs FROM and the table"));
        ++i;
    }
    if (i < tokens.size() && tokens[i].isWord("ONLY"_L1))
        ++i;
    const QString table = tableNameAt(tokens, i, kind);
    requireClientWritableTable(table);
    return {update ? ChangeKind::Update : ChangeKind::Delete, table};
}

QString singleTableOfFrom(const QString& selectSql) {
    const QList<Token> tokens = singleStatement(selectSql);
    if (!tokens.first().isWord("SELECT"_L1))
        refuse(QStringLiteral("Only a plain SELECT has a single table to change"));
    int depth = 0;
    qsizetype from = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.isSymbol("("_L1))
            ++depth;
        else if (token.isSymbol(")"_L1))
            --depth;
        else if (depth == 0 && (token.isWord("UNION"_L1) || token.isWord("INTERSECT"_L1) ||
                                token.isWord("EXCEPT"_L1)))
            refuse(QStringLiteral("A compound SELECT has no single table to change"));
        else if (depth == 0 && from < 0 && token.isWord("FROM"_L1))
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
    if (i < tokens.size() && tokens[i].isName() && !isClauseWord(tokens[i]) &&
        !(tokens[i].kind == TokenKind::Word && joinWords().contains(tokens[i].text)))
        ++i; // the alias
    if (i == tokens.size() || isClauseWord(tokens[i]))
        return table;
    if (tokens[i].isSymbol(","_L1))
        refuse(QStringLiteral("The FROM clause names several tables"));
    if (tokens[i].kind == TokenKind::Word && joinWords().contains(tokens[i].text))
        refuse(QStringLiteral("The FROM clause holds a join"));
    refuse(QStringLiteral("Unexpected %1 after the table of the FROM clause")
               .arg(selectSql.mid(tokens[i].begin, tokens[i].end - tokens[i].begin)));
}

void requireClientWritableTable(const QString& table) {
    const QString name = table.trimmed().toUpper();
    requireNotServerTable(name);
    if (name == "GN_USUAR"_L1 || name == "GN_UEMPR"_L1)
        refuse(QStringLiteral("The table %1 holds the users' access rights; clients cannot "
                              "change it")
                   .arg(name));
}

PositionalStatement toPositional(const QString& sql) {
    PositionalStatement result;
    qsizetype previousEnd = 0;
    for (const Token& token : Tokenizer(sql).run()) {
        // Blanks and comments between tokens become one blank; adjacent tokens stay adjacent.
        if (token.begin > previousEnd && previousEnd > 0)
            result.sql.append(u' ');
        if (token.kind == TokenKind::NamedParameter || token.kind == TokenKind::Marker) {
            result.sql.append(u'?');
            result.parameters.append(token.kind == TokenKind::Marker ? QString() : token.text);
        } else {
            result.sql.append(QStringView(sql).mid(token.begin, token.end - token.begin));
        }
        previousEnd = token.end;
    }
    return result;
}

} // namespace cnm::server
