#include "reports/preview/PagePrinter.h"

#include "platform/Exceptions.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"

#include <QPageLayout>
#include <QPrinter>

namespace cnm {
namespace {

QString printerName(const QPrinter& printer) {
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

} // namespace

void setPrinterToSheet(QPrinter& printer, const ReportPage& sheet) {
    const QPageSize paper(QSizeF(sheet.paperWidthMm, sheet.paperHeightMm), QPageSize::Millimeter,
                          sheet.paperName, QPageSize::FuzzyMatch);
    QPageLayout layout(paper,
                       sheet.orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait,
                       QMarginsF(), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    printer.setFullPage(true);
    printer.setPageLayout(layout);
}

PagePrinter::PagePrinter(QPrinter& printer, const ReportPage& sheet) : printer_(printer) {
    setPrinterToSheet(printer_, sheet);
}

PagePrinter::~PagePrinter() {
    if (painter_.isActive()) {
        // Left by an error: what was sent is withdrawn where the printer allows it.
        printer_.abort();
        painter_.end();
    }
}

void PagePrinter::print(const LaidOutPage& page) {
    if (pages_ == 0) {
        if (!painter_.begin(&printer_))
            throw Exception(
                QStringLiteral("No se pudo iniciar la impresión en %1").arg(printerName(printer_)));
    } else if (!printer_.newPage()) {
        throw Exception(
            QStringLiteral("No se pudo continuar la impresión en %1").arg(printerName(printer_)));
    }
    // Scaled from report units to the printer's resolution by the painting itself.
    paintReportPage(painter_, page);
    ++pages_;
}

int PagePrinter::finish() {
    if (painter_.isActive() && !painter_.end())
        throw Exception(
            QStringLiteral("No se pudo terminar la impresión en %1").arg(printerName(printer_)));
    return pages_;
}

} // namespace cnm
