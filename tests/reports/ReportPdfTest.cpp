// Reports exported to PDF, read back with poppler's tools: texts, page order, page size,
// metadata, line breaks that match the layout at any resolution, and no file on an error.
#include "platform/ClientDataSet.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportRenderer.h"
#include "tests/reports/ReportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using test::band;
using test::memo;
using Kind = ReportBandKind;

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList pdfPages(const QString& file) {
    QStringList pages =
        runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).split(QLatin1Char('\f'));
    pages.removeLast(); // after the last page's form feed
    return pages;
}

// The text lines of a PDF, blanks run together.
QStringList pdfLines(const QString& file) {
    const QString text = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString simplified = QString(line).remove(QLatin1Char('\f')).simplified();
        if (!simplified.isEmpty())
            lines.append(simplified);
    }
    return lines;
}

QString pdfInfo(const QString& file, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(runTool(QStringLiteral("pdfinfo"), {file})).captured(1).trimmed();
}

// A picture of a PDF's first page in the build tree's screenshots folder.
void saveFirstPage(const QString& pdf, const QString& name) {
    const QDir folder(QStringLiteral(CNM_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
             QStringLiteral("-singlefile"), pdf, folder.filePath(name)});
    EXPECT_TRUE(folder.exists(name + QStringLiteral(".png")));
}

ReportItem styled(ReportItem item, bool bold, HorizontalAlignment alignment,
                  const QString& format = {}) {
    item.font.bold = bold;
    item.horizontalAlignment = alignment;
    item.displayFormat = format;
    return item;
}

// A payroll listing: header with a ruled title, shaded column titles, amounts right-aligned.
ReportTemplate payrollListing() {
    const auto left = HorizontalAlignment::Left;
    const auto right = HorizontalAlignment::Right;
    ReportItem rule;
    rule.kind = ReportItemKind::Line;
    rule.name = QStringLiteral("HeaderRule");
    rule.geometry = {0, 44, 740, 0};
    rule.lineWidth = 1.5;
    ReportItem shade;
    shade.kind = ReportItemKind::Rectangle;
    shade.name = QStringLiteral("ColumnShade");
    shade.geometry = {0, 0, 740, 20};
    shade.fillColor = QColor(220, 232, 243);
    shade.frame.color = QColor(47, 124, 187);
    ReportItem title = styled(
        memo(QStringLiteral("Company"), {0, 0, 500, 22}, QStringLiteral("Compañía de Prueba S.A.")),
        true, left);
    title.font.pointSize = 12;
    ReportItem amount =
        styled(memo(QStringLiteral("Amount"), {540, 0, 200, 18}, QStringLiteral("[Emp.\"SAL\"]")),
               false, right, QStringLiteral("#,##0.00"));
    ReportItem bottomLine = amount;
    bottomLine.kind = ReportItemKind::Line;
    bottomLine.name = QStringLiteral("RowRule");
    bottomLine.geometry = {0, 19.5, 740, 0};
    bottomLine.lineWidth = 0.5;
    bottomLine.lineColor = Qt::gray;
    ReportItem pageNumber = styled(memo(QStringLiteral("PageNumber"), {440, 5, 300, 18},
                                        QStringLiteral("Página [Page#] de [TotalPages#]")),
                                   false, right);
    ReportTemplate report;
    report.name = QStringLiteral("ListadoNomina");
    report.bands = {
        band(Kind::PageHeader, QStringLiteral("Header"), 50,
             {title,
              memo(QStringLiteral("Subtitle"), {0, 24, 500, 18},
                   QStringLiteral("Reporte de salarios anuales")),
              rule}),
        band(
            Kind::ColumnHeader, QStringLiteral("Columns"), 24,
            {shade,
             styled(memo(QStringLiteral("CodeTitle"), {0, 1, 80, 18}, QStringLiteral("Código")),
                    true, left),
             styled(memo(QStringLiteral("NameTitle"), {90, 1, 300, 18}, QStringLiteral("Empleado")),
                    true, left),
             styled(memo(QStringLiteral("AmountTitle"), {540, 1, 200, 18},
                         QStringLiteral("Salario Anual")),
                    true, right)}),
        band(Kind::MasterData, QStringLiteral("Rows"), 20,
             {memo(QStringLiteral("Code"), {0, 0, 80, 18}, QStringLiteral("[Emp.\"COD\"]")),
              memo(QStringLiteral("Name"), {90, 0, 300, 18}, QStringLiteral("[Emp.\"NOM\"]")),
              amount, bottomLine},
             QStringLiteral("Emp")),
        band(Kind::PageFooter, QStringLiteral("Footer"), 30, {pageNumber}),
    };
    return report;
}

void fillPayroll(ClientDataSet& table, int count) {
    std::vector<std::vector<Variant>> rows;
    for (int code = 1; code <= count; ++code) {
        // Every tenth salary is unknown and must print blank.
        const Variant salary = code % 10 == 0 ? Variant::null() : Variant(code * 1000.5);
        rows.push_back({Variant(code), Variant(QStringLiteral("Empleado %1").arg(code)), salary});
    }
    test::fillTable(
        table, {{"COD", FieldType::Integer}, {"NOM", FieldType::String}, {"SAL", FieldType::Float}},
        rows);
}

TEST(ReportPdfTest, ExportWritesEveryPageInOrderWithItsSizeAndName) {
    QTemporaryDir folder;
    ClientDataSet employees;
    fillPayroll(employees, 100);
    ReportData data;
    data.addDataSet(QStringLiteral("Emp"), employees);
    ReportTemplate report = payrollListing();

    struct Case {
        PageOrientation orientation;
        const char* pageSize;
    };
    for (const Case& testCase : {Case{PageOrientation::Portrait, "612 x 792 pts (letter)"},
                                 Case{PageOrientation::Landscape, "792 x 612 pts (letter)"}}) {
        SCOPED_TRACE(testCase.pageSize);
        report.page.orientation = testCase.orientation;
        const QString file = folder.filePath(QStringLiteral("listado.pdf"));
        const int pageCount = exportReportPdf(report, data, file);

        const QStringList pages = pdfPages(file);
        ASSERT_EQ(pages.size(), pageCount);
        ASSERT_GE(pageCount, 2);
        EXPECT_EQ(pdfInfo(file, QStringLiteral("Pages")).toInt(), pageCount);
        EXPECT_EQ(pdfInfo(file, QStringLiteral("Page size")),
                  QString::fromLatin1(testCase.pageSize));
        EXPECT_EQ(pdfInfo(file, QStringLiteral("Title")), QStringLiteral("ListadoNomina"));
        EXPECT_EQ(pdfInfo(file, QStringLiteral("Creator")), QStringLiteral("ListadoNomina"));
        int nextCode = 1;
        for (int page = 0; page < pageCount; ++page) {
            const QString& text = pages[page];
            EXPECT_TRUE(text.contains(QStringLiteral("Compañía de Prueba S.A.")));
            EXPECT_TRUE(text.contains(QStringLiteral("Salario Anual")));
            EXPECT_TRUE(
                text.contains(QStringLiteral("Página %1 de %2").arg(page + 1).arg(pageCount)));
            // Rows in order, each once, carried on from the page before.
            qsizetype position = 0;
            for (;; ++nextCode) {
                const qsizetype found =
                    text.indexOf(QStringLiteral("Empleado %1\n").arg(nextCode), position);
                if (found < 0)
                    break;
                position = found;
            }
        }
        EXPECT_EQ(nextCode, 101);
        const QString all = pages.join(QString());
        EXPECT_TRUE(all.contains(QStringLiteral("99,049.50")));
        EXPECT_FALSE(all.contains(QStringLiteral("0.00\n")));
        EXPECT_FALSE(all.contains(QStringLiteral("\n0\n")));
    }

    // The first page, as a reader sees it.
    report.page.orientation = PageOrientation::Portrait;
    const QString file = folder.filePath(QStringLiteral("listado.pdf"));
    exportReportPdf(report, data, file);
    saveFirstPage(file, QStringLiteral("report_engine_listing"));
}

// Rows of the image that hold ink, grouped into runs: one run per line of text.
int inkRuns(const QImage& image, const QRect& area) {
    int runs = 0;
    bool inRun = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inRun)
            ++runs;
        inRun = ink;
    }
    return runs;
}

void paintToPdf(const LaidOutPage& page, const QString& file, int resolution) {
    QPdfWriter writer(file);
    writer.setResolution(resolution);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    paintReportPage(painter, page);
}

TEST(ReportPdfTest, WrappedTextBreaksItsLinesAlikeOnAnImageAndInPdfsOfAnyResolution) {
    QTemporaryDir folder;
    ReportData data;
    ReportItem paragraph = memo(
        QStringLiteral("Paragraph"), {0, 0, 260, 20},
        QStringLiteral("Se deja constancia de que la empresa ha distribuido entre sus "
                       "trabajadores la participación en las utilidades del ejercicio gravable, "
                       "conforme a la ley y a su reglamento, en proporción a los días "
                       "laborados y a las remuneraciones percibidas durante el año."));
    paragraph.stretch = true;
    paragraph.horizontalAlignment = HorizontalAlignment::Justify;
    paragraph.font.pointSize = 9;
    ReportTemplate report;
    report.name = QStringLiteral("Parrafo");
    report.bands = {band(Kind::ReportTitle, QStringLiteral("Title"), 20, {paragraph})};
    std::vector<LaidOutPage> pages = test::renderPages(report, data);
    ASSERT_EQ(pages.size(), 1u);
    const QRectF memoRect = pages[0].items[0].rect;
    ASSERT_GT(memoRect.height(), 60); // stretched over several lines

    const QString exported = folder.filePath(QStringLiteral("300.pdf"));
    exportReportPdf(report, data, exported);
    saveFirstPage(exported, QStringLiteral("report_engine_paragraph"));
    const QStringList lines = pdfLines(exported);
    ASSERT_GE(lines.size(), 4);
    for (const int resolution : {96, 1200}) {
        const QString file = folder.filePath(QStringLiteral("%1.pdf").arg(resolution));
        paintToPdf(pages[0], file, resolution);
        EXPECT_EQ(pdfLines(file), lines) << resolution;
    }

    QImage image(pages[0].size.toSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(reportUnitsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(reportUnitsPerInch / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportPage(painter, pages[0]);
    painter.end();
    // Every line is painted inside the stretched memo, none below it.
    EXPECT_EQ(inkRuns(image, memoRect.toAlignedRect()), lines.size());
    EXPECT_EQ(inkRuns(image, QRect(0, qCeil(memoRect.bottom()) + 1, image.width(), 100)), 0);
}

TEST(ReportPdfTest, AFailedExportLeavesNoFileAndKeepsAnExistingOne) {
    QTemporaryDir folder;
    ClientDataSet employees;
    fillPayroll(employees, 30);
    ReportData data;
    data.addDataSet(QStringLiteral("Emp"), employees);
    struct Case {
        const char* what;
        QString text;
    };
    for (const Case& testCase :
         {Case{"unknown field", "[Emp.\"NOPE\"]"}, Case{"syntax error", "[Emp.\"NOM\" +]"}}) {
        SCOPED_TRACE(testCase.what);
        ReportTemplate report = payrollListing();
        report.findItem(QStringLiteral("Name"))->text = testCase.text;
        const QString fresh = folder.filePath(QStringLiteral("nuevo.pdf"));
        EXPECT_THROW(exportReportPdf(report, data, fresh), EReportError);
        EXPECT_FALSE(QFile::exists(fresh));

        const QString existing = folder.filePath(QStringLiteral("anterior.pdf"));
        QFile before(existing);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("contenido anterior");
        before.close();
        EXPECT_THROW(exportReportPdf(report, data, existing), EReportError);
        QFile after(existing);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("contenido anterior"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"anterior.pdf"});
    }
    // A folder that does not exist: an error, not a silent success.
    EXPECT_THROW(exportReportPdf(payrollListing(), data,
                                 folder.filePath(QStringLiteral("no/existe/listado.pdf"))),
                 EReportError);
}

} // namespace
} // namespace cnm
