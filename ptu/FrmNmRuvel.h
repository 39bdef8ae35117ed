#pragma once

#include "forms/master/FormaMaestro.h"

class QAction;
class QWidget;

namespace cnm {

class NmRuvelRecordPanel;
class TDtmReporte;
class TZInfoAyuda;

// What the report commands ask of GenerarReporte.
enum class ReportCommand { Print, Preview, PageSetUp };

// The PTU maintenance form: the PTU records of the selected company in the grid, the record
// panel below it, the company's country captions and the related programs of its labels.
class TFrmNmRuvel : public TfrmFormaMaestro {
public:
    explicit TFrmNmRuvel(QWidget* parent = nullptr);

    NmRuvelRecordPanel* Pnl1;
    TZInfoAyuda* ZInfoAyuda;
    QAction* Imprimir1;      // print
    QAction* Imprimir3;      // preview
    QAction* PrepararPgina1; // printer set-up
    QAction* EnviarCorreo1;  // e-mail of the statements

    // Start-up on the host's session: the master form's, as the PTU program.
    void FormCreate(const FormSession& session);
    void cmbEmpresaChange() override;
    // The captions of the company's country and the query by example's fields.
    void AjustarForma();
    // Shows or hides a field's editor, label and column; a display text becomes its label.
    void ConfigCampo(QObject* pComponente, const QString& pStTexto, bool pBoVisible);
    // The grid's popup: the colour commands, then one item per visible column.
    void GenerarListaCamposGrilla();
    void KPFEmpleadoClick();
    void KPFAnoProcesoClick();
    // The server's report of the current record (the button is hidden).
    void Button1Click();
    // The listing, or for a company of country 6 the statements after the report menu, of
    // every record queried: previewed, printed on the report module's printer without a
    // dialog, or the printer set up; or each statement e-mailed by the server. The currency
    // text is the company's meanwhile.
    void GenerarReporte(ReportCommand command);

    // The report data module, made at start-up.
    TDtmReporte* DtmReporte = nullptr;

private:
    void configureGrid();
    void connectReportCommands();
    void configureRelatedPrograms();
    void readCompanyCurrency();
    void configureEditor(QWidget* editor, const QString& text, bool visible);
    void mailStatements(bool institutional);
};

// The module's PTU form, set by the entry export.
extern TFrmNmRuvel* FrmNmRuvel;

} // namespace cnm
