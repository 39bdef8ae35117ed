#include "reports/preview/PagePrinter.h"

#include "platform/Exceptions.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"

#include <QPageLayout>
#include <QPrinter>
#include <algorithm>

namespace cnm {
namespace {

QString printerName(const QPrinter& printer) {
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

// How much a page must shrink or grow to fit whole on the printer's paper.
double scaleToFit(const QPrinter& printer, const QSizeF& pageSize) {
    const QSizeF paper =
        printer.pageLayout().fullRectPoints().size() * (reportUnitsPerInch / 72.0);
    if (pageSize.isEmpty())
        return 1;
    return std::min(paper.width() / pageSize.width(), paper.height() / pageSize.height());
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

PagePrinter::PagePrinter(QPrinter& printer, const ReportPage& sheet, PrintSheet paper)
    : printer_(printer), paper_(paper) {
    if (paper_ == PrintSheet::Report)
        setPrinterToSheet(printer_, sheet);
    else
        printer_.setFullPage(true);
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
    painter_.save();
    if (paper_ == PrintSheet::AsSetUp) {
        const double fit = scaleToFit(printer_, page.size);
        painter_.scale(fit, fit);
    }
    paintReportPage(painter_, page);
    painter_.restore();
    ++pages_;
}

int PagePrinter::finish() {
    if (painter_.isActive() && !painter_.end())
        throw Exception(
            QStringLiteral("No se pudo terminar la impresión en %1").arg(printerName(printer_)));
    return pages_;
}

} // namespace cnm
