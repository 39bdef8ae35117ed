#include "reports/preview/DocxPage.h"

#include "platform/Exceptions.h"
#include "reports/ReportLayout.h"

#include <QBuffer>
#include <QSaveFile>
#include <QScopeGuard>
#include <QXmlStreamWriter>
#include <cmath>
#include <zip.h>

namespace cnm {
namespace {

// Word measures the sheet in twentieths of a point and drawings in English metric units; a
// report unit is 1/96 inch.
constexpr double twipsPerReportUnit = 15;
constexpr double emusPerReportUnit = 9525;
// Frame lines are given in eighths of a point.
constexpr double eighthPointsPerReportUnit = 6;

const QString wordNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString relationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString drawingNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString graphicNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString pictureNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");

QString twips(double reportUnits) {
    return QString::number(std::lround(reportUnits * twipsPerReportUnit));
}

QString emus(double reportUnits) {
    return QString::number(std::llround(reportUnits * emusPerReportUnit));
}

QString hexColour(const QColor& colour) {
    return colour.name(QColor::HexRgb).mid(1).toUpper();
}

QString justification(HorizontalAlignment alignment) {
    switch (alignment) {
    case HorizontalAlignment::Left:
        return QStringLiteral("left");
    case HorizontalAlignment::Center:
        return QStringLiteral("center");
    case HorizontalAlignment::Right:
        return QStringLiteral("right");
    case HorizontalAlignment::Justify:
        return QStringLiteral("both");
    }
    return QStringLiteral("left");
}

// A package part: its name inside the archive and its bytes.
struct Part {
    QString name;
    QByteArray bytes;
};

class DocumentWriter {
public:
    DocumentWriter(const LaidOutPage& page, const QMarginsF& margins)
        : page_(page), margins_(margins), xml_(&document_) {}

    // The main document and, for each picture, its image and relationship.
    QList<Part> parts() {
        writeDocument();
        QList<Part> result{{QStringLiteral("word/document.xml"), document_},
                           {QStringLiteral("word/_rels/document.xml.rels"), relationships()}};
        result.append(media_);
        return result;
    }

private:
    void writeDocument() {
        xml_.writeStartDocument();
        xml_.writeNamespace(wordNamespace, QStringLiteral("w"));
        xml_.writeNamespace(relationshipsNamespace, QStringLiteral("r"));
        xml_.writeNamespace(drawingNamespace, QStringLiteral("wp"));
        xml_.writeNamespace(graphicNamespace, QStringLiteral("a"));
        xml_.writeNamespace(pictureNamespace, QStringLiteral("pic"));
        xml_.writeStartElement(wordNamespace, QStringLiteral("document"));
        xml_.writeStartElement(wordNamespace, QStringLiteral("body"));
        for (const PlacedItem& placed : page_.items) {
            const ReportItem& look = placed.item ? *placed.item : defaultLook();
            if (look.kind == ReportItemKind::Memo)
                writeMemo(placed, look);
            else if (look.kind == ReportItemKind::Picture && !placed.image.isNull())
                writePicture(placed, look);
            // Lines and rectangles have no plain Word paragraph to stand for them.
        }
        // Word wants an ordinary paragraph after the frames, and the section last.
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("p"));
        writeSection();
        xml_.writeEndElement(); // body
        xml_.writeEndElement(); // document
        xml_.writeEndDocument();
    }

    static const ReportItem& defaultLook() {
        static const ReportItem look;
        return look;
    }

    void writeSection() {
        xml_.writeStartElement(wordNamespace, QStringLiteral("sectPr"));
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("pgSz"));
        wordAttribute(QStringLiteral("w"), twips(page_.size.width()));
        wordAttribute(QStringLiteral("h"), twips(page_.size.height()));
        if (page_.size.width() > page_.size.height())
            wordAttribute(QStringLiteral("orient"), QStringLiteral("landscape"));
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("pgMar"));
        wordAttribute(QStringLiteral("top"), twips(margins_.top()));
        wordAttribute(QStringLiteral("right"), twips(margins_.right()));
        wordAttribute(QStringLiteral("bottom"), twips(margins_.bottom()));
        wordAttribute(QStringLiteral("left"), twips(margins_.left()));
        wordAttribute(QStringLiteral("header"), QStringLiteral("0"));
        wordAttribute(QStringLiteral("footer"), QStringLiteral("0"));
        wordAttribute(QStringLiteral("gutter"), QStringLiteral("0"));
        xml_.writeEndElement();
    }

    // The frame holds the object where the layout put it, measured from the sheet's corner.
    void writeFrame(const QRectF& rect, const QString& heightRule) {
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("framePr"));
        wordAttribute(QStringLiteral("w"), twips(rect.width()));
        wordAttribute(QStringLiteral("h"), twips(rect.height()));
        wordAttribute(QStringLiteral("hRule"), heightRule);
        wordAttribute(QStringLiteral("wrap"), QStringLiteral("around"));
        wordAttribute(QStringLiteral("hAnchor"), QStringLiteral("page"));
        wordAttribute(QStringLiteral("vAnchor"), QStringLiteral("page"));
        wordAttribute(QStringLiteral("x"), twips(rect.x()));
        wordAttribute(QStringLiteral("y"), twips(rect.y()));
    }

    void writeMemo(const PlacedItem& placed, const ReportItem& look) {
        xml_.writeStartElement(wordNamespace, QStringLiteral("p"));
        xml_.writeStartElement(wordNamespace, QStringLiteral("pPr"));
        // At least the laid-out height: Word's font metrics may need a little more.
        writeFrame(placed.rect, QStringLiteral("atLeast"));
        writeBorders(look.frame);
        if (look.fillColor.isValid()) {
            xml_.writeEmptyElement(wordNamespace, QStringLiteral("shd"));
            wordAttribute(QStringLiteral("val"), QStringLiteral("clear"));
            wordAttribute(QStringLiteral("color"), QStringLiteral("auto"));
            wordAttribute(QStringLiteral("fill"), hexColour(look.fillColor));
        }
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("spacing"));
        wordAttribute(QStringLiteral("before"), QStringLiteral("0"));
        wordAttribute(QStringLiteral("after"), QStringLiteral("0"));
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("jc"));
        wordAttribute(QStringLiteral("val"), justification(look.horizontalAlignment));
        xml_.writeEndElement(); // pPr
        writeRun(placed.text, look.font);
        xml_.writeEndElement(); // p
    }

    void writeBorders(const ReportFrame& frame) {
        if (!frame.any())
            return;
        xml_.writeStartElement(wordNamespace, QStringLiteral("pBdr"));
        const std::pair<bool, QString> sides[] = {{frame.top, QStringLiteral("top")},
                                                  {frame.left, QStringLiteral("left")},
                                                  {frame.bottom, QStringLiteral("bottom")},
                                                  {frame.right, QStringLiteral("right")}};
        for (const auto& [drawn, side] : sides) {
            if (!drawn)
                continue;
            xml_.writeEmptyElement(wordNamespace, side);
            wordAttribute(QStringLiteral("val"), QStringLiteral("single"));
            wordAttribute(QStringLiteral("sz"),
                          QString::number(
                              std::max(2L, std::lround(frame.width * eighthPointsPerReportUnit))));
            wordAttribute(QStringLiteral("space"), QStringLiteral("0"));
            wordAttribute(QStringLiteral("color"), hexColour(frame.color));
        }
        xml_.writeEndElement();
    }

    // One run in the memo's font; line breaks and tabs become Word's own, and the control
    // characters XML cannot carry are dropped.
    void writeRun(const QString& text, const ReportFont& font) {
        xml_.writeStartElement(wordNamespace, QStringLiteral("r"));
        // Word reads the properties only in the order its schema gives them.
        xml_.writeStartElement(wordNamespace, QStringLiteral("rPr"));
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("rFonts"));
        for (const char* script : {"ascii", "hAnsi", "cs", "eastAsia"})
            wordAttribute(QLatin1StringView(script), font.family);
        if (font.bold)
            xml_.writeEmptyElement(wordNamespace, QStringLiteral("b"));
        if (font.italic)
            xml_.writeEmptyElement(wordNamespace, QStringLiteral("i"));
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("color"));
        wordAttribute(QStringLiteral("val"), hexColour(font.color));
        const QString halfPoints = QString::number(std::lround(font.pointSize * 2));
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("sz"));
        wordAttribute(QStringLiteral("val"), halfPoints);
        xml_.writeEmptyElement(wordNamespace, QStringLiteral("szCs"));
        wordAttribute(QStringLiteral("val"), halfPoints);
        if (font.underline) {
            xml_.writeEmptyElement(wordNamespace, QStringLiteral("u"));
            wordAttribute(QStringLiteral("val"), QStringLiteral("single"));
        }
        xml_.writeEndElement(); // rPr

        QString pending;
        const auto flush = [&] {
            if (pending.isEmpty())
                return;
            xml_.writeStartElement(wordNamespace, QStringLiteral("t"));
            xml_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            xml_.writeCharacters(pending);
            xml_.writeEndElement();
            pending.clear();
        };
        for (const QChar c : text) {
            if (c == u'\n' || c == u'\t') {
                flush();
                xml_.writeEmptyElement(wordNamespace,
                                       c == u'\n' ? QStringLiteral("br") : QStringLiteral("tab"));
            } else if (c == u'\r' || c.unicode() < 0x20 || c.unicode() == 0xFFFE ||
                       c.unicode() == 0xFFFF) {
                continue;
            } else {
                pending.append(c);
            }
        }
        flush();
        xml_.writeEndElement(); // r
    }

    // An inline picture inside a frame at the object's place, fitted as the object asks.
    void writePicture(const PlacedItem& placed, const ReportItem& look) {
        QSizeF extent = placed.rect.size();
        if (look.keepAspectRatio)
            extent = QSizeF(placed.image.size()).scaled(extent, Qt::KeepAspectRatio);
        const int number = int(media_.size()) + 1;
        const QString relationship = QStringLiteral("rIdImage%1").arg(number);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        placed.image.save(&buffer, "PNG");
        media_.append({QStringLiteral("word/media/image%1.png").arg(number), png});

        xml_.writeStartElement(wordNamespace, QStringLiteral("p"));
        xml_.writeStartElement(wordNamespace, QStringLiteral("pPr"));
        writeFrame(placed.rect, QStringLiteral("exact"));
        xml_.writeEndElement(); // pPr
        xml_.writeStartElement(wordNamespace, QStringLiteral("r"));
        xml_.writeStartElement(wordNamespace, QStringLiteral("drawing"));
        xml_.writeStartElement(drawingNamespace, QStringLiteral("inline"));
        for (const char* distance : {"distT", "distB", "distL", "distR"})
            xml_.writeAttribute(QLatin1StringView(distance), QStringLiteral("0"));
        xml_.writeEmptyElement(drawingNamespace, QStringLiteral("extent"));
        xml_.writeAttribute(QStringLiteral("cx"), emus(extent.width()));
        xml_.writeAttribute(QStringLiteral("cy"), emus(extent.height()));
        const QString name =
            look.name.isEmpty() ? QStringLiteral("Picture%1").arg(number) : look.name;
        xml_.writeEmptyElement(drawingNamespace, QStringLiteral("docPr"));
        xml_.writeAttribute(QStringLiteral("id"), QString::number(number));
        xml_.writeAttribute(QStringLiteral("name"), name);
        xml_.writeStartElement(graphicNamespace, QStringLiteral("graphic"));
        xml_.writeStartElement(graphicNamespace, QStringLiteral("graphicData"));
        xml_.writeAttribute(QStringLiteral("uri"), pictureNamespace);
        xml_.writeStartElement(pictureNamespace, QStringLiteral("pic"));
        xml_.writeStartElement(pictureNamespace, QStringLiteral("nvPicPr"));
        xml_.writeEmptyElement(pictureNamespace, QStringLiteral("cNvPr"));
        xml_.writeAttribute(QStringLiteral("id"), QString::number(number));
        xml_.writeAttribute(QStringLiteral("name"), name);
        xml_.writeEmptyElement(pictureNamespace, QStringLiteral("cNvPicPr"));
        xml_.writeEndElement(); // nvPicPr
        xml_.writeStartElement(pictureNamespace, QStringLiteral("blipFill"));
        xml_.writeEmptyElement(graphicNamespace, QStringLiteral("blip"));
        xml_.writeAttribute(relationshipsNamespace, QStringLiteral("embed"), relationship);
        xml_.writeStartElement(graphicNamespace, QStringLiteral("stretch"));
        xml_.writeEmptyElement(graphicNamespace, QStringLiteral("fillRect"));
        xml_.writeEndElement(); // stretch
        xml_.writeEndElement(); // blipFill
        xml_.writeStartElement(pictureNamespace, QStringLiteral("spPr"));
        xml_.writeStartElement(graphicNamespace, QStringLiteral("xfrm"));
        xml_.writeEmptyElement(graphicNamespace, QStringLiteral("off"));
        xml_.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        xml_.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        xml_.writeEmptyElement(graphicNamespace, QStringLiteral("ext"));
        xml_.writeAttribute(QStringLiteral("cx"), emus(extent.width()));
        xml_.writeAttribute(QStringLiteral("cy"), emus(extent.height()));
        xml_.writeEndElement(); // xfrm
        xml_.writeStartElement(graphicNamespace, QStringLiteral("prstGeom"));
        xml_.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
        xml_.writeEmptyElement(graphicNamespace, QStringLiteral("avLst"));
        xml_.writeEndElement(); // prstGeom
        xml_.writeEndElement(); // spPr
        xml_.writeEndElement(); // pic
        xml_.writeEndElement(); // graphicData
        xml_.writeEndElement(); // graphic
        xml_.writeEndElement(); // inline
        xml_.writeEndElement(); // drawing
        xml_.writeEndElement(); // r
        xml_.writeEndElement(); // p
    }

    QByteArray relationships() const {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeStartDocument();
        xml.writeDefaultNamespace(
            QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
        xml.writeStartElement(QStringLiteral("Relationships"));
        for (int number = 1; number <= media_.size(); ++number) {
            xml.writeEmptyElement(QStringLiteral("Relationship"));
            xml.writeAttribute(QStringLiteral("Id"), QStringLiteral("rIdImage%1").arg(number));
            xml.writeAttribute(QStringLiteral("Type"),
                               relationshipsNamespace + QStringLiteral("/image"));
            xml.writeAttribute(QStringLiteral("Target"),
                               QStringLiteral("media/image%1.png").arg(number));
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        return bytes;
    }

    void wordAttribute(QAnyStringView name, const QString& value) {
        xml_.writeAttribute(wordNamespace, name.toString(), value);
    }

    const LaidOutPage& page_;
    QMarginsF margins_;
    QByteArray document_;
    QXmlStreamWriter xml_;
    QList<Part> media_;
};

QByteArray contentTypes() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
}

QByteArray packageRelationships() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdDocument\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>");
}

[[noreturn]] void fail(const QString& fileName, const QString& reason) {
    throw Exception(
        QStringLiteral("No se pudo escribir el documento %1: %2").arg(fileName, reason));
}

// The package is put together in memory, so that the file on disk is written in one go.
QByteArray zipped(const QList<Part>& parts, const QString& fileName) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archiveBytes = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!archiveBytes)
        fail(fileName, QString::fromUtf8(zip_error_strerror(&error)));
    zip_source_keep(archiveBytes);
    const auto release = qScopeGuard([&] {
        zip_source_free(archiveBytes);
        zip_error_fini(&error);
    });
    zip_t* archive = zip_open_from_source(archiveBytes, ZIP_TRUNCATE, &error);
    if (!archive)
        fail(fileName, QString::fromUtf8(zip_error_strerror(&error)));
    for (const Part& part : parts) {
        zip_source_t* source =
            zip_source_buffer(archive, part.bytes.constData(), zip_uint64_t(part.bytes.size()), 0);
        if (!source ||
            zip_file_add(archive, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            const QString reason = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            fail(fileName, reason);
        }
    }
    if (zip_close(archive) < 0) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        fail(fileName, reason);
    }

    QByteArray bytes;
    if (zip_source_open(archiveBytes) < 0)
        fail(fileName, QString::fromUtf8(zip_error_strerror(zip_source_error(archiveBytes))));
    zip_source_seek(archiveBytes, 0, SEEK_END);
    bytes.resize(qsizetype(zip_source_tell(archiveBytes)));
    zip_source_seek(archiveBytes, 0, SEEK_SET);
    const zip_int64_t read =
        zip_source_read(archiveBytes, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(archiveBytes);
    if (read != bytes.size())
        fail(fileName, QString::fromUtf8(zip_error_strerror(zip_source_error(archiveBytes))));
    return bytes;
}

} // namespace

void writeDocxPage(const LaidOutPage& page, const QString& fileName) {
    writeDocxPage(page, QMarginsF(), fileName);
}

void writeDocxPage(const LaidOutPage& page, const QMarginsF& margins, const QString& fileName) {
    QList<Part> parts{{QStringLiteral("[Content_Types].xml"), contentTypes()},
                      {QStringLiteral("_rels/.rels"), packageRelationships()}};
    parts.append(DocumentWriter(page, margins).parts());
    const QByteArray bytes = zipped(parts, fileName);

    // Written beside the target and renamed over it once complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(fileName, file.errorString());
}

} // namespace cnm
