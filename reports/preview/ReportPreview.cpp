#include "reports/preview/ReportPreview.h"

#include "platform/Dialogs.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"
#include "reports/preview/PagePrinter.h"
#include "reports/preview/SaveAsPdfGlyph.h"

#include <QAction>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

namespace cnm {
namespace {

const QString saveAsPdfText = QStringLiteral("Guardar como PDF");

void saveAsPdf(const ReportTemplate& report, ReportData& data) {
    const QString fileName =
        dialogs().SaveFileName(saveAsPdfText, QString(), QStringLiteral("Archivos PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    try {
        exportReportPdf(report, data, fileName);
    } catch (const Exception& error) {
        // Raised from the window's event loop, the error is shown here and the window stays.
        dialogs().ShowMessage(error.message());
    }
}

// The window's own printing (preview, print button) draws the pages already laid out.
void printPages(const QList<LaidOutPage>& pages, const ReportPage& sheet, QPrinter& printer) {
    try {
        PagePrinter pagePrinter(printer, sheet, PrintSheet::Report);
        for (const LaidOutPage& page : pages)
            pagePrinter.print(page);
        pagePrinter.finish();
    } catch (const Exception& error) {
        dialogs().ShowMessage(error.message());
    }
}

// The window opens large enough to read a page fitted to its width, within the screen.
QSize previewSize(const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize wanted(1000, 720);
    return screen ? wanted.boundedTo(screen->availableGeometry().size()) : wanted;
}

void fitToWidth(QPrintPreviewDialog& dialog) {
    // The dialog's own action, so that its zoom buttons show the mode chosen.
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("fitWidthAction")) {
            action->trigger();
            return;
        }
    }
}

// Keys for what the window's tool bar offers only to the mouse. The print button is the tool
// bar's last.
void addShortcuts(QPrintPreviewDialog& dialog, QToolBar& toolBar) {
    if (!toolBar.actions().isEmpty())
        toolBar.actions().constLast()->setShortcut(QKeySequence::Print);
    auto* pages = dialog.findChild<QPrintPreviewWidget*>();
    if (!pages)
        return;
    const auto bind = [&](const QKeySequence& keys, auto slot) {
        QObject::connect(new QShortcut(keys, &dialog), &QShortcut::activated, pages, slot);
    };
    bind(QKeySequence::ZoomIn, [pages] { pages->zoomIn(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Equal), [pages] { pages->zoomIn(); });
    bind(QKeySequence::ZoomOut, [pages] { pages->zoomOut(); });
    bind(QKeySequence(Qt::Key_PageDown),
         [pages] { pages->setCurrentPage(pages->currentPage() + 1); });
    bind(QKeySequence(Qt::Key_PageUp),
         [pages] { pages->setCurrentPage(pages->currentPage() - 1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Home), [pages] { pages->setCurrentPage(1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_End),
         [pages] { pages->setCurrentPage(pages->pageCount()); });
}

} // namespace

void previewReport(const ReportTemplate& report, ReportData& data, const QString& caption,
                   QWidget* parent) {
    // Laid out once before the window shows: errors come out here, and the window repaints
    // the pages (on zoom, set-up or print) without reading the data again.
    QList<LaidOutPage> pages;
    ReportRenderer(report, data).run([&](const LaidOutPage& page) { pages.append(page); });

    QPrinter printer(QPrinter::HighResolution);
    setPrinterToSheet(printer, report.page);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(caption);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { printPages(pages, report.page, *target); });

    if (QToolBar* toolBar = dialog.findChild<QToolBar*>()) {
        addShortcuts(dialog, *toolBar);
        toolBar->addSeparator();
        QAction* save = toolBar->addAction(saveAsPdfGlyph(), saveAsPdfText);
        save->setObjectName(QStringLiteral("saveAsPdfAction"));
        save->setShortcut(QKeySequence::Save);
        save->setToolTip(saveAsPdfText + QStringLiteral(" (") +
                         save->shortcut().toString(QKeySequence::NativeText) + u')');
        QObject::connect(save, &QAction::triggered, &dialog, [&] { saveAsPdf(report, data); });
    }
    dialog.resize(previewSize(parent));
    fitToWidth(dialog);
    dialog.exec();
}

} // namespace cnm
