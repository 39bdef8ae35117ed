#pragma once

#include "components/QbeAdditionalFilters.h"
#include "components/QbeCondition.h"
#include "components/QbeStatement.h"
#include "components/QbeStatementText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>

namespace cnm {

class ClientDataSet;

// The query-by-example button: remembers its dataset's base statement, shows the dialog with
// one row per queryable field, turns what the user typed into a condition and an order, adds
// the company condition and reopens the dataset. Owners also run their own prepared criteria
// through Kquery.
class TZSDBQbe : public QToolButton {
public:
    explicit TZSDBQbe(QWidget* parent = nullptr);

    cnm::ClientDataSet* DataSet() const { return FDataSet; }
    void setDataSet(cnm::ClientDataSet* dataSet) { FDataSet = dataSet; }

    // Re-read the statement at every query instead of once.
    bool Refrescar = false;
    // Kept as stored with the forms; they change nothing here.
    bool Restingir = false;
    bool PregTodo = false;
    bool SQLUpperCase = false;
    // Field names never offered.
    QStringList ExcluirCampos;
    // The date format of date expressions, e.g. "dd/mm/yyyy".
    QString FormatoFecha;
    // Offers the contract and employee filters and the status letters.
    bool PermiteFiltro = false;
    // Runs after the company condition is in the statement and before the dataset opens.
    std::function<void(TZSDBQbe& Sender)> OnSetupParametros;
    // 1 when the base statement already has a WHERE (set by the owner).
    qint64 Tag = 0;
    // The company whose rows are read; blank or "0" reads every company the statement gives.
    QString CodEmpr;
    // The owning form's class name: its saved queries live in a folder of that name.
    QString FormClassName;

    const QString& SQLOrig() const { return FSQLOrig; }
    const QString& MensajeError() const { return FMensajeError; }
    const QbeStatementShape& Shape() const { return FShape; }
    // The rows the dialog showed last, with what the user typed.
    const QList<QbeFieldEntry>& Campos() const { return gArCampos; }
    QbeAdditionalFilters& Filtros() { return FFiltros; }
    const QbeAdditionalFilters& Filtros() const { return FFiltros; }

    // Forgets the field rows, remembers whether the user audits, and takes the dataset's
    // statement as the base statement.
    void Inicializar(bool Auditor);
    // Reopens the dataset on the base statement, the company condition and pStConsulta. A
    // statement the server refuses leaves the dataset closed and raises the error with the
    // criterion.
    void Kquery(const QString& pStConsulta);
    // The same, narrowed further by the contract and employee filters and the status letters.
    void KqueryJoin(const QString& pStConsulta);
    // The button's action: the dialog, then the query; raises what Kquery raises.
    void Click();

    // The folder of the owning form's saved queries.
    QString queryFolder() const;

private:
    void requireDataSet() const;
    void analyse();
    void rememberBaseStatement();
    void buildFieldList();
    QbeBase base() const;
    void run(const QString& statement);

    cnm::ClientDataSet* FDataSet = nullptr;
    QString FSQLOrig;
    QString FMensajeError;
    bool FAuditor = false;
    bool FInicializo = false;
    QbeStatementShape FShape;
    QList<QbeFieldEntry> gArCampos;
    QbeAdditionalFilters FFiltros;
};

} // namespace cnm
