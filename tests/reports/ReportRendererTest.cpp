// Laying report bands out onto pages: pagination, stretching, groups, details, data set events
// and the errors met before any page is handed over.
#include "reports/ReportRenderer.h"

#include "platform/ClientDataSet.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportTemplateJson.h"
#include "tests/reports/ReportTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using test::band;
using test::findPlaced;
using test::memo;
using test::renderPages;
using test::texts;
using Kind = ReportBandKind;

constexpr double bandWidth = 700;

// Employees 1..count in a data set named "Emp".
void fillEmployees(ClientDataSet& table, int count) {
    std::vector<std::vector<Variant>> rows;
    for (int code = 1; code <= count; ++code)
        rows.push_back({Variant(code), Variant(QStringLiteral("Empleado %1").arg(code))});
    test::fillTable(table, {{"COD", FieldType::Integer}, {"NOM", FieldType::String}}, rows);
}

ReportBand pageFooter() {
    ReportItem number = memo(QStringLiteral("PageNumber"), {0, 5, bandWidth, 20},
                             QStringLiteral("Página [Page#] de [TotalPages#]"));
    number.horizontalAlignment = HorizontalAlignment::Right;
    return band(Kind::PageFooter, QStringLiteral("PageFooter1"), 30, {number});
}

ReportBand masterRows(double height = 20) {
    return band(Kind::MasterData, QStringLiteral("MasterData1"), height,
                {memo(QStringLiteral("Row"), {0, 0, 200, 18}, QStringLiteral("[Emp.\"COD\"]"))},
                QStringLiteral("Emp"));
}

// A listing: page header, title, column header, rows, summary, page footer.
ReportTemplate listing() {
    ReportTemplate report;
    report.name = QStringLiteral("Listado");
    report.bands = {
        band(Kind::ReportTitle, QStringLiteral("Title"), 30,
             {memo(QStringLiteral("TitleText"), {0, 0, 300, 20}, QStringLiteral("Título"))}),
        band(Kind::PageHeader, QStringLiteral("Header"), 40,
             {memo(QStringLiteral("HeaderText"), {0, 0, 300, 20}, QStringLiteral("Encabezado"))}),
        band(Kind::ColumnHeader, QStringLiteral("Columns"), 20,
             {memo(QStringLiteral("ColumnText"), {0, 0, 200, 18}, QStringLiteral("Código"))}),
        masterRows(),
        band(Kind::ReportSummary, QStringLiteral("Summary"), 30,
             {memo(QStringLiteral("SummaryText"), {0, 0, 300, 20},
                   QStringLiteral("Total: [Line#] filas"))}),
        pageFooter(),
    };
    return report;
}

QStringList rowTexts(int from, int to) {
    QStringList rows;
    for (int code = from; code <= to; ++code)
        rows.append(QString::number(code));
    return rows;
}

TEST(ReportRendererTest, RowsOverflowOntoPagesWithHeadersFootersTitleAndSummary) {
    ClientDataSet employees;
    fillEmployees(employees, 100);
    ReportData data;
    data.addDataSet(QStringLiteral("Emp"), employees);
    const ReportTemplate report = listing();

    const auto pages = renderPages(report, data);

    // Letter with 10 mm margins leaves 950.4 units above the footer: 43 rows under the header,
    // title and column header of the first page, 44 under the headers of the next.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(texts(pages[0]), QStringList({"Encabezado", "Título", "Código"}) + rowTexts(1, 43) +
                                   QStringList({"Página 1 de 3"}));
    EXPECT_EQ(texts(pages[1]), QStringList({"Encabezado", "Código"}) + rowTexts(44, 87) +
                                   QStringList({"Página 2 de 3"}));
    EXPECT_EQ(texts(pages[2]), QStringList({"Encabezado", "Código"}) + rowTexts(88, 100) +
                                   QStringList({"Total: 100 filas", "Página 3 de 3"}));

    const double pageHeight = 279.4 * reportUnitsPerMillimetre;
    const double footerTop = pageHeight - 10 * reportUnitsPerMillimetre - 30;
    for (const LaidOutPage& page : pages) {
        EXPECT_NEAR(page.size.width(), 215.9 * reportUnitsPerMillimetre, 0.01);
        EXPECT_NEAR(page.size.height(), pageHeight, 0.01);
        const PlacedItem* header = findPlaced(page, QStringLiteral("HeaderText"));
        ASSERT_TRUE(header);
        EXPECT_NEAR(header->rect.top(), 10 * reportUnitsPerMillimetre, 0.01);
        EXPECT_NEAR(header->rect.left(), 10 * reportUnitsPerMillimetre, 0.01);
        const PlacedItem* footer = findPlaced(page, QStringLiteral("PageNumber"));
        ASSERT_TRUE(footer);
        EXPECT_NEAR(footer->rect.top(), footerTop + 5, 0.01);
        for (const PlacedItem& item : page.items) {
            if (item.item->name == QStringLiteral("Row")) {
                EXPECT_LE(item.rect.bottom(), footerTop + 0.01);
            }
        }
    }
    // Rows follow one another under the column header.
    const PlacedItem* firstRow = findPlaced(pages[1], QStringLiteral("Row"));
    const PlacedItem* secondRow = findPlaced(pages[1], QStringLiteral("Row"), 1);
    EXPECT_NEAR(firstRow->rect.top(), 10 * reportUnitsPerMillimetre + 40 + 20, 0.01);
    EXPECT_NEAR(secondRow->rect.top() - firstRow->rect.top(), 20, 0.01);
}

TEST(ReportRendererTest, ATemplateReadBackFromItsJsonLaysOutTheSamePages) {
    ClientDataSet employees;
    fillEmployees(employees, 50);
    ReportData data;
    data.addDataSet(QStringLiteral("Emp"), employees);
    ReportTemplate report = listing();
    report.page.orientation = PageOrientation::Landscape;
    report.page.leftMarginMm = 15;
    const ReportTemplate readBack =
        readReportTemplate(writeReportTemplate(report), QStringLiteral("listado.json"));

    const auto expected = renderPages(report, data);
    const auto pages = renderPages(readBack, data);
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t page = 0; page < pages.size(); ++page) {
        ASSERT_EQ(pages[page].items.size(), expected[page].items.size());
        EXPECT_EQ(pages[page].size, expected[page].size);
        for (qsizetype item = 0; item < pages[page].items.size(); ++item) {
            EXPECT_EQ(pages[page].items[item].text, expected[page].items[item].text);
            EXPECT_EQ(pages[page].items[item].rect, expected[page].items[item].rect);
        }
    }
}

TEST(ReportRendererTest, AnEmptyDataSetGivesOnePageWithoutColumnHeaders) {
    ClientDataSet employees;
    fillEmployees(employees, 0);
    ReportData data;
    data.addDataSet(QStringLiteral("emp"), employees);
    const auto pages = renderPages(listing(), data);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0]),
              QStringList({"Encabezado", "Título", "Total: 0 filas", "Página 1 de 1"}));
}

TEST(ReportRendererTest, AStretchingMemoGrowsItsBandAndPushesWhatIsUnderIt) {
    const QString longText =
        QStringLiteral("Una observación larga que no cabe en una línea. ").repeated(12);
    ClientDataSet notes;
    test::fillTable(notes, {{"TXT", FieldType::String}},
                    {{Variant(QStringLiteral("corta"))}, {Variant(longText)}});
    ReportData data;
    data.addDataSet(QStringLiteral("Notes"), notes);
    ReportItem note =
        memo(QStringLiteral("Note"), {0, 10, 150, 20}, QStringLiteral("[Notes.\"TXT\"]"));
    note.stretch = true;
    ReportTemplate report;
    report.bands = {
        band(Kind::MasterData, QStringLiteral("Rows"), 50,
             {note, memo(QStringLiteral("Beside"), {200, 20, 100, 20}, QStringLiteral("al lado")),
              memo(QStringLiteral("Under"), {0, 35, 100, 10}, QStringLiteral("debajo"))},
             QStringLiteral("Notes"))};

    const auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 1u);
    const LaidOutPage& page = pages[0];
    const double top = 10 * reportUnitsPerMillimetre;
    // The short text fits: nothing moves.
    EXPECT_NEAR(findPlaced(page, QStringLiteral("Note"))->rect.height(), 20, 0.01);
    EXPECT_NEAR(findPlaced(page, QStringLiteral("Under"))->rect.top(), top + 35, 0.01);
    // The long one grows; what starts under its bottom moves by as much, what stands beside it
    // stays, and the next row starts under the grown band.
    const PlacedItem* grown = findPlaced(page, QStringLiteral("Note"), 1);
    const double growth = grown->rect.height() - 20;
    EXPECT_GT(growth, 60);
    EXPECT_NEAR(grown->rect.top(), top + 50 + 10, 0.01);
    EXPECT_NEAR(findPlaced(page, QStringLiteral("Beside"), 1)->rect.top(), top + 50 + 20, 0.01);
    EXPECT_NEAR(findPlaced(page, QStringLiteral("Under"), 1)->rect.top(), grown->rect.bottom() + 5,
                0.01);
    EXPECT_EQ(findPlaced(page, QStringLiteral("Note"), 1)->text, longText);
}

TEST(ReportRendererTest, BandsThatDoNotFitMoveWholeAndTooTallOnesAreSplit) {
    ClientDataSet employees;
    fillEmployees(employees, 4);
    ReportData data;
    data.addDataSet(QStringLiteral("Emp"), employees);
    ReportTemplate report;
    report.bands = {pageFooter(), masterRows(300)};
    const double top = 10 * reportUnitsPerMillimetre;

    // 950.4 units hold three rows of 300 units; the fourth moves whole to the second page.
    auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(texts(pages[0]), QStringList({"1", "2", "3", "Página 1 de 2"}));
    EXPECT_EQ(texts(pages[1]), QStringList({"4", "Página 2 de 2"}));
    EXPECT_NEAR(findPlaced(pages[1], QStringLiteral("Row"))->rect.top(), top, 0.01);

    // A band taller than the page starts a fresh page and is split: the cut goes above the
    // item it would run through, what is under it continues on the next page; an item taller
    // than the page from the band's top is shortened to the cut.
    report.bands[1].height = 1200;
    report.bands[1].items.append(
        memo(QStringLiteral("Tall"), {300, 0, 100, 1100}, QStringLiteral("alto")));
    report.bands[1].items.append(
        memo(QStringLiteral("Across"), {0, 900, 200, 100}, QStringLiteral("partido")));
    report.bands[1].items.append(
        memo(QStringLiteral("Below"), {0, 1000, 200, 20}, QStringLiteral("debajo")));
    pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 8u);
    for (const LaidOutPage& page : pages) {
        const QString number = QStringLiteral("Página %1 de 8").arg(page.number);
        if (page.number % 2 == 1) {
            EXPECT_EQ(texts(page),
                      QStringList({QString::number(page.number / 2 + 1), "alto", number}));
            EXPECT_NEAR(findPlaced(page, QStringLiteral("Tall"))->rect.height(), 900, 0.01);
        } else {
            EXPECT_EQ(texts(page), QStringList({"partido", "debajo", number}));
            EXPECT_NEAR(findPlaced(page, QStringLiteral("Across"))->rect.top(), top, 0.01);
            EXPECT_NEAR(findPlaced(page, QStringLiteral("Below"))->rect.top(), top + 100, 0.01);
        }
    }
}

TEST(ReportRendererTest, GroupsOpenWhenTheConditionChangesAndCloseAfterTheirLastRow) {
    ClientDataSet sales;
    test::fillTable(sales, {{"AREA", FieldType::String}, {"AMOUNT", FieldType::Float}},
                    {{Variant(QStringLiteral("Norte")), Variant(1.0)},
                     {Variant(QStringLiteral("Norte")), Variant(2.0)},
                     {Variant(QStringLiteral("Sur")), Variant(3.0)},
                     {Variant(QStringLiteral("Oeste")), Variant(4.0)},
                     {Variant(QStringLiteral("Oeste")), Variant(5.0)}});
    ReportData data;
    data.addDataSet(QStringLiteral("Sales"), sales);
    ReportBand header = band(Kind::GroupHeader, QStringLiteral("AreaHeader"), 20,
                             {memo(QStringLiteral("AreaName"), {0, 0, 200, 18},
                                   QStringLiteral("Área [Sales.\"AREA\"]"))});
    header.condition = QStringLiteral("Sales.\"AREA\"");
    ReportTemplate report;
    report.bands = {
        header,
        band(Kind::MasterData, QStringLiteral("Rows"), 20,
             {memo(QStringLiteral("Amount"), {0, 0, 200, 18},
                   QStringLiteral("[Line#]: [Sales.\"AMOUNT\"]"))},
             QStringLiteral("Sales")),
        band(Kind::GroupFooter, QStringLiteral("AreaFooter"), 20,
             {memo(QStringLiteral("AreaEnd"), {0, 0, 200, 18},
                   QStringLiteral("Fin de [Sales.\"AREA\"]"))}),
    };

    const auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0]),
              QStringList({"Área Norte", "1: 1", "2: 2", "Fin de Norte", "Área Sur", "3: 3",
                           "Fin de Sur", "Área Oeste", "4: 4", "5: 5", "Fin de Oeste"}));
}

TEST(ReportRendererTest, NestedGroupsCloseInnerFirstAndAnOuterChangeRestartsTheInner) {
    ClientDataSet sales;
    test::fillTable(sales, {{"AREA", FieldType::String}, {"CITY", FieldType::String}},
                    {{Variant(QStringLiteral("N")), Variant(QStringLiteral("A"))},
                     {Variant(QStringLiteral("N")), Variant(QStringLiteral("A"))},
                     {Variant(QStringLiteral("N")), Variant(QStringLiteral("B"))},
                     {Variant(QStringLiteral("S")), Variant(QStringLiteral("B"))}});
    ReportData data;
    data.addDataSet(QStringLiteral("Sales"), sales);
    const auto group = [](Kind kind, const QString& name, const QString& text,
                          const QString& condition) {
        ReportBand result =
            band(kind, name, 20, {memo(name + QStringLiteral("Text"), {0, 0, 200, 18}, text)});
        result.condition = condition;
        return result;
    };
    ReportTemplate report;
    report.bands = {
        group(Kind::GroupHeader, QStringLiteral("AreaHeader"),
              QStringLiteral("Área [Sales.\"AREA\"]"), QStringLiteral("Sales.\"AREA\"")),
        group(Kind::GroupHeader, QStringLiteral("CityHeader"),
              QStringLiteral("Ciudad [Sales.\"CITY\"]"), QStringLiteral("Sales.\"CITY\"")),
        band(Kind::MasterData, QStringLiteral("Rows"), 20,
             {memo(QStringLiteral("Row"), {0, 0, 200, 18}, QStringLiteral("fila [Line#]"))},
             QStringLiteral("Sales")),
        group(Kind::GroupFooter, QStringLiteral("CityFooter"),
              QStringLiteral("Fin ciudad [Sales.\"CITY\"]"), {}),
        group(Kind::GroupFooter, QStringLiteral("AreaFooter"),
              QStringLiteral("Fin área [Sales.\"AREA\"]"), {}),
    };

    const auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0]),
              QStringList({"Área N", "Ciudad A", "fila 1", "fila 2", "Fin ciudad A", "Ciudad B",
                           "fila 3", "Fin ciudad B", "Fin área N", "Área S", "Ciudad B", "fila 4",
                           "Fin ciudad B", "Fin área S"}));
}

TEST(ReportRendererTest, DetailRowsFollowEachMasterRowAsTheEventHandlerFiltersThem) {
    ClientDataSet orders;
    test::fillTable(orders, {{"NRO", FieldType::Integer}},
                    {{Variant(1)}, {Variant(2)}, {Variant(3)}});
    ClientDataSet lines;
    test::fillTable(lines, {{"NRO", FieldType::Integer}, {"ITEM", FieldType::String}},
                    {{Variant(1), Variant(QStringLiteral("a"))},
                     {Variant(2), Variant(QStringLiteral("b"))},
                     {Variant(1), Variant(QStringLiteral("c"))},
                     {Variant(3), Variant(QStringLiteral("d"))}});
    ReportData data;
    data.addDataSet(QStringLiteral("Orders"), orders);
    data.addDataSet(QStringLiteral("Lines"), lines);
    QStringList events;
    data.OnDataSetEvent = [&](DataSet& dataSet, ReportData::DataSetEvent event) {
        if (&dataSet != &orders) {
            events.append(QStringLiteral("lines"));
            return;
        }
        static const char* const names[] = {"open", "first", "next"};
        events.append(QString::fromLatin1(names[static_cast<int>(event)]));
        lines.setFilter(QStringLiteral("NRO = ") + orders.FieldByName("NRO").AsString());
        lines.setFiltered(true);
    };
    ReportTemplate report;
    report.bands = {
        band(Kind::MasterData, QStringLiteral("OrderRows"), 20,
             {memo(QStringLiteral("Order"), {0, 0, 200, 18},
                   QStringLiteral("Pedido [Orders.\"NRO\"]"))},
             QStringLiteral("Orders")),
        band(Kind::Detail, QStringLiteral("LineRows"), 20,
             {memo(QStringLiteral("Line"), {20, 0, 200, 18}, QStringLiteral("[Lines.\"ITEM\"]"))},
             QStringLiteral("Lines")),
    };

    const auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0]),
              QStringList({"Pedido 1", "a", "c", "Pedido 2", "b", "Pedido 3", "d"}));
    // Both passes: open before the first row, then first and next; the detail data set's own
    // events reach the handler too (open once a pass, first and next for each master row).
    const QStringList pass = {"open", "first", "lines", "lines", "lines",
                              "next", "lines", "next",  "lines"};
    EXPECT_EQ(events, pass + pass);
}

TEST(ReportRendererTest, StartNewPageGivesEachRowAfterTheFirstItsOwnPage) {
    ClientDataSet employees;
    fillEmployees(employees, 3);
    ReportData data;
    data.addDataSet(QStringLiteral("Emp"), employees);
    ReportTemplate report = listing();
    report.findBand(QStringLiteral("MasterData1"))->startNewPage = true;

    const auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(texts(pages[0]),
              QStringList({"Encabezado", "Título", "Código", "1", "Página 1 de 3"}));
    EXPECT_EQ(texts(pages[1]), QStringList({"Encabezado", "Código", "2", "Página 2 de 3"}));
    EXPECT_EQ(texts(pages[2]),
              QStringList({"Encabezado", "Código", "3", "Total: 3 filas", "Página 3 de 3"}));
}

TEST(ReportRendererTest, MemosFormatTheirValuesAndShowNullsBlank) {
    ClientDataSet amounts;
    test::fillTable(amounts, {{"VAL", FieldType::Float}, {"FEC", FieldType::DateTime}},
                    {{Variant(1234.5), Variant(DateTime::fromDateTime({2024, 4, 30}, {}))},
                     {Variant::null(), Variant::null()}});
    ReportData data;
    data.addDataSet(QStringLiteral("Amounts"), amounts);
    ReportItem expression =
        memo(QStringLiteral("Expression"), {0, 0, 150, 18}, QStringLiteral("[Amounts.\"VAL\"]"));
    expression.displayFormat = QStringLiteral("#,##0.00");
    ReportItem field = memo(QStringLiteral("Field"), {160, 0, 150, 18}, {});
    field.dataSet = QStringLiteral("Amounts");
    field.dataField = QStringLiteral("VAL");
    field.displayFormat = QStringLiteral("0.000");
    ReportItem date = memo(QStringLiteral("Date"), {320, 0, 150, 18},
                           QStringLiteral("[FormatDateTime('dd/mm/yyyy', Amounts.\"FEC\")]"));
    ReportTemplate report;
    report.bands = {band(Kind::MasterData, QStringLiteral("Rows"), 20, {expression, field, date},
                         QStringLiteral("Amounts"))};

    const auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0]), QStringList({"1,234.50", "1234.500", "30/04/2024"}));
    EXPECT_EQ(findPlaced(pages[0], QStringLiteral("Expression"), 1)->text, QString());
    EXPECT_EQ(findPlaced(pages[0], QStringLiteral("Field"), 1)->text, QString());
}

TEST(ReportRendererTest, PicturesComeFromBlobsOrFilesAndMissingOnesAreEmpty) {
    QImage signature(40, 20, QImage::Format_RGB32);
    signature.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    signature.save(&buffer, "PNG");
    QTemporaryDir folder;
    const QString logoFile = folder.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(signature.scaled(10, 10).save(logoFile));

    ClientDataSet signatures;
    test::fillTable(signatures, {{"IMG", FieldType::Blob}},
                    {{Variant(png)}, {Variant::null()}, {Variant(QByteArray("no es imagen"))}});
    ReportData data;
    data.addDataSet(QStringLiteral("Firmas"), signatures);
    ReportItem fromBlob;
    fromBlob.kind = ReportItemKind::Picture;
    fromBlob.name = QStringLiteral("Blob");
    fromBlob.geometry = {0, 0, 80, 40};
    fromBlob.dataSet = QStringLiteral("Firmas");
    fromBlob.dataField = QStringLiteral("IMG");
    ReportItem fromFile = fromBlob;
    fromFile.name = QStringLiteral("File");
    fromFile.dataSet.clear();
    fromFile.dataField.clear();
    fromFile.pictureFile = logoFile;
    ReportItem missing = fromFile;
    missing.name = QStringLiteral("Missing");
    missing.pictureFile = folder.filePath(QStringLiteral("nada.png"));
    ReportTemplate report;
    report.bands = {band(Kind::MasterData, QStringLiteral("Rows"), 50,
                         {fromBlob, fromFile, missing}, QStringLiteral("Firmas"))};

    const auto pages = renderPages(report, data);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(findPlaced(pages[0], QStringLiteral("Blob"), 0)->image.size(), QSize(40, 20));
    EXPECT_TRUE(findPlaced(pages[0], QStringLiteral("Blob"), 1)->image.isNull());
    EXPECT_TRUE(findPlaced(pages[0], QStringLiteral("Blob"), 2)->image.isNull());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(findPlaced(pages[0], QStringLiteral("File"), row)->image.size(), QSize(10, 10));
        EXPECT_TRUE(findPlaced(pages[0], QStringLiteral("Missing"), row)->image.isNull());
    }
}

// Errors name the object; a template error is met at construction, a data error in the
// counting pass, before any page is handed over.
TEST(ReportRendererTest, BadTemplatesAndDataFailBeforeAnyPageIsHandedOver) {
    ClientDataSet employees;
    fillEmployees(employees, 60);
    ReportData data;
    data.addDataSet(QStringLiteral("Emp"), employees);
    struct Case {
        const char* what;
        QString text;
        QString bandDataSet;
        QString message; // the part of the message that must appear
        bool atConstruction;
    };
    const std::vector<Case> cases = {
        {"unknown field", "[Emp.\"XYZ\"]", "Emp", "Row: campo desconocido Emp.\"XYZ\"", false},
        {"unknown variable", "[gNoExiste]", "Emp", "Row: variable desconocida gNoExiste", false},
        {"syntax error", "[Emp.\"COD\" +]", "Emp", "Row: error de sintaxis", true},
        {"unknown function", "[Nada(1)]", "Emp", "Row: función desconocida", true},
        {"unknown band data set", "[Line#]", "Otro",
         "MasterData1: conjunto de datos desconocido Otro", true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ReportTemplate report = listing();
        ReportBand& rows = *report.findBand(QStringLiteral("MasterData1"));
        rows.items[0].text = testCase.text;
        rows.dataSet = testCase.bandDataSet;
        int pagesHanded = 0;
        bool constructed = false;
        try {
            ReportRenderer renderer(report, data);
            constructed = true;
            renderer.run([&](const LaidOutPage&) { ++pagesHanded; });
            ADD_FAILURE() << "no error";
        } catch (const EReportError& error) {
            EXPECT_TRUE(error.message().contains(testCase.message)) << error.what();
        }
        EXPECT_EQ(constructed, !testCase.atConstruction);
        EXPECT_EQ(pagesHanded, 0);
    }
}

} // namespace
} // namespace cnm
