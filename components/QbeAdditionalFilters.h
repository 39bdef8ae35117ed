#pragma once

#include "components/QbeStatementText.h"

#include <QList>
#include <QString>

namespace cnm {

// One additional filter the dialog offers: its caption and its column.
struct QbeFilterRow {
    QString label;
    QString column;
};

// The filters on the employee's contract (NM_CONTR) and on the employee (BI_EMPLE), in the
// order the dialog lists them.
const QList<QbeFilterRow>& qbeContractFilterRows();
const QList<QbeFilterRow>& qbeEmployeeFilterRows();

// One contract status the dialog offers: its caption and its letter in NM_CONTR.IND_ACTI.
struct QbeStatusRow {
    QString label;
    QChar letter;
};
const QList<QbeStatusRow>& qbeStatusRows();

// What the query by example's dialog shows beyond the field rows, and gives back changed:
// the switches and values of the contract and employee filters and the status letters.
struct QbeAdditionalFilters {
    bool contractsOn = false; // "Realizar Filtros" of the contracts page
    bool employeesOn = false; // "Realizar Filtros" of the employees page
    QbeJoinFilters values;

    // The filters that narrow the query: those of a page switched on, and the status letters.
    QbeJoinFilters active() const;
    bool anyActive() const;
};

} // namespace cnm
