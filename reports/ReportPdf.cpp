#include "reports/ReportError.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace cnm {
namespace {

// Fine enough for print, and the painter scales report units to it.
constexpr int pdfResolution = 300;

QPageLayout pdfPageLayout(const ReportPage& page) {
    const QPageSize size(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter,
                         page.paperName, QPageSize::FuzzyMatch);
    const auto orientation = page.orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait;
    // The template's margins are in its geometry already.
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0));
}

} // namespace

int exportReportPdf(const ReportTemplate& report, ReportData& data, const QString& fileName) {
    ReportRenderer renderer(report, data); // a bad template leaves no trace of a file
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("No se puede escribir el archivo %1: %2")
                               .arg(fileName, file.errorString()));
    QPdfWriter writer(&file);
    writer.setResolution(pdfResolution);
    writer.setPageLayout(pdfPageLayout(report.page));
    writer.setCreator(report.name);
    writer.setTitle(report.name);
    QPainter painter;
    bool firstPage = true;
    const int pages = renderer.run([&](const LaidOutPage& page) {
        if (firstPage) {
            if (!painter.begin(&writer))
                throw EReportError(
                    QStringLiteral("No se puede escribir el archivo %1").arg(fileName));
            firstPage = false;
        } else {
            writer.newPage();
        }
        paintReportPage(painter, page);
    });
    painter.end();
    if (!file.commit())
        throw EReportError(QStringLiteral("No se puede escribir el archivo %1: %2")
                               .arg(fileName, file.errorString()));
    return pages;
}

} // namespace cnm
