#pragma once

#include <QString>
#include <QStringList>

namespace cnm::server {

// Checks of the SQL text that clients send. They read the text with readSql, the reader the
// client finds its parameters with, and raise Exception with a message naming what they
// refuse. Text the two engines would read differently (dollar quoting, bracket or backquote
// identifiers, nested comments) is refused, and so is text that does not read to its end.

enum class ChangeKind { Update, Delete };

// One SELECT (or WITH ... SELECT) that changes nothing, takes no locks and names none of the
// server's own tables or the engines' catalogues. A trailing ";" is allowed.
void requireSingleReadStatement(const QString& sql);

struct ChangeStatement {
    ChangeKind kind;
    QString table; // upper-cased, without schema
};

// One UPDATE or DELETE of a table that clients may change, and nothing else.
ChangeStatement requireSingleChangeStatement(const QString& sql);

// The one table of a SELECT's FROM clause, upper-cased and without schema or alias. Raises for
// a join, a sub-select in the FROM clause, several tables, a compound select or a WITH query.
QString singleTableOfFrom(const QString& selectSql);

// Raises for tables that clients never change: the server's own (ZV_) and the users and their
// companies, which decide what every session may do.
void requireClientWritableTable(const QString& table);

// A statement whose parameters are all "?" markers, for binding by position, so that the
// parameters bound are exactly the ones the engine sees.
struct PositionalStatement {
    QString sql;            // comments dropped, every :NAME and ? replaced by "?"
    QStringList parameters; // one per marker, in order: the name without ':', empty for '?'
};

PositionalStatement toPositional(const QString& sql);

} // namespace cnm::server
