#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cnm {

// SQL text split into tokens as SQLite and PostgreSQL read it: string literals with ''
// escapes (and backslash escapes after PostgreSQL's E prefix), "quoted names", -- and /* */
// comments, :NAME parameters, ? markers and "::" casts. Everything that looks into a statement
// reads it here, so that the server's checks, the client's parameters and the change log's
// table name always see the same tokens.

enum class SqlTokenKind { Word, QuotedName, Literal, Number, NamedParameter, Marker, Symbol };

struct SqlToken {
    SqlTokenKind kind;
    // Words as written, quoted names without their quotes, parameter names without the colon,
    // anything else as in the text.
    QString text;
    qsizetype begin = 0;
    qsizetype end = 0; // one past the last character in the text
    int depth = 0;     // parentheses open around the token

    // Case-insensitive, as the engines read keywords.
    bool isWord(QLatin1StringView word) const;
    bool isSymbol(QLatin1StringView symbol) const {
        return kind == SqlTokenKind::Symbol && text == symbol;
    }
    bool isName() const { return kind == SqlTokenKind::Word || kind == SqlTokenKind::QuotedName; }
};

enum class SqlProblemKind {
    // The reading ends here.
    UnclosedLiteral,
    UnclosedQuotedName,
    UnclosedComment,
    // The engines read these differently. The reader reads on: a nested comment ends at the
    // first "*/" and bracketed or backquoted names are quoted names, as in SQLite; a dollar
    // sign or a lone "]" is a symbol of its own.
    NestedComment,
    DollarSign,
    BracketOrBackquote,
};

struct SqlProblem {
    SqlProblemKind kind;
    qsizetype position; // of the character where the problem starts
};

struct SqlReading {
    QList<SqlToken> tokens;
    // The first place where the tokens may not be what the engines read; none when the whole
    // text reads the same on both.
    std::optional<SqlProblem> problem;
};

SqlReading readSql(const QString& sql);

// The parts of the dotted name that starts at tokens[i] (schema.table or table), moving `i`
// past it; empty when no name starts there.
QStringList qualifiedNameAt(const QList<SqlToken>& tokens, qsizetype& i);

} // namespace cnm
