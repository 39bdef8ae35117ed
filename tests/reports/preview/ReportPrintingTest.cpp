#include "SampleReport.h"
#include "reports/ReportError.h"
#include "reports/preview/ReportPreview.h"
#include "tests/support/ModalDriver.h"

#include <QFile>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& fileName) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, "-"});
}

QString pdfInfo(const QString& fileName, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(run(QStringLiteral("pdfinfo"), {fileName})).captured(1).trimmed();
}

// Where a word lands on the first page, in points from the sheet's top-left corner.
QPointF wordPosition(const QString& fileName, const QString& word) {
    const QString boxes =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                          QStringLiteral("1"), fileName, QStringLiteral("-")});
    const QRegularExpression box(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>"
                                                "%1</word>")
                                     .arg(word));
    const QRegularExpressionMatch match = box.match(boxes);
    EXPECT_TRUE(match.hasMatch()) << word.toStdString();
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

class ReportPrintingTest : public ::testing::Test {
protected:
    ReportPrintingTest() : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        // A sheet unlike the report's, which printing must replace.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                          QMarginsF(20, 20, 20, 20)));
    }

    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("listado.pdf"));
    test::SampleReport sample;
    QPrinter printer;
};

TEST_F(ReportPrintingTest, PrintsEveryPageOnTheReportsSheet) {
    struct Case {
        const char* name;
        PageOrientation orientation;
        const char* pageSize;
        int pages;
    };
    const Case cases[] = {{"portrait", PageOrientation::Portrait, "612 x 792 pts (letter)", 2},
                          {"landscape", PageOrientation::Landscape, "792 x 612 pts (letter)", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample.report.page.orientation = c.orientation;
        EXPECT_EQ(printReport(sample.report, sample.data, printer), c.pages);

        EXPECT_EQ(pdfInfo(output, QStringLiteral("Pages")), QString::number(c.pages));
        EXPECT_EQ(pdfInfo(output, QStringLiteral("Page size")), QLatin1String(c.pageSize));
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
        EXPECT_TRUE(printer.fullPage());
        EXPECT_EQ(printer.pageLayout().margins(), QMarginsF());
        const QString text = pdfText(output);
        EXPECT_EQ(text.count(QStringLiteral("LISTADO DE PRUEBA")), c.pages);
        for (int page = 1; page <= c.pages; ++page)
            EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(page).arg(c.pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("Álvarez <&> Núñez")));
        EXPECT_TRUE(text.contains(QStringLiteral("Zúñiga Paz")));
        EXPECT_TRUE(text.contains(QStringLiteral("74,070.00"))); // the last row's amount
    }
}

TEST_F(ReportPrintingTest, PaintsAtTheReportsPlaces) {
    // A word at the band's left edge sits at the left margin, 10 mm = 28.35 pt, whatever the
    // printer's resolution; the page header at the top margin.
    sample.report.findItem(QStringLiteral("Titulo"))->horizontalAlignment =
        HorizontalAlignment::Left;
    for (const QPrinter::PrinterMode mode :
         {QPrinter::HighResolution, QPrinter::ScreenResolution}) {
        SCOPED_TRACE(int(mode));
        QPrinter other(mode);
        other.setOutputFormat(QPrinter::PdfFormat);
        other.setOutputFileName(output);
        printReport(sample.report, sample.data, other);
        const QPointF title = wordPosition(output, QStringLiteral("LISTADO"));
        EXPECT_NEAR(title.x(), 28.35, 4);
        EXPECT_NEAR(title.y(), 28.35, 4);
    }
}

TEST_F(ReportPrintingTest, PrintsAsSetUpOnTheChosenPaperScaledToFit) {
    // The fixture's printer was set up for A5 landscape: the Letter pages shrink onto it whole.
    EXPECT_EQ(printReport(sample.report, sample.data, printer, PrintSheet::AsSetUp), 2);
    EXPECT_EQ(pdfInfo(output, QStringLiteral("Page size")), QStringLiteral("595 x 420 pts (A5)"));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    const QString text = pdfText(output);
    EXPECT_TRUE(text.contains(QStringLiteral("Página 2 de 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("74,070.00")));
    // Letter's height (792 pt) onto A5's (420 pt): the top margin's 28.35 pt become 15.
    EXPECT_NEAR(wordPosition(output, QStringLiteral("LISTADO")).y(), 28.35 * 420 / 792, 3);
}

TEST_F(ReportPrintingTest, FailuresPrintNothing) {
    // A printer that cannot start: its output goes to a folder that does not exist.
    const QString nowhere = folder.filePath(QStringLiteral("no existe/listado.pdf"));
    printer.setOutputFileName(nowhere);
    try {
        printReport(sample.report, sample.data, printer);
        ADD_FAILURE() << "printed";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No se pudo iniciar la impresión en ") + nowhere);
    }

    // A report that fails is met before the printer starts.
    printer.setOutputFileName(output);
    sample.report.findItem(QStringLiteral("Nombre"))->text = QStringLiteral("[Qry.\"NO_HAY\"]");
    EXPECT_THROW(printReport(sample.report, sample.data, printer), EReportError);
    EXPECT_FALSE(QFile::exists(output));
}

// The set-up dialog works without a print system: Enter keeps what was chosen, Escape
// leaves the printer as it was.
TEST_F(ReportPrintingTest, PrinterSetUpAcceptsWithEnterAndCancelsWithEscape) {
    struct Case {
        const char* name;
        int key;
        bool accepted;
        QPageLayout::Orientation orientation;
    };
    const Case cases[] = {{"Enter", Qt::Key_Return, true, QPageLayout::Portrait},
                          {"Escape", Qt::Key_Escape, false, QPageLayout::Landscape}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter target;
        target.setPageOrientation(QPageLayout::Landscape);
        bool shown = false;
        test::whenModalShown([&](QWidget& dialog) {
            shown = true;
            EXPECT_NE(qobject_cast<QPageSetupDialog*>(&dialog), nullptr);
            QRadioButton* portrait = nullptr;
            for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
                if (radio->objectName() == QLatin1String("portrait"))
                    portrait = radio;
            }
            ASSERT_NE(portrait, nullptr);
            portrait->click();
            test::pressKeyIn(dialog, c.key);
        });
        EXPECT_EQ(setUpPrinter(target), c.accepted);
        EXPECT_TRUE(shown);
        EXPECT_EQ(target.pageLayout().orientation(), c.orientation);
    }
}

} // namespace
} // namespace cnm
