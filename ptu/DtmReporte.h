#pragma once

#include "reports/ReportData.h"
#include "reports/ReportTemplate.h"
#include "reports/ptu/PtuReportTables.h"

#include <QObject>
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace cnm {

class SClientDataSet;

// The PTU module's report data module: the three report tables, the listing frxRNmRuvel and
// the statement RptNmRuvelPeru2, what their variables read, and the printer the print commands
// use. Each memo's text is published to the caption translation as a component of its own
// (named "<template>.<memo>"), so that translating this module, or the form that owns it,
// translates the templates.
class TDtmReporte : public QObject, public PtuReportTables {
public:
    explicit TDtmReporte(QObject* owner = nullptr);
    ~TDtmReporte() override;

    // Given by the form before each run.
    QString gStCodiUsua;
    int gInCodEmpr = 0;
    SClientDataSet* QryNmVarig = nullptr;
    SClientDataSet* QryNmContr = nullptr;
    SClientDataSet* QryBiCargo2 = nullptr;
    SClientDataSet* QryGnEmpre = nullptr;

    ReportTemplate frxRNmRuvel;
    ReportTemplate RptNmRuvelPeru2;

    // What the report reads: the tables, the company and the report's variables. The
    // statement first reopens the company for gInCodEmpr (its "before print").
    ReportData dataFor(const ReportTemplate& report);

    void preview(const ReportTemplate& report, QWidget* parent);
    // Prints on printer() without a dialog, on the report's paper until the set-up chose
    // another; returns the page count.
    int print(const ReportTemplate& report);
    // The printer set-up dialog; true when accepted.
    bool setUpPrinter(QWidget* parent);
    // The printer of the print commands, kept between runs with what the set-up chose.
    QPrinter& printer() { return *printer_; }

private:
    void publishMemoTexts(ReportTemplate& report);
    void RptNmRuvelPeru2BeforePrint();
    SClientDataSet& given(SClientDataSet* dataSet, const char* name) const;
    PtuStatementValues statementValues();
    QString fechaUtilidades();
    QString cargoDelFirmante(const Variant& signerCode);

    std::unique_ptr<QPrinter> printer_;
    // Once the set-up was accepted, prints go on the paper it chose.
    bool printerSetUp_ = false;
};

} // namespace cnm
