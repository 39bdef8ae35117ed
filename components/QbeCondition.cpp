/*
 * Turns what the user typed against each field into the where and order by text of a query.
 * qbeCondition trims the entries, drops the empty, refused and unfilled ones, and has rowCondition
 * write the others by field type; orderText adds the sorting at the end. A dropped entry leaves no
 * trace in the text and raises no error.
 */
#include "components/QbeCondition.h"

#include <QRegularExpression>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// The blanks and the hyphen belong to the ending, so a field whose name merely ends in ASC or DESC
// is not cut.
constexpr auto ascending = " - ASC"_L1;
constexpr auto descending = " - DESC"_L1;

// Finds the pattern anywhere in the text; one that must hold at the start brings its own ^.
bool matches(const QString& text, const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption)
        .match(text)
        .hasMatch();
}

bool readsAsNumber(const QString& text) {
    bool number = false;
    text.trimmed().toDouble(&number);
    return number;
}

// The user's own text that stands for nothing yet: the bare date pattern, a date pattern
// not filled in, or a string expression holding an empty literal.
bool isUnfilled(const QbeFieldEntry& entry, const QbeConditionOptions& options) {
    const QString& expression = entry.expression;
    if (!options.dateFormat.isEmpty() &&
        expression.compare(options.dateFormat, Qt::CaseInsensitive) == 0)
        return true;
    if (entry.type == u'D') {
        // Escaped, because a separator such as "." would otherwise match any character. With "/",
        // DD/03/2024 still has a letter beside a separator and counts as unfilled, 05/03/2024 does
        // not.
        const QString separator = QRegularExpression::escape(QString(options.dateSeparator));
        const QRegularExpression pattern(u"[YMD]"_s + separator + u"|"_s + separator + u"[YMD]"_s,
                                         QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(expression).hasMatch())
            return true;
    }
    return entry.type == u'S' && expression.contains("''"_L1) &&
           !expression.contains("EXPR"_L1, Qt::CaseInsensitive);
}

// One row's condition, or nothing when the row gives none.
QString rowCondition(const QbeFieldEntry& entry, const QString& reference) {
    const QString& expression = entry.expression;
    // The user's own condition: expr (A > B) gives (A > B), without the field's reference. It is
    // tested first, so that a NULL inside it does not lead to the cases by type.
    const QRegularExpression expr(u"^\\s*expr\\s*(\\(.*\\))\\s*$"_s,
                                  QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = expr.match(expression); match.hasMatch())
        return match.captured(1);
    // The word boundaries keep a text such as NULLABLE from counting as NULL.
    const bool null = matches(expression, "\\bNULL\\b");
    const bool startsWithDigit = !expression.isEmpty() && expression.front().isDigit();
    switch (entry.type.unicode()) {
    // For T.NAME, IS NULL gives (UPPER(T.NAME) IS NULL), 123 gives (T.NAME = '123') and a% gives
    // (UPPER(T.NAME) like UPPER('a%')).
    case u'S':
        if (null)
            return u"(UPPER("_s + reference + u") "_s + expression + u')';
        // IN needs a blank or a parenthesis after it, so INDIGO is compared as text.
        if (matches(expression, "^(IN[\\s(]|=|<>)"))
            return u'(' + reference + u' ' + expression + u')';
        if (readsAsNumber(expression))
            return u'(' + reference + u" = "_s + qbeQuoted(expression) + u')';
        return u"(UPPER("_s + reference + u") like UPPER("_s + qbeQuoted(expression) + u"))"_s;
    case u'M':
        if (null)
            return u'(' + reference + u' ' + expression + u')';
        // An empty result makes qbeCondition skip the row.
        if (matches(expression, "^IN\\s"))
            return {};
        return u'(' + reference + u" like "_s + qbeQuoted(expression) + u')';
    case u'D':
        // A leading digit means a bare date, which gets the = and the quotes; other text must
        // bring its own operator.
        if (startsWithDigit)
            return u'(' + reference + u" = "_s + qbeQuoted(expression) + u')';
        return u'(' + reference + u' ' + expression + u')';
    default:
        // As for dates but unquoted: 10 gives (T.X=10) and >10 gives (T.X >10).
        if (startsWithDigit)
            return u'(' + reference + u'=' + expression + u')';
        return u'(' + reference + u' ' + expression + u')';
    }
}

// With the prefix "T.", "NAME - DESC" becomes T.NAME DESC; an entry without an ending sorts
// ascending.
QString orderText(const QStringList& orderEntries, const QString& prefix) {
    QStringList parts;
    for (const QString& entry : orderEntries) {
        const bool descendingEntry = entry.endsWith(descending, Qt::CaseInsensitive);
        QString field = entry;
        if (descendingEntry)
            field.chop(descending.size());
        else if (entry.endsWith(ascending, Qt::CaseInsensitive))
            field.chop(ascending.size());
        field = field.trimmed();
        if (field.isEmpty())
            continue;
        if (!field.contains(u'.'))
            field.prepend(prefix);
        parts.append(field + (descendingEntry ? u" DESC"_s : u" ASC"_s));
    }
    return parts.isEmpty() ? QString() : u" order by "_s + parts.join(u',');
}

} // namespace

QString qbeQuoted(const QString& value) {
    QString quoted = value;
    quoted.replace(u'\'', "''"_L1);
    return u'\'' + quoted + u'\'';
}

bool isRefusedQbeExpression(const QString& expression) {
    // The words are found anywhere in the expression, inside longer words and quoted texts too.
    for (const auto word : {"SELECT"_L1, "INSERT"_L1, "DELETE"_L1, "UPDATE"_L1, "CREATE"_L1,
                            "ALTER"_L1, "MODIFY"_L1, "DROP"_L1, "GRANT"_L1})
        if (expression.contains(word, Qt::CaseInsensitive))
            return true;
    return matches(expression, "ORDER\\s+BY");
}

QString qbeCondition(const QList<QbeFieldEntry>& entries, const QStringList& orderEntries,
                     const QbeConditionOptions& options) {
    QString text;
    bool first = true;
    // A copy, so that trimming leaves the caller's entries alone.
    for (QbeFieldEntry entry : entries) {
        entry.expression = entry.expression.trimmed();
        if (entry.expression.isEmpty() || isRefusedQbeExpression(entry.expression) ||
            isUnfilled(entry, options))
            continue;
        const QString reference =
            entry.reference.contains(u'.') ? entry.reference : options.prefix + entry.reference;
        const QString condition = rowCondition(entry, reference);
        if (condition.isEmpty())
            continue;
        text += (first && options.openingWhere) ? u" where "_s : u" and "_s;
        text += condition;
        // Cleared only once a condition is written, so that skipped rows before it do not use up
        // the "where".
        first = false;
    }
    return text + orderText(orderEntries, options.prefix);
}

} // namespace cnm
