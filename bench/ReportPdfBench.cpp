// Reports rendered to PDF from end to end (layout in two passes, painting, the PDF writer): a
// 50,000-row listing and 1,000 one-page statements with a justified paragraph and a signature.
#include "platform/ClientDataSet.h"
#include "reports/ReportData.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"
#include "tests/reports/ReportTestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using cnm::ReportBandKind;
using cnm::ReportItem;

// A memo, right-aligned when it has a number format.
ReportItem memo(const QString& name, QRectF geometry, const QString& text,
                const QString& format = {}) {
    ReportItem item = cnm::test::memo(name, geometry, text);
    item.displayFormat = format;
    if (!format.isEmpty())
        item.horizontalAlignment = cnm::HorizontalAlignment::Right;
    return item;
}

using cnm::test::band;

void fillRuvel(cnm::ClientDataSet& ruvel, int rows) {
    using cnm::FieldType;
    ruvel.FieldDefs().Add(QStringLiteral("COD_EMPL"), FieldType::Float);
    ruvel.FieldDefs().Add(QStringLiteral("DtfNomEmpleado"), FieldType::String, 40);
    ruvel.FieldDefs().Add(QStringLiteral("SAL_ANUA"), FieldType::Float);
    ruvel.FieldDefs().Add(QStringLiteral("DIA_LABO"), FieldType::Float);
    ruvel.FieldDefs().Add(QStringLiteral("PTU_DIAS"), FieldType::Float);
    ruvel.FieldDefs().Add(QStringLiteral("PTU_SALA"), FieldType::Float);
    ruvel.CreateDataSet();
    for (int row = 0; row < rows; ++row) {
        ruvel.Append();
        ruvel.FieldByName(QStringLiteral("COD_EMPL")).setAsFloat(1000 + row);
        ruvel.FieldByName(QStringLiteral("DtfNomEmpleado"))
            .setAsString(QStringLiteral("ANA MARÍA PÉREZ %1").arg(row));
        ruvel.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(24000.5 + row);
        ruvel.FieldByName(QStringLiteral("DIA_LABO")).setAsFloat(300);
        ruvel.FieldByName(QStringLiteral("PTU_DIAS")).setAsFloat(1520.25);
        ruvel.FieldByName(QStringLiteral("PTU_SALA")).setAsFloat(980.75);
        ruvel.Post();
    }
}

QList<ReportItem> pageHeader() {
    return {memo(QStringLiteral("Company"), {0, 0, 400, 20}, QStringLiteral("Compañía S.A.")),
            memo(QStringLiteral("Title"), {0, 20, 400, 20},
                 QStringLiteral("Reporte Participación de los trabajadores")),
            memo(QStringLiteral("Page"), {500, 0, 200, 20},
                 QStringLiteral("Página: [Page#] de [TotalPages#]")),
            memo(QStringLiteral("Date"), {500, 20, 200, 20}, QStringLiteral("Fecha: [Date]"))};
}

cnm::ReportTemplate listing() {
    const QString amount = QStringLiteral("#,##0.00");
    cnm::ReportTemplate report;
    report.name = QStringLiteral("Listing");
    report.bands = {
        band(ReportBandKind::PageHeader, QStringLiteral("Header"), 50, pageHeader()),
        band(ReportBandKind::MasterData, QStringLiteral("Rows"), 38,
             {memo(QStringLiteral("Employee"), {0, 0, 400, 18},
                   QStringLiteral("Empleado: [QryNmRuvel.\"COD_EMPL\"] - "
                                  "[QryNmRuvel.\"DtfNomEmpleado\"]")),
              memo(QStringLiteral("Salary"), {0, 18, 130, 18},
                   QStringLiteral("[QryNmRuvel.\"SAL_ANUA\"]"), amount),
              memo(QStringLiteral("Days"), {140, 18, 130, 18},
                   QStringLiteral("[QryNmRuvel.\"DIA_LABO\"]"), amount),
              memo(QStringLiteral("ByDays"), {280, 18, 130, 18},
                   QStringLiteral("[QryNmRuvel.\"PTU_DIAS\"]"), amount),
              memo(QStringLiteral("BySalary"), {420, 18, 130, 18},
                   QStringLiteral("[QryNmRuvel.\"PTU_SALA\"]"), amount),
              memo(QStringLiteral("Total"), {560, 18, 130, 18},
                   QStringLiteral("[QryNmRuvel.\"PTU_DIAS\" + QryNmRuvel.\"PTU_SALA\"]"), amount)},
             QStringLiteral("QryNmRuvel")),
        band(
            ReportBandKind::PageFooter, QStringLiteral("Footer"), 30,
            {memo(QStringLiteral("Program"), {0, 0, 300, 18}, QStringLiteral("ZuverA: ZNmRuvel"))}),
    };
    return report;
}

cnm::ReportTemplate statement(const QString& signatureFile) {
    QList<ReportItem> items;
    ReportItem paragraph = memo(
        QStringLiteral("Paragraph"), {0, 40, 700, 40},
        QStringLiteral("La empresa Compañía S.A., con RUC 20123456789, domiciliada en Av. Central "
                       "123, conforme al D.Leg. No 892, Art. 7, deja constancia de la "
                       "participación en las utilidades de [QryNmRuvel.\"DtfNomEmpleado\"]."));
    paragraph.stretch = true;
    paragraph.horizontalAlignment = cnm::HorizontalAlignment::Justify;
    items.append(paragraph);
    for (int line = 0; line < 24; ++line) {
        const double top = 100 + line * 24;
        items.append(memo(QStringLiteral("Label%1").arg(line), {0, top, 340, 18},
                          QStringLiteral("Concepto de la línea %1:").arg(line)));
        items.append(memo(QStringLiteral("Value%1").arg(line), {360, top, 340, 18},
                          QStringLiteral("[(0.50 * QryNmRuvel.\"SAL_ANUA\") / 1000 * "
                                         "QryNmRuvel.\"DIA_LABO\"]"),
                          QStringLiteral("#,##0.00")));
    }
    ReportItem signature;
    signature.kind = cnm::ReportItemKind::Picture;
    signature.name = QStringLiteral("Signature");
    signature.geometry = {0, 700, 200, 80};
    signature.pictureFile = signatureFile;
    items.append(signature);
    cnm::ReportTemplate report;
    report.name = QStringLiteral("Statement");
    report.bands = {
        band(ReportBandKind::PageHeader, QStringLiteral("Header"), 50, pageHeader()),
        band(ReportBandKind::MasterData, QStringLiteral("Statement"), 850, items,
             QStringLiteral("QryNmRuvel")),
    };
    report.bands[1].startNewPage = true;
    return report;
}

void renderToPdf(benchmark::State& state, const cnm::ReportTemplate& report, int rows) {
    QTemporaryDir folder;
    cnm::ClientDataSet ruvel;
    fillRuvel(ruvel, rows);
    cnm::ReportData data;
    data.addDataSet(QStringLiteral("QryNmRuvel"), ruvel);
    int pages = 0;
    for (auto _ : state)
        pages = cnm::exportReportPdf(report, data, folder.filePath(QStringLiteral("out.pdf")));
    state.counters["pages"] = pages;
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ListingFiftyThousandRowsToPdf(benchmark::State& state) {
    renderToPdf(state, listing(), 50'000);
}
BENCHMARK(BM_ListingFiftyThousandRowsToPdf)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ThousandStatementsToPdf(benchmark::State& state) {
    QTemporaryDir folder;
    QImage signature(300, 120, QImage::Format_RGB32);
    signature.fill(Qt::white);
    const QString signatureFile = folder.filePath(QStringLiteral("firma.png"));
    signature.save(signatureFile);
    renderToPdf(state, statement(signatureFile), 1'000);
}
BENCHMARK(BM_ThousandStatementsToPdf)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
