#pragma once

#include <QString>
#include <QStringList>

namespace cnm {

// What the query by example needs to know about a dataset's statement: which table carries
// the company code, whether the rows come from a join, and the select-list names that stand
// for the fields of a join.
struct QbeStatementShape {
    bool join = false;           // the FROM part lists several tables
    bool alias = false;          // the first table has an alias
    QString companyTable;        // the first table's alias, else its name
    QStringList selectItems;     // with a join: the last word of each select-list item
    bool namesEmployees = false; // the FROM part names BI_EMPLE
    bool namesContracts = false; // the FROM part names NM_CONTR
};

QbeStatementShape analyseQbeStatement(const QString& statement);

} // namespace cnm
