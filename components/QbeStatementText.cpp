#include "components/QbeStatementText.h"

#include "components/QbeCondition.h"
#include "platform/SqlText.h"

#include <QRegularExpression>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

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
    if (isTextFilter(filter.column))
        return u"(UPPER("_s + column + u") LIKE UPPER("_s + qbeQuoted(value) + u"))"_s;
    if (!value.front().isDigit())
        return u'(' + column + u' ' + value + u')';
    return u'(' + column + u'=' + qbeQuoted(value) + u')';
}

QList<QbeColumnFilter> filled(const QList<QbeColumnFilter>& filters) {
    QList<QbeColumnFilter> result;
    for (const QbeColumnFilter& filter : filters)
        if (!filter.value.trimmed().isEmpty() && !isRefusedQbeExpression(filter.value))
            result.append(filter);
    return result;
}

// The base statement cut into its FROM part, its own condition and its ORDER BY.
struct BaseParts {
    QString from;
    QString where;
    QString orderBy;
};

BaseParts partsOf(const QString& statement) {
    const QList<SqlToken> tokens = readSql(statement).tokens;
    qsizetype from = -1, where = -1, order = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].depth != 0)
            continue;
        if (from < 0 && tokens[i].isWord("FROM"_L1))
            from = i;
        else if (from >= 0 && where < 0 && order < 0 && tokens[i].isWord("WHERE"_L1))
            where = i;
        else if (from >= 0 && order < 0 && tokens[i].isWord("ORDER"_L1))
            order = i;
    }
    BaseParts parts;
    if (from < 0)
        return parts;
    const auto textBetween = [&](qsizetype first, qsizetype last) {
        return first >= last
                   ? QString()
                   : statement.mid(tokens[first].begin, tokens[last - 1].end - tokens[first].begin);
    };
    const qsizetype end = tokens.size();
    const qsizetype fromEnd = where >= 0 ? where : (order >= 0 ? order : end);
    parts.from = textBetween(from + 1, fromEnd);
    if (where >= 0)
        parts.where = textBetween(where + 1, order >= 0 ? order : end);
    if (order >= 0)
        parts.orderBy = textBetween(order, end);
    return parts;
}

// The condition text opens with WHERE when nothing preceded it; here something always does.
QString asFollowingCondition(const QString& condition) {
    static const QRegularExpression openingWhere(u"^\\s*where\\s"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    QString text = condition;
    return text.replace(openingWhere, u" and "_s);
}

} // namespace

QString qbeCompanyCondition(const QbeBase& base) {
    if (!isCompanySet(base.companyCode))
        return {};
    const QString table =
        base.shape.join || base.shape.alias ? base.shape.companyTable + u'.' : QString();
    return ((base.hasWhere ? u" AND "_s : u" WHERE "_s) + table + u"COD_EMPR = "_s +
            base.companyCode.trimmed())
        .toUpper();
}

QString qbeStatement(const QbeBase& base, const QString& condition) {
    return (base.statement.trimmed() + qbeCompanyCondition(base)).trimmed() + condition;
}

QString qbeJoinStatement(const QbeBase& base, const QbeJoinFilters& filters,
                         const QString& condition) {
    const QString table = base.shape.companyTable;
    const QList<QbeColumnFilter> contract = filled(filters.contract);
    const QList<QbeColumnFilter> employee = filled(filters.employee);
    const bool joinContracts = !contract.isEmpty() || !filters.statusLetters.isEmpty();
    const BaseParts parts = partsOf(base.statement);

    QStringList baseConditions;
    if (!parts.where.isEmpty())
        baseConditions.append(u'(' + parts.where + u')');
    if (isCompanySet(base.companyCode))
        baseConditions.append(table + u".COD_EMPR = "_s + base.companyCode.trimmed());

    QString joinFrom = parts.from;
    QStringList joinConditions = baseConditions;
    if (joinContracts) {
        if (!base.shape.namesContracts)
            joinFrom += u", NM_CONTR"_s;
        joinConditions.append(table + u".COD_EMPR = NM_CONTR.COD_EMPR"_s);
        joinConditions.append(table + u".COD_EMPL = NM_CONTR.COD_EMPL"_s);
        if (base.hasContractNumber)
            joinConditions.append(table + u".NRO_CONT = NM_CONTR.NRO_CONT"_s);
        for (const QbeColumnFilter& filter : contract)
            joinConditions.append(filterCondition(u"NM_CONTR"_s, filter));
        if (!filters.statusLetters.isEmpty()) {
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
    if (base.hasContractNumber) {
        statement = u"SELECT "_s + table + u".* FROM "_s + joinFrom;
        if (!joinConditions.isEmpty())
            statement += u" WHERE "_s + joinConditions.join(u" AND "_s);
    } else {
        const QString employees =
            u"SELECT DISTINCT "_s + table + u".COD_EMPL FROM "_s + joinFrom +
            (joinConditions.isEmpty() ? QString() : u" WHERE "_s + joinConditions.join(u" AND "_s));
        baseConditions.append(table + u".COD_EMPL IN ("_s + employees + u')');
        statement = u"SELECT "_s + table + u".* FROM "_s + parts.from + u" WHERE "_s +
                    baseConditions.join(u" AND "_s);
    }
    const QString followingCondition = asFollowingCondition(condition);
    statement += followingCondition;
    if (!parts.orderBy.isEmpty() &&
        !followingCondition.contains("order by"_L1, Qt::CaseInsensitive))
        statement += u' ' + parts.orderBy;
    return statement;
}

} // namespace cnm
