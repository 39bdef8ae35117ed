#include "reports/preview/DocxPage.h"

#include "platform/Exceptions.h"
#include "reports/ReportLayout.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

namespace cnm {
namespace {

const QString wordNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Every part of a package, read back with libzip.
QHash<QString, QByteArray> readPackage(const QString& fileName) {
    QHash<QString, QByteArray> parts;
    int error = 0;
    zip_t* archive = zip_open(fileName.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!archive) {
        ADD_FAILURE() << "not a zip archive: " << fileName.toStdString();
        return parts;
    }
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(index), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        parts.insert(QString::fromUtf8(stat.name), bytes);
    }
    zip_close(archive);
    return parts;
}

// What Word would read of document.xml: each paragraph's text (line breaks as "\n"), the
// attributes of its frame, justification and run properties, and the section's sheet.
struct Paragraph {
    QString text;
    QHash<QString, QString> frame;
    QString justification;
    QHash<QString, QString> run; // element name -> its w:val (empty when it has none)
    QStringList runOrder;        // the same names as written
    QString font;
    QHash<QString, QString> extent;
    QString embed;
};

struct Document {
    QList<Paragraph> paragraphs; // those with a frame
    QHash<QString, QString> pageSize;
    QHash<QString, QString> pageMargins;
};

QHash<QString, QString> attributes(const QXmlStreamReader& xml) {
    QHash<QString, QString> result;
    for (const QXmlStreamAttribute& attribute : xml.attributes())
        result.insert(attribute.name().toString(), attribute.value().toString());
    return result;
}

Document readDocument(const QByteArray& bytes) {
    Document document;
    QXmlStreamReader xml(bytes);
    Paragraph current;
    bool inRunProperties = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        if (xml.isEndElement()) {
            if (name == QLatin1String("p") && !current.frame.isEmpty())
                document.paragraphs.append(current);
            if (name == QLatin1String("rPr"))
                inRunProperties = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (name == QLatin1String("p")) {
            current = Paragraph();
        } else if (name == QLatin1String("framePr")) {
            current.frame = attributes(xml);
        } else if (name == QLatin1String("jc")) {
            current.justification = xml.attributes().value(wordNamespace, "val").toString();
        } else if (name == QLatin1String("rPr")) {
            inRunProperties = true;
        } else if (inRunProperties && name == QLatin1String("rFonts")) {
            current.font = xml.attributes().value(wordNamespace, "ascii").toString();
            current.runOrder.append(name);
        } else if (inRunProperties) {
            current.run.insert(name, xml.attributes().value(wordNamespace, "val").toString());
            current.runOrder.append(name);
        } else if (name == QLatin1String("t")) {
            current.text += xml.readElementText();
        } else if (name == QLatin1String("br")) {
            current.text += u'\n';
        } else if (name == QLatin1String("extent")) {
            current.extent = attributes(xml);
        } else if (name == QLatin1String("blip")) {
            current.embed = xml.attributes()
                                .value(QStringLiteral("http://schemas.openxmlformats.org/"
                                                      "officeDocument/2006/relationships"),
                                       "embed")
                                .toString();
        } else if (name == QLatin1String("pgSz")) {
            document.pageSize = attributes(xml);
        } else if (name == QLatin1String("pgMar")) {
            document.pageMargins = attributes(xml);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return document;
}

// The image relationships of the document: id -> target.
QHash<QString, QString> imageRelationships(const QByteArray& bytes) {
    QHash<QString, QString> result;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("Relationship"))
            result.insert(xml.attributes().value("Id").toString(),
                          xml.attributes().value("Target").toString());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return result;
}

// A Letter sheet in report units.
const QSizeF letter(215.9 * reportUnitsPerMillimetre, 279.4 * reportUnitsPerMillimetre);

class DocxPageTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }

    // Writes the page and reads it back, checking the parts every package needs.
    std::pair<QHash<QString, QByteArray>, Document> roundTrip(const LaidOutPage& page,
                                                              const QMarginsF& margins = {}) {
        const QString fileName = path(QStringLiteral("page.docx"));
        writeDocxPage(page, margins, fileName);
        QHash<QString, QByteArray> parts = readPackage(fileName);
        for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                 "word/_rels/document.xml.rels"})
            EXPECT_TRUE(parts.contains(QLatin1String(part))) << part;
        return {parts, readDocument(parts.value(QStringLiteral("word/document.xml")))};
    }

    QTemporaryDir folder;
};

TEST_F(DocxPageTest, EmptyPageIsALetterSheetWithItsMargins) {
    LaidOutPage page;
    page.size = letter;
    const QMarginsF margins(10 * reportUnitsPerMillimetre, 10 * reportUnitsPerMillimetre,
                            30 * reportUnitsPerMillimetre, 25 * reportUnitsPerMillimetre);
    const auto [parts, document] = roundTrip(page, margins);
    EXPECT_TRUE(document.paragraphs.isEmpty());
    EXPECT_EQ(document.pageSize.value("w"), "12240"); // 8.5 in
    EXPECT_EQ(document.pageSize.value("h"), "15840"); // 11 in
    EXPECT_FALSE(document.pageSize.contains("orient"));
    EXPECT_EQ(document.pageMargins.value("left"), "567"); // 10 mm
    EXPECT_EQ(document.pageMargins.value("top"), "567");
    EXPECT_EQ(document.pageMargins.value("right"), "1701");  // 30 mm
    EXPECT_EQ(document.pageMargins.value("bottom"), "1417"); // 25 mm
    EXPECT_TRUE(parts.value("[Content_Types].xml").contains("/word/document.xml"));
    EXPECT_TRUE(parts.value("_rels/.rels").contains("Target=\"word/document.xml\""));
}

TEST_F(DocxPageTest, LandscapeSheetIsTurned) {
    LaidOutPage page;
    page.size = letter.transposed();
    const auto [parts, document] = roundTrip(page);
    EXPECT_EQ(document.pageSize.value("w"), "15840");
    EXPECT_EQ(document.pageSize.value("h"), "12240");
    EXPECT_EQ(document.pageSize.value("orient"), "landscape");
    EXPECT_EQ(document.pageMargins.value("left"), "0");
}

TEST_F(DocxPageTest, MemosKeepTextPlaceFontAndAlignment) {
    ReportItem plain;
    plain.name = QStringLiteral("Memo1");
    ReportItem styled;
    styled.name = QStringLiteral("Memo2");
    styled.font = {QStringLiteral("Courier New"), 10.5, true, true, true, QColor(0x33, 0x66, 0x99)};
    styled.horizontalAlignment = HorizontalAlignment::Right;
    ReportItem justified;
    justified.horizontalAlignment = HorizontalAlignment::Justify;

    LaidOutPage page;
    page.size = letter;
    page.items = {
        {&plain, QRectF(37.8, 75.6, 300, 40), QStringLiteral("Año fiscal <&>\"' Ñandú"), {}},
        {&styled,
         QRectF(0, 0, 100.5, 20),
         QStringLiteral("Primera línea\nsegunda\u0001 línea"),
         {}},
        {&justified, QRectF(10, 500, 200, 18), QStringLiteral("  espacios  "), {}},
    };
    const auto [parts, document] = roundTrip(page);
    ASSERT_EQ(document.paragraphs.size(), 3);

    const Paragraph& first = document.paragraphs[0];
    EXPECT_EQ(first.text, QStringLiteral("Año fiscal <&>\"' Ñandú"));
    EXPECT_EQ(first.frame.value("x"), "567");
    EXPECT_EQ(first.frame.value("y"), "1134");
    EXPECT_EQ(first.frame.value("w"), "4500");
    EXPECT_EQ(first.frame.value("h"), "600");
    EXPECT_EQ(first.frame.value("hAnchor"), "page");
    EXPECT_EQ(first.frame.value("vAnchor"), "page");
    EXPECT_EQ(first.justification, "left");
    EXPECT_EQ(first.font, "Arial");
    EXPECT_EQ(first.run.value("sz"), "16");
    EXPECT_EQ(first.run.value("color"), "000000");
    EXPECT_FALSE(first.run.contains("b"));

    const Paragraph& second = document.paragraphs[1];
    // The control character XML cannot carry is dropped; the line break is Word's.
    EXPECT_EQ(second.text, QStringLiteral("Primera línea\nsegunda línea"));
    EXPECT_EQ(second.frame.value("w"), "1508");
    EXPECT_EQ(second.justification, "right");
    EXPECT_EQ(second.font, "Courier New");
    EXPECT_EQ(second.run.value("sz"), "21");
    EXPECT_EQ(second.run.value("color"), "336699");
    EXPECT_TRUE(second.run.contains("b"));
    EXPECT_TRUE(second.run.contains("i"));
    EXPECT_EQ(second.run.value("u"), "single");
    // Word refuses a document whose run properties are out of its schema's order.
    EXPECT_EQ(second.runOrder, QStringList({"rFonts", "b", "i", "color", "sz", "szCs", "u"}));

    EXPECT_EQ(document.paragraphs[2].text, QStringLiteral("  espacios  "));
    EXPECT_EQ(document.paragraphs[2].justification, "both");
}

TEST_F(DocxPageTest, PicturesAreEmbeddedAsPng) {
    ReportItem picture;
    picture.kind = ReportItemKind::Picture;
    picture.name = QStringLiteral("Picture1");
    ReportItem stretched = picture;
    stretched.name = QStringLiteral("Picture2");
    stretched.keepAspectRatio = false;
    ReportItem line;
    line.kind = ReportItemKind::Line;
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);

    LaidOutPage page;
    page.size = letter;
    page.items = {
        {&picture, QRectF(100, 200, 80, 80), {}, red}, // fitted: 80 x 40
        {&stretched, QRectF(300, 200, 60, 30), {}, blue},
        {&picture, QRectF(0, 0, 50, 50), {}, QImage()}, // no image: nothing to show
        {&line, QRectF(0, 300, 500, 0), {}, {}},
    };
    const auto [parts, document] = roundTrip(page);
    ASSERT_EQ(document.paragraphs.size(), 2);
    const QHash<QString, QString> targets =
        imageRelationships(parts.value("word/_rels/document.xml.rels"));

    struct Expected {
        QSize pixels;
        QRgb colour;
        const char* cx;
        const char* cy;
    };
    const Expected expected[] = {{{40, 20}, qRgb(255, 0, 0), "762000", "381000"},
                                 {{10, 10}, qRgb(0, 0, 255), "571500", "285750"}};
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const Paragraph& paragraph = document.paragraphs[index];
        EXPECT_EQ(paragraph.extent.value("cx"), expected[index].cx);
        EXPECT_EQ(paragraph.extent.value("cy"), expected[index].cy);
        const QString target = targets.value(paragraph.embed);
        ASSERT_FALSE(target.isEmpty()) << paragraph.embed.toStdString();
        const QImage image = QImage::fromData(parts.value(QStringLiteral("word/") + target), "PNG");
        EXPECT_EQ(image.size(), expected[index].pixels);
        EXPECT_EQ(image.pixel(0, 0), expected[index].colour);
    }
    EXPECT_TRUE(parts.value("[Content_Types].xml").contains("Extension=\"png\""));
}

TEST_F(DocxPageTest, FailureNamesTheFileAndLeavesNothing) {
    LaidOutPage page;
    page.size = letter;
    const QString existing = path(QStringLiteral("carta.docx"));
    writeDocxPage(page, existing);
    const QByteArray before = readPackage(existing).value("word/document.xml");

    QDir(folder.path()).mkdir(QStringLiteral("carpeta.docx"));
    const QString cases[] = {path(QStringLiteral("no existe/carta.docx")),
                             path(QStringLiteral("carpeta.docx"))};
    for (const QString& fileName : cases) {
        SCOPED_TRACE(fileName.toStdString());
        try {
            writeDocxPage(page, fileName);
            ADD_FAILURE() << "written";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(fileName)) << error.what();
        }
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{QStringLiteral("carpeta.docx"), QStringLiteral("carta.docx")}));
    EXPECT_TRUE(QDir(path(QStringLiteral("carpeta.docx"))).isEmpty());

    // Written again, the file is replaced whole.
    ReportItem memo;
    page.items = {{&memo, QRectF(0, 0, 100, 20), QStringLiteral("nuevo"), {}}};
    writeDocxPage(page, existing);
    const QByteArray after = readPackage(existing).value("word/document.xml");
    EXPECT_NE(after, before);
    EXPECT_EQ(readDocument(after).paragraphs.value(0).text, QStringLiteral("nuevo"));
}

} // namespace
} // namespace cnm
