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
    bool hasWhere = false;          // the base statement already filters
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

// The company condition for the base statement: " WHERE ..." or " AND ...", or nothing.
QString qbeCompanyCondition(const QbeBase& base);

// Base statement, company condition and condition text.
QString qbeStatement(const QbeBase& base, const QString& condition);

// The same narrowed further by the contract and employee filters and the status letters.
QString qbeJoinStatement(const QbeBase& base, const QbeJoinFilters& filters,
                         const QString& condition);

} // namespace cnm
