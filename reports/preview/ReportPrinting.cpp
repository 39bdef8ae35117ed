#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"
#include "reports/preview/PagePrinter.h"
#include "reports/preview/ReportPreview.h"

#include <QPageSetupDialog>
#include <QPrinter>

namespace cnm {

int printReport(const ReportTemplate& report, ReportData& data, QPrinter& printer,
                PrintSheet sheet) {
    ReportRenderer renderer(report, data);
    PagePrinter pages(printer, report.page, sheet);
    renderer.run([&](const LaidOutPage& page) { pages.print(page); });
    return pages.finish();
}

bool setUpPrinter(QPrinter& printer, QWidget* parent) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace cnm
