#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cnm {

// One queryable field of the dialog: its reference in the statement, its label, its type
// letter ("S" string, "D" date, "M" memo, "I" any other) and what the user typed.
struct QbeFieldEntry {
    QString reference;
    QString label;
    QChar type;
    QString expression;
};

struct QbeConditionOptions {
    QString prefix;            // "ALIAS." for a single table with an alias, else empty
    bool openingWhere = false; // no condition precedes the user's: the first opens with WHERE
    QString dateFormat;        // e.g. "yyyy-mm-dd"; an untouched pattern is no condition
    QChar dateSeparator = u'-';
};

// Single quotes doubled, the whole enclosed in single quotes.
QString qbeQuoted(const QString& value);

// An expression that holds a word that writes or a second statement is no expression.
bool isRefusedQbeExpression(const QString& expression);

// The condition and order text that the dialog's rows and order entries ("FIELD - ASC")
// stand for, ready to append to the statement.
QString qbeCondition(const QList<QbeFieldEntry>& entries, const QStringList& orderEntries,
                     const QbeConditionOptions& options);

} // namespace cnm
