// Templates read from and written to JSON documents.
#include "reports/ReportTemplateJson.h"

#include "reports/ReportError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {

// Field by field, so that a setting the writer or the reader forgets shows up.
bool operator==(const ReportFont& a, const ReportFont& b) {
    return a.family == b.family && a.pointSize == b.pointSize && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline && a.color == b.color;
}

bool operator==(const ReportFrame& a, const ReportFrame& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.width == b.width && a.color == b.color;
}

bool operator==(const ReportItem& a, const ReportItem& b) {
    return a.kind == b.kind && a.name == b.name && a.geometry == b.geometry && a.text == b.text &&
           a.dataSet == b.dataSet && a.dataField == b.dataField && a.font == b.font &&
           a.horizontalAlignment == b.horizontalAlignment &&
           a.verticalAlignment == b.verticalAlignment && a.wordWrap == b.wordWrap &&
           a.stretch == b.stretch && a.displayFormat == b.displayFormat &&
           a.fillColor == b.fillColor && a.frame == b.frame && a.pictureFile == b.pictureFile &&
           a.keepAspectRatio == b.keepAspectRatio && a.lineWidth == b.lineWidth &&
           a.lineColor == b.lineColor;
}

bool operator==(const ReportBand& a, const ReportBand& b) {
    return a.kind == b.kind && a.name == b.name && a.height == b.height && a.dataSet == b.dataSet &&
           a.condition == b.condition && a.startNewPage == b.startNewPage && a.items == b.items;
}

bool operator==(const ReportPage& a, const ReportPage& b) {
    return a.paperName == b.paperName && a.paperWidthMm == b.paperWidthMm &&
           a.paperHeightMm == b.paperHeightMm && a.orientation == b.orientation &&
           a.leftMarginMm == b.leftMarginMm && a.topMarginMm == b.topMarginMm &&
           a.rightMarginMm == b.rightMarginMm && a.bottomMarginMm == b.bottomMarginMm;
}

bool operator==(const ReportTemplate& a, const ReportTemplate& b) {
    return a.version == b.version && a.name == b.name && a.page == b.page && a.bands == b.bands;
}

namespace {

// Every kind of band and object, each setting away from its default.
ReportTemplate everySetting() {
    ReportTemplate report;
    report.name = QStringLiteral("RptNmRuvelPeru2");
    report.page = {
        QStringLiteral("Legal"), 215.9, 355.6, PageOrientation::Landscape, 5, 6.5, 7, 8.25};
    ReportItem memo;
    memo.name = QStringLiteral("Memo6");
    memo.geometry = QRectF(1.5, 2.25, 200.125, 18.9);
    memo.text = QStringLiteral("Año [QryNmRuvel.\"ANO_PROC\"] – «ñ» \"x\"\n2ª línea");
    memo.dataSet = QStringLiteral("QryNmRuvel");
    memo.dataField = QStringLiteral("PTU_DIAS");
    memo.font = {QStringLiteral("DejaVu Serif"), 10.5, true, true, true, QColor(47, 124, 187)};
    memo.horizontalAlignment = HorizontalAlignment::Justify;
    memo.verticalAlignment = VerticalAlignment::Bottom;
    memo.wordWrap = false;
    memo.stretch = true;
    memo.displayFormat = QStringLiteral("#,##0.00;(#,##0.00)");
    memo.fillColor = QColor(0x11, 0x22, 0x33, 0x80);
    memo.frame = {true, false, true, false, 0.75, QColor(Qt::red)};
    ReportItem picture;
    picture.kind = ReportItemKind::Picture;
    picture.name = QStringLiteral("Picture1");
    picture.geometry = QRectF(0, 0, 80, 40);
    picture.dataSet = QStringLiteral("CdsFirma");
    picture.dataField = QStringLiteral("REP_FIRM");
    picture.pictureFile = QStringLiteral(":/reports/logo.png");
    picture.keepAspectRatio = false;
    ReportItem line;
    line.kind = ReportItemKind::Line;
    line.name = QStringLiteral("Line1");
    line.geometry = QRectF(0, 40, 300, -20); // rising to the right
    line.lineWidth = 2.5;
    line.lineColor = QColor(Qt::darkGreen);
    ReportItem rectangle;
    rectangle.kind = ReportItemKind::Rectangle;
    rectangle.name = QStringLiteral("Shape1");
    rectangle.geometry = QRectF(3, 4, 300, 40);
    rectangle.fillColor = QColor(0xee, 0xee, 0xee);
    rectangle.frame = {false, true, false, true, 3, QColor(Qt::blue)};

    ReportBand header{ReportBandKind::PageHeader,
                      QStringLiteral("PageHeader1"),
                      50.5,
                      {},
                      {},
                      false,
                      {picture, line}};
    ReportBand group{ReportBandKind::GroupHeader,
                     QStringLiteral("GroupHeader1"),
                     20,
                     {},
                     QStringLiteral("QryNmRuvel.\"SEC_LIQU\""),
                     false,
                     {rectangle}};
    ReportBand master{ReportBandKind::MasterData,
                      QStringLiteral("MasterData1"),
                      120.5,
                      QStringLiteral("QryNmRuvel"),
                      {},
                      true,
                      {memo}};
    report.bands = {header, group, master};
    for (const ReportBandKind kind :
         {ReportBandKind::ReportTitle, ReportBandKind::ColumnHeader, ReportBandKind::Detail,
          ReportBandKind::GroupFooter, ReportBandKind::ReportSummary, ReportBandKind::PageFooter}) {
        report.bands.append({kind, QStringLiteral("Band%1").arg(int(kind)), 10, {}, {}, false, {}});
    }
    return report;
}

TEST(ReportTemplateJsonTest, WritingThenReadingGivesTheSameTemplate) {
    const ReportTemplate report = everySetting();
    const QByteArray json = writeReportTemplate(report);
    const ReportTemplate read = readReportTemplate(json, QStringLiteral("prueba"));
    EXPECT_TRUE(read == report) << json.constData();
    EXPECT_EQ(writeReportTemplate(read), json);

    const ReportTemplate empty;
    EXPECT_TRUE(readReportTemplate(writeReportTemplate(empty), QStringLiteral("vacía")) == empty);
}

TEST(ReportTemplateJsonTest, LeftOutKeysTakeTheModelsDefaults) {
    const ReportTemplate read = readReportTemplate(
        R"({"bands": [{"kind": "masterData", "items": [{"kind": "memo"}, {"kind": "line"}]}]})",
        QStringLiteral("mínima"));
    ReportTemplate expected;
    ReportItem line;
    line.kind = ReportItemKind::Line;
    expected.bands = {{ReportBandKind::MasterData, {}, 0, {}, {}, false, {ReportItem(), line}}};
    EXPECT_TRUE(read == expected);
    EXPECT_FALSE(read.bands[0].items[0].fillColor.isValid()); // no fill: transparent
}

// A hand-written document in a Qt resource, every key spelt as templates spell them.
TEST(ReportTemplateJsonTest, LoadsADocumentFromAResource) {
    const ReportTemplate report =
        loadReportTemplate(QStringLiteral(":/reports/SampleStatement.json"));
    EXPECT_EQ(report.name, QStringLiteral("SampleStatement"));
    EXPECT_TRUE(report.page == (ReportPage{QStringLiteral("A4"), 210, 297,
                                           PageOrientation::Landscape, 12.5, 8, 12.5, 9}));
    ASSERT_EQ(report.bands.size(), 2);
    const ReportBand& master = report.bands[1];
    EXPECT_EQ(master.kind, ReportBandKind::MasterData);
    EXPECT_EQ(master.dataSet, QStringLiteral("QryNmRuvel"));
    EXPECT_TRUE(master.startNewPage);
    EXPECT_EQ(master.height, 120.5);
    const ReportItem& memo = master.items[0];
    EXPECT_EQ(memo.text, QStringLiteral("[QryNmRuvel.\"DtfRelEmpl\"]"));
    EXPECT_EQ(memo.geometry, QRectF(10, 4, 200, 18));
    EXPECT_TRUE(memo.font == (ReportFont{QStringLiteral("Arial"), 9.5, true, false, true,
                                         QColor(0x10, 0x20, 0x30)}));
    EXPECT_EQ(memo.horizontalAlignment, HorizontalAlignment::Right);
    EXPECT_EQ(memo.verticalAlignment, VerticalAlignment::Center);
    EXPECT_FALSE(memo.wordWrap);
    EXPECT_TRUE(memo.stretch);
    EXPECT_EQ(memo.displayFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(memo.fillColor, QColor(0xee, 0xee, 0xee));
    EXPECT_TRUE(memo.frame ==
                (ReportFrame{true, false, true, false, 0.5, QColor(0x80, 0x80, 0x80)}));
    const ReportItem& shape = master.items[1];
    EXPECT_EQ(shape.kind, ReportItemKind::Rectangle);
    EXPECT_FALSE(shape.fillColor.isValid());
    EXPECT_TRUE(shape.frame == (ReportFrame{true, true, true, true, 1, Qt::black}));
    const ReportItem& logo = report.bands[0].items[0];
    EXPECT_EQ(logo.kind, ReportItemKind::Picture);
    EXPECT_EQ(logo.dataField, QStringLiteral("BMP_REPO"));
    EXPECT_FALSE(logo.keepAspectRatio);
    const ReportItem& rule = report.bands[0].items[1];
    EXPECT_EQ(rule.lineWidth, 2);
    EXPECT_EQ(rule.lineColor, QColor(47, 124, 187));
}

TEST(ReportTemplateJsonTest, FilesLoadAndAMissingOneIsNamed) {
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("listado.json"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writeReportTemplate(everySetting()));
    file.close();
    EXPECT_TRUE(loadReportTemplate(fileName) == everySetting());

    const QString missing = folder.filePath(QStringLiteral("no-existe.json"));
    try {
        loadReportTemplate(missing);
        FAIL();
    } catch (const EReportError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Plantilla %1: ").arg(missing)))
            << error.message().toStdString();
    }
}

TEST(ReportTemplateJsonTest, BadDocumentsAreRefusedNamingWhere) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        // Qt words the reason; where it was met is ours to tell.
        {R"({"bands": [})", "Plantilla T: no es un documento JSON válido (* en la posición 12)"},
        {"", "Plantilla T: no es un documento JSON válido (* en la posición 0)"},
        {"[1]",
         "Plantilla T: no es un documento JSON válido (se esperaba un objeto en la posición 0)"},
        {R"({"version": 2})", "Plantilla T: versión 2 no admitida"},
        {R"({"version": 0})", "Plantilla T: versión 0 no admitida"},
        {R"({"version": "1"})", "Plantilla T: valor no válido para version"},
        {R"({"version": 1.5})", "Plantilla T: valor no válido para version"},
        {R"({"name": 3})", "Plantilla T: valor no válido para name"},
        {R"({"page": {"orientation": "sideways"}})",
         "Plantilla T: valor no válido para page.orientation"},
        {R"({"page": {"widthMm": 0}})", "Plantilla T: valor no válido para page.widthMm"},
        {R"({"page": {"heightMm": 1e9}})", "Plantilla T: valor no válido para page.heightMm"},
        {R"({"page": {"marginsMm": {"left": -1}}})",
         "Plantilla T: valor no válido para page.marginsMm.left"},
        {R"({"page": {"marginsMm": {"left": 110, "right": 110}}})",
         "Plantilla T: valor no válido para page.marginsMm"},
        {R"({"page": {"marginsMm": 10}})", "Plantilla T: valor no válido para page.marginsMm"},
        {R"({"bands": {}})", "Plantilla T: valor no válido para bands"},
        {R"({"bands": [3]})", "Plantilla T: valor no válido para bands"},
        {R"({"bands": [{"name": "B1", "kind": "footer"}]})",
         "Plantilla T, objeto B1: tipo de banda desconocido footer"},
        {R"({"bands": [{"name": "B1"}]})", "Plantilla T, objeto B1: valor no válido para kind"},
        {R"({"bands": [{"kind": 1}]})", "Plantilla T: valor no válido para kind"},
        {R"({"bands": [{"name": "B1", "kind": "detail", "height": -5}]})",
         "Plantilla T, objeto B1: valor no válido para height"},
        {R"({"bands": [{"name": "B1", "kind": "detail", "startNewPage": "si"}]})",
         "Plantilla T, objeto B1: valor no válido para startNewPage"},
        {R"({"bands": [{"name": "B1", "kind": "detail", "items": [null]}]})",
         "Plantilla T, objeto B1: valor no válido para items"},
        {R"({"bands": [{"name": "B1", "kind": "detail", "items": [{"name": "X", "kind": "chart"}]}]})",
         "Plantilla T, objeto X: tipo de objeto desconocido chart"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "M1", "kind": "memo", "width": -1}]}]})",
         "Plantilla T, objeto M1: valor no válido para width"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "M1", "kind": "memo", "x": "0"}]}]})",
         "Plantilla T, objeto M1: valor no válido para x"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "M1", "kind": "memo", "font": {"size": 0}}]}]})",
         "Plantilla T, objeto M1: valor no válido para font.size"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "M1", "kind": "memo", "font": {"color": "#12"}}]}]})",
         "Plantilla T, objeto M1: valor no válido para font.color"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "M1", "kind": "memo", "align": "middle"}]}]})",
         "Plantilla T, objeto M1: valor no válido para align"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "M1", "kind": "memo", "frame": {"width": -1}}]}]})",
         "Plantilla T, objeto M1: valor no válido para frame.width"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "R1", "kind": "rectangle", "fill": "transparente"}]}]})",
         "Plantilla T, objeto R1: valor no válido para fill"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "P1", "kind": "picture", "keepAspectRatio": 1}]}]})",
         "Plantilla T, objeto P1: valor no válido para keepAspectRatio"},
        {R"({"bands": [{"name": "Memo1", "kind": "detail"}, {"kind": "detail", "items": [{"name": "memo1", "kind": "memo"}]}]})",
         "Plantilla T: nombre repetido memo1"},
        {R"({"bands": [{"kind": "detail", "items": [{"name": "M1", "kind": "memo"}, {"name": "M1", "kind": "line"}]}]})",
         "Plantilla T: nombre repetido M1"},
    };
    for (const auto& c : cases) {
        QString message = QStringLiteral("(no error)");
        try {
            readReportTemplate(QByteArray(c.json), QStringLiteral("T"));
        } catch (const EReportError& error) {
            message = error.message();
        }
        const QString expected = QString::fromUtf8(c.message);
        const qsizetype wildcard = expected.indexOf(u'*');
        if (wildcard < 0) {
            EXPECT_EQ(message.toStdString(), c.message) << c.json;
        } else {
            EXPECT_TRUE(message.startsWith(expected.first(wildcard)) &&
                        message.endsWith(expected.sliced(wildcard + 1)) &&
                        message.size() > expected.size())
                << message.toStdString();
        }
    }
}

} // namespace
} // namespace cnm
