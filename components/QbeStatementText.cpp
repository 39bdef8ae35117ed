/*
 * Composes the statement to run from a base statement, a company code, column filters and the
 * user's condition text. The base is cut into its clauses and the user's text into conditions and
 * an ORDER BY, and the pieces are put back in clause order, so that new conditions land before any
 * grouping, order or limit. qbeStatement adds to the base as it stands; qbeJoinStatement builds a
 * new SELECT around the base's FROM and WHERE parts, with the contract and employee tables joined
 * in as the filters need them.
 */
#include "components/QbeStatementText.h"

#include "components/QbeCondition.h"
#include "platform/SqlText.h"

#include <QRegularExpression>
#include <optional>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// A blank code and "0" both stand for no company, and then no company condition is added.
bool isCompanySet(const QString& code) {
    const QString trimmed = code.trimmed();
    return !trimmed.isEmpty() && trimmed != "0"_L1;
}

// Columns compared as text, without regard to case.
bool isTextFilter(const QString& column) {
    for (const auto name :
         {"COD_CARG"_L1, "TIP_CONT"_L1, "TIP_SALA"_L1, "FOR_PAGO"_L1, "IDE_ARBO"_L1, "NOM_EMPL"_L1,
          "APE_EMPL"_L1, "TIP_DOCU"_L1, "COD_INTE"_L1, "SEX_EMPL"_L1, "NAC_IONA"_L1, "EST_CIVI"_L1,
          "REL_EMPL"_L1})
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString filterCondition(const QString& table, const QbeColumnFilter& filter) {
    const QString value = filter.value.trimmed();
    const QString column = table + u'.' + filter.column;
    // "ana%" on NOM_EMPL gives (UPPER(BI_EMPLE.NOM_EMPL) LIKE UPPER('ana%')); without a wildcard
    // the whole value must match.
    if (isTextFilter(filter.column))
        return u"(UPPER("_s + column + u") LIKE UPPER("_s + qbeQuoted(value) + u"))"_s;
    // front() needs a value that is not empty, which filled() has seen to. A value that does not
    // start with a digit brings its own operator: ">5" gives (T.COL >5), while "12" gives
    // (T.COL='12').
    if (!value.front().isDigit())
        return u'(' + column + u' ' + value + u')';
    return u'(' + column + u'=' + qbeQuoted(value) + u')';
}

// Blank and refused filters are dropped here, so an empty result tells the caller that the table
// need not be joined for them.
QList<QbeColumnFilter> filled(const QList<QbeColumnFilter>& filters) {
    QList<QbeColumnFilter> result;
    for (const QbeColumnFilter& filter : filters)
        if (!filter.value.trimmed().isEmpty() && !isRefusedQbeExpression(filter.value))
            result.append(filter);
    return result;
}

// The base statement cut at its clauses, as the text between their keywords. A condition
// added to it goes at the end of its WHERE part, before the clauses that follow.
struct BaseParts {
    bool readable = false; // the reader saw the whole statement
    QString head;          // up to and including the WHERE keyword, or the whole FROM part
    QString from;          // the FROM part less its keyword
    bool hasWhere = false;
    QString where;             // the WHERE part less its keyword
    bool whereHoldsOr = false; // an OR outside parentheses: ANDed as it is, it would narrow
                               // its last term only
    QString grouping;          // GROUP BY, HAVING, WINDOW
    QString orderBy;           // ORDER BY and its terms
    QString limit;             // LIMIT, OFFSET, FETCH
};

// The values serve as indexes into the six places of partsOf's array, and their order is the order
// of the clauses. A new clause needs its place in both.
enum class Clause { Select, From, Where, Grouping, OrderBy, Limit };

// The clause that a word outside parentheses opens, if any; clauses come in this order only.
std::optional<Clause> clauseOpenedBy(const QList<SqlToken>& tokens, qsizetype i) {
    const SqlToken& token = tokens[i];
    if (token.depth != 0)
        return std::nullopt;
    if (token.isWord("FROM"_L1))
        return Clause::From;
    if (token.isWord("WHERE"_L1))
        return Clause::Where;
    if (token.isWord("GROUP"_L1) || token.isWord("HAVING"_L1) || token.isWord("WINDOW"_L1))
        return Clause::Grouping;
    // ORDER counts only with BY after it, so the word alone does not cut the statement.
    if (token.isWord("ORDER"_L1) && i + 1 < tokens.size() && tokens[i + 1].isWord("BY"_L1))
        return Clause::OrderBy;
    if (token.isWord("LIMIT"_L1) || token.isWord("OFFSET"_L1) || token.isWord("FETCH"_L1))
        return Clause::Limit;
    return std::nullopt;
}

BaseParts partsOf(const QString& statement) {
    const SqlReading reading = readSql(statement);
    QList<SqlToken> tokens = reading.tokens;
    BaseParts parts;
    // After an unclosed literal, quoted name or comment, the ends of the clauses cannot be told.
    // Any other problem still leaves tokens to cut by.
    parts.readable =
        !reading.problem || (reading.problem->kind != SqlProblemKind::UnclosedLiteral &&
                             reading.problem->kind != SqlProblemKind::UnclosedQuotedName &&
                             reading.problem->kind != SqlProblemKind::UnclosedComment);
    // A closing semicolon is left out of the parts, since more text will follow them.
    if (!tokens.isEmpty() && tokens.last().isSymbol(";"_L1))
        tokens.removeLast();
    if (!parts.readable || tokens.isEmpty())
        return parts;

    // The first token of each clause, keyword included; -1 for a clause not there.
    qsizetype first[6] = {0, -1, -1, -1, -1, -1};
    // A clause is taken only if it comes later than the last one opened. In "WHERE A IS DISTINCT
    // FROM B" the second FROM is therefore passed over, and HAVING after GROUP BY stays in the
    // same part.
    int current = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (const auto clause = clauseOpenedBy(tokens, i);
            clause && static_cast<int>(*clause) > current && first[static_cast<int>(*clause)] < 0)
            first[current = static_cast<int>(*clause)] = i;

    // A clause runs up to the next one present: with FROM at token 2, no WHERE and ORDER BY at
    // token 4, FROM ends at 4. The last clause ends with the tokens.
    const auto endOf = [&](int clause) {
        for (int next = clause + 1; next < 6; ++next)
            if (first[next] >= 0)
                return first[next];
        return tokens.size();
    };
    // The text is copied from the statement, not rebuilt from tokens, so the spacing and literals
    // inside a part stay as written.
    const auto textOf = [&](qsizetype begin, qsizetype end) {
        return begin >= end
                   ? QString()
                   : statement.mid(tokens[begin].begin, tokens[end - 1].end - tokens[begin].begin);
    };
    // `keywords` is the number of leading tokens to leave out: 1 drops FROM or WHERE, while 0
    // keeps the keywords of the clauses that are put back whole.
    const auto clauseText = [&](Clause clause, qsizetype keywords) {
        const int index = static_cast<int>(clause);
        return first[index] < 0 ? QString() : textOf(first[index] + keywords, endOf(index));
    };

    const int where = static_cast<int>(Clause::Where);
    // With a WHERE, the head runs to the start of the first condition and so keeps the blank after
    // the keyword. "SELECT * FROM T WHERE A=1 ORDER BY B" gives the head "SELECT * FROM T WHERE ",
    // the where "A=1" and the order "ORDER BY B". Without one, the head stops at the last token
    // before the next clause.
    const qsizetype headEnd = first[where] >= 0 ? first[where] + 1 : endOf(where);
    parts.head = headEnd < tokens.size() && first[where] >= 0
                     ? statement.left(tokens[headEnd].begin)
                     : statement.left(tokens[headEnd - 1].end);
    parts.from = clauseText(Clause::From, 1);
    parts.hasWhere = first[where] >= 0;
    parts.where = clauseText(Clause::Where, 1);
    for (qsizetype i = headEnd; first[where] >= 0 && i < endOf(where); ++i)
        parts.whereHoldsOr =
            parts.whereHoldsOr || (tokens[i].depth == 0 && tokens[i].isWord("OR"_L1));
    parts.grouping = clauseText(Clause::Grouping, 0);
    parts.orderBy = clauseText(Clause::OrderBy, 0);
    parts.limit = clauseText(Clause::Limit, 0);
    return parts;
}

// The user's condition text split into its conditions and its own ORDER BY, if it has one.
struct ConditionParts {
    QString filter;
    QString orderBy;
};

ConditionParts partsOfCondition(const QString& condition) {
    const QList<SqlToken> tokens = readSql(condition).tokens;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (clauseOpenedBy(tokens, i) == Clause::OrderBy) {
            // " AND A=1 ORDER BY B" gives " AND A=1" and " ORDER BY B". The order text carries its
            // own leading blank, so it is appended as it is.
            QString filter = condition.left(tokens[i].begin);
            while (!filter.isEmpty() && filter.back().isSpace())
                filter.chop(1);
            return {filter, u' ' + condition.mid(tokens[i].begin)};
        }
    return {condition, {}};
}

// The condition text opens with WHERE or AND as the dialog thought; what it follows decides.
QString joinedCondition(const QString& condition, bool followsCondition) {
    static const QRegularExpression openingWhere(u"^\\s*where\\s"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression openingAnd(u"^\\s*and\\s"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    QString text = condition;
    // Only the opening word changes: " WHERE A=1" after another condition becomes " and A=1", and
    // " AND A=1" with none before it becomes " where A=1". Text that already opens rightly is left
    // alone.
    return followsCondition ? text.replace(openingWhere, u" and "_s)
                            : text.replace(openingAnd, u" where "_s);
}

// What follows the conditions: the base's grouping, the user's ORDER BY or else the base's,
// and the base's LIMIT.
QString clausesAfterCondition(const BaseParts& parts, const ConditionParts& condition) {
    QString text;
    if (!parts.grouping.isEmpty())
        text += u' ' + parts.grouping;
    // A statement takes one ORDER BY, so the user's replaces the base's instead of being added to
    // it.
    if (!condition.orderBy.isEmpty())
        text += condition.orderBy;
    else if (!parts.orderBy.isEmpty())
        text += u' ' + parts.orderBy;
    if (!parts.limit.isEmpty())
        text += u' ' + parts.limit;
    return text;
}

QString companyCondition(const QbeBase& base, bool followsCondition) {
    if (!isCompanySet(base.companyCode))
        return {};
    // A join or an alias needs the column qualified. With alias e and code 12, after another
    // condition, the result is " AND E.COD_EMPR = 12".
    const QString table =
        base.shape.join || base.shape.alias ? base.shape.companyTable + u'.' : QString();
    return ((followsCondition ? u" AND "_s : u" WHERE "_s) + table + u"COD_EMPR = "_s +
            base.companyCode.trimmed())
        .toUpper();
}

} // namespace

QString qbeStatement(const QbeBase& base, const QString& condition) {
    const BaseParts parts = partsOf(base.statement);
    // The base could not be cut, so the caller's hasWhere decides between WHERE and AND, and the
    // condition is appended unchanged.
    if (!parts.readable) // the server refuses it whatever follows
        return (base.statement.trimmed() + companyCondition(base, base.hasWhere)).trimmed() +
               condition;
    const ConditionParts user = partsOfCondition(condition);
    const QString company = companyCondition(base, parts.hasWhere);
    // The company condition goes in first, so the user's text follows a condition even when the
    // base had none.
    const QString filter = joinedCondition(user.filter, parts.hasWhere || !company.isEmpty());
    const bool narrowed = !(company + filter).trimmed().isEmpty();
    // AND binds tighter than OR: "A=1 OR B=2" narrowed by C=3 must read (A=1 OR B=2) and C=3. With
    // nothing added, the base stays as it was.
    const QString where = parts.whereHoldsOr && narrowed ? u'(' + parts.where + u')' : parts.where;
    return (parts.head + where).trimmed() + company + filter + clausesAfterCondition(parts, user);
}

QString qbeJoinStatement(const QbeBase& base, const QbeJoinFilters& filters,
                         const QString& condition) {
    const QString table = base.shape.companyTable;
    const QList<QbeColumnFilter> contract = filled(filters.contract);
    const QList<QbeColumnFilter> employee = filled(filters.employee);
    // Status letters alone also call for the contract table, since they test its IND_ACTI.
    const bool joinContracts = !contract.isEmpty() || !filters.statusLetters.isEmpty();
    const BaseParts parts = partsOf(base.statement);

    QStringList baseConditions;
    if (!parts.where.isEmpty())
        baseConditions.append(u'(' + parts.where + u')');
    if (isCompanySet(base.companyCode))
        baseConditions.append(table + u".COD_EMPR = "_s + base.companyCode.trimmed());

    QString joinFrom = parts.from;
    // A copy, because the form with a subquery needs the base conditions a second time, without
    // those of the join.
    QStringList joinConditions = baseConditions;
    if (joinContracts) {
        // A table that the base already names is not listed twice; its conditions then apply to
        // the one that is there.
        if (!base.shape.namesContracts)
            joinFrom += u", NM_CONTR"_s;
        joinConditions.append(table + u".COD_EMPR = NM_CONTR.COD_EMPR"_s);
        joinConditions.append(table + u".COD_EMPL = NM_CONTR.COD_EMPL"_s);
        if (base.hasContractNumber)
            joinConditions.append(table + u".NRO_CONT = NM_CONTR.NRO_CONT"_s);
        for (const QbeColumnFilter& filter : contract)
            joinConditions.append(filterCondition(u"NM_CONTR"_s, filter));
        if (!filters.statusLetters.isEmpty()) {
            // Letters "AR" give IND_ACTI in ('A','R').
            QStringList letters;
            for (const QChar letter : filters.statusLetters)
                letters.append(qbeQuoted(letter));
            joinConditions.append(u"NM_CONTR.IND_ACTI in ("_s + letters.join(u',') + u')');
        }
    }
    if (!employee.isEmpty()) {
        if (!base.shape.namesEmployees)
            joinFrom += u", BI_EMPLE"_s;
        joinConditions.append(table + u".COD_EMPR = BI_EMPLE.COD_EMPR"_s);
        joinConditions.append(table + u".COD_EMPL = BI_EMPLE.COD_EMPL"_s);
        for (const QbeColumnFilter& filter : employee)
            joinConditions.append(filterCondition(u"BI_EMPLE"_s, filter));
    }

    QString statement;
    // With a contract number the join ties each row to its own contract, so the rows can be
    // selected from it directly.
    if (base.hasContractNumber) {
        statement = u"SELECT "_s + table + u".* FROM "_s + joinFrom;
        if (!joinConditions.isEmpty())
            statement += u" WHERE "_s + joinConditions.join(u" AND "_s);
    } else {
        // Without a contract number, an employee with two matching contracts would come twice out
        // of a plain join. The subquery only gathers employee codes, and IN returns each of the
        // base's rows once.
        const QString employees =
            u"SELECT DISTINCT "_s + table + u".COD_EMPL FROM "_s + joinFrom +
            (joinConditions.isEmpty() ? QString() : u" WHERE "_s + joinConditions.join(u" AND "_s));
        // The employee code does not say which company it belongs to, so the outer query keeps the
        // base and company conditions as well.
        baseConditions.append(table + u".COD_EMPL IN ("_s + employees + u')');
        statement = u"SELECT "_s + table + u".* FROM "_s + parts.from + u" WHERE "_s +
                    baseConditions.join(u" AND "_s);
    }
    // The user's conditions and order go at the end of the outer statement, not into the subquery,
    // followed by the base's limit.
    const ConditionParts user = partsOfCondition(condition);
    return statement + joinedCondition(user.filter, true) + clausesAfterCondition(parts, user);
}

} // namespace cnm
