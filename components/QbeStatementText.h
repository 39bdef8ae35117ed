#pragma once

#include "components/QbeStatement.h"

#include <QList>
#include <QString>

namespace cnm {

// The statement the query by example runs: the dataset's base statement, its company, and
// the user's condition text appended.
struct QbeBase {
    QString statement;              // the dataset's own statement
    QbeStatementShape shape;        // as analyseQbeStatement read it
    QString companyCode;            // blank or "0": every company
    bool hasWhere = false;          // the owner says the base statement already filters
    bool hasContractNumber = false; // the dataset's fields include NRO_CONT
};

// One additional filter: a column of NM_CONTR or BI_EMPLE and what the user typed for it.
struct QbeColumnFilter {
    QString column;
    QString value;
};

struct QbeJoinFilters {
    QList<QbeColumnFilter> contract; // columns of NM_CONTR
    QList<QbeColumnFilter> employee; // columns of BI_EMPLE
    QString statusLetters;           // NM_CONTR.IND_ACTI values, one letter each
};

// Base statement, company condition and condition text. Both conditions go at the end of the
// base's WHERE part, before its grouping, ORDER BY and LIMIT; a base condition that holds an
// OR is parenthesised first. The condition's own ORDER BY takes the place of the base's.
QString qbeStatement(const QbeBase& base, const QString& condition);

// The same narrowed further by the contract and employee filters and the status letters.
QString qbeJoinStatement(const QbeBase& base, const QbeJoinFilters& filters,
                         const QString& condition);

} // namespace cnm
