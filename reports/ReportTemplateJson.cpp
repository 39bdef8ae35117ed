// Templates as JSON documents: every key but "kind" may be left out and then takes the model's
// default; keys this engine does not know are ignored.
#include "reports/ReportTemplateJson.h"

#include "reports/ReportError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <array>
#include <cmath>
#include <utility>

namespace cnm {

namespace {

// The names the documents give the model's choices.
template <typename Enum, std::size_t N>
using NameTable = std::array<std::pair<QLatin1StringView, Enum>, N>;

using namespace Qt::StringLiterals;

constexpr NameTable<PageOrientation, 2> orientationNames = {{
    {"portrait"_L1, PageOrientation::Portrait},
    {"landscape"_L1, PageOrientation::Landscape},
}};

constexpr NameTable<HorizontalAlignment, 4> alignNames = {{
    {"left"_L1, HorizontalAlignment::Left},
    {"center"_L1, HorizontalAlignment::Center},
    {"right"_L1, HorizontalAlignment::Right},
    {"justify"_L1, HorizontalAlignment::Justify},
}};

constexpr NameTable<VerticalAlignment, 3> verticalAlignNames = {{
    {"top"_L1, VerticalAlignment::Top},
    {"center"_L1, VerticalAlignment::Center},
    {"bottom"_L1, VerticalAlignment::Bottom},
}};

constexpr NameTable<ReportBandKind, 9> bandKindNames = {{
    {"reportTitle"_L1, ReportBandKind::ReportTitle},
    {"pageHeader"_L1, ReportBandKind::PageHeader},
    {"columnHeader"_L1, ReportBandKind::ColumnHeader},
    {"groupHeader"_L1, ReportBandKind::GroupHeader},
    {"masterData"_L1, ReportBandKind::MasterData},
    {"detail"_L1, ReportBandKind::Detail},
    {"groupFooter"_L1, ReportBandKind::GroupFooter},
    {"reportSummary"_L1, ReportBandKind::ReportSummary},
    {"pageFooter"_L1, ReportBandKind::PageFooter},
}};

constexpr NameTable<ReportItemKind, 4> itemKindNames = {{
    {"memo"_L1, ReportItemKind::Memo},
    {"picture"_L1, ReportItemKind::Picture},
    {"line"_L1, ReportItemKind::Line},
    {"rectangle"_L1, ReportItemKind::Rectangle},
}};

template <typename Enum, std::size_t N>
QString nameOf(const NameTable<Enum, N>& table, Enum value) {
    for (const auto& [name, entry] : table) {
        if (entry == value)
            return name;
    }
    Q_UNREACHABLE();
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const NameTable<Enum, N>& table, const QString& name) {
    for (const auto& [entry, value] : table) {
        if (entry == name)
            return value;
    }
    return std::nullopt;
}

// The largest sheet a template may ask for, so that a document cannot make a page no printer
// or preview could hold.
constexpr double largestPaperMm = 5000;

// Where the reader stands: the template and, inside a band or an object, its name, so that
// every error says where it was met.
class Reader {
public:
    explicit Reader(const QString& sourceName) : sourceName_(sourceName) {}

    void enter(const QString& objectName) { objectName_ = objectName; }

    [[noreturn]] void fail(const QString& reason) const {
        if (objectName_.isEmpty())
            throw EReportError(u"Plantilla %1: %2"_s.arg(sourceName_, reason));
        throw EReportError(u"Plantilla %1, objeto %2: %3"_s.arg(sourceName_, objectName_, reason));
    }

    [[noreturn]] void invalid(const QString& key) const {
        fail(u"valor no válido para %1"_s.arg(key));
    }

private:
    const QString& sourceName_;
    QString objectName_;
};

// One JSON object of the document; keys are named in errors with their path ("font.size").
class Section {
public:
    Section(const Reader& reader, QJsonObject object, QString path = {})
        : reader_(reader), object_(std::move(object)), path_(std::move(path)) {}

    bool has(QLatin1StringView key) const { return object_.contains(key); }

    Section section(QLatin1StringView key) const {
        const QJsonValue value = object_.value(key);
        if (!value.isUndefined() && !value.isObject())
            reader_.invalid(pathOf(key));
        return Section(reader_, value.toObject(), pathOf(key) + u'.');
    }

    QJsonArray array(QLatin1StringView key) const {
        const QJsonValue value = object_.value(key);
        if (!value.isUndefined() && !value.isArray())
            reader_.invalid(pathOf(key));
        return value.toArray();
    }

    QString text(QLatin1StringView key, const QString& fallback = {}) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined())
            return fallback;
        if (!value.isString())
            reader_.invalid(pathOf(key));
        return value.toString();
    }

    bool boolean(QLatin1StringView key, bool fallback) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined())
            return fallback;
        if (!value.isBool())
            reader_.invalid(pathOf(key));
        return value.toBool();
    }

    // A number within [minimum, maximum].
    double number(QLatin1StringView key, double fallback, double minimum = -HUGE_VAL,
                  double maximum = HUGE_VAL) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined())
            return fallback;
        if (!value.isDouble() || value.toDouble() < minimum || value.toDouble() > maximum)
            reader_.invalid(pathOf(key));
        return value.toDouble();
    }

    QColor color(QLatin1StringView key, const QColor& fallback) const {
        if (!has(key))
            return fallback;
        const QColor color = QColor::fromString(text(key));
        if (!color.isValid())
            reader_.invalid(pathOf(key));
        return color;
    }

    template <typename Enum, std::size_t N>
    Enum choice(QLatin1StringView key, const NameTable<Enum, N>& names, Enum fallback) const {
        if (!has(key))
            return fallback;
        const std::optional<Enum> value = valueOf(names, text(key));
        if (!value)
            reader_.invalid(pathOf(key));
        return *value;
    }

    QString pathOf(QLatin1StringView key) const { return path_ + key; }

private:
    const Reader& reader_;
    QJsonObject object_;
    QString path_;
};

QString colorName(const QColor& color) {
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

ReportPage readPage(const Section& page) {
    ReportPage result;
    result.paperName = page.text("paper"_L1, result.paperName);
    result.paperWidthMm = page.number("widthMm"_L1, result.paperWidthMm, 1, largestPaperMm);
    result.paperHeightMm = page.number("heightMm"_L1, result.paperHeightMm, 1, largestPaperMm);
    result.orientation = page.choice("orientation"_L1, orientationNames, result.orientation);
    const Section margins = page.section("marginsMm"_L1);
    result.leftMarginMm = margins.number("left"_L1, result.leftMarginMm, 0);
    result.topMarginMm = margins.number("top"_L1, result.topMarginMm, 0);
    result.rightMarginMm = margins.number("right"_L1, result.rightMarginMm, 0);
    result.bottomMarginMm = margins.number("bottom"_L1, result.bottomMarginMm, 0);
    return result;
}

QJsonObject writePage(const ReportPage& page) {
    return {{"paper"_L1, page.paperName},
            {"widthMm"_L1, page.paperWidthMm},
            {"heightMm"_L1, page.paperHeightMm},
            {"orientation"_L1, nameOf(orientationNames, page.orientation)},
            {"marginsMm"_L1, QJsonObject{{"left"_L1, page.leftMarginMm},
                                         {"top"_L1, page.topMarginMm},
                                         {"right"_L1, page.rightMarginMm},
                                         {"bottom"_L1, page.bottomMarginMm}}}};
}

ReportFont readFont(const Section& font) {
    ReportFont result;
    result.family = font.text("family"_L1, result.family);
    result.pointSize = font.number("size"_L1, result.pointSize, 1, 500);
    result.bold = font.boolean("bold"_L1, result.bold);
    result.italic = font.boolean("italic"_L1, result.italic);
    result.underline = font.boolean("underline"_L1, result.underline);
    result.color = font.color("color"_L1, result.color);
    return result;
}

QJsonObject writeFont(const ReportFont& font) {
    return {{"family"_L1, font.family},       {"size"_L1, font.pointSize},
            {"bold"_L1, font.bold},           {"italic"_L1, font.italic},
            {"underline"_L1, font.underline}, {"color"_L1, colorName(font.color)}};
}

ReportFrame readFrame(const Section& frame) {
    ReportFrame result;
    result.left = frame.boolean("left"_L1, result.left);
    result.top = frame.boolean("top"_L1, result.top);
    result.right = frame.boolean("right"_L1, result.right);
    result.bottom = frame.boolean("bottom"_L1, result.bottom);
    result.width = frame.number("width"_L1, result.width, 0);
    result.color = frame.color("color"_L1, result.color);
    return result;
}

QJsonObject writeFrame(const ReportFrame& frame) {
    return {{"left"_L1, frame.left},   {"top"_L1, frame.top},
            {"right"_L1, frame.right}, {"bottom"_L1, frame.bottom},
            {"width"_L1, frame.width}, {"color"_L1, colorName(frame.color)}};
}

// Each kind reads and writes the settings it uses: a memo its text and look, a picture its
// source, a line its pen, a rectangle its fill and frame.
ReportItem readItem(Reader& reader, const Section& item) {
    ReportItem result;
    result.name = item.text("name"_L1);
    reader.enter(result.name);
    if (!item.has("kind"_L1))
        reader.invalid(u"kind"_s);
    const QString kind = item.text("kind"_L1);
    const std::optional<ReportItemKind> itemKind = valueOf(itemKindNames, kind);
    if (!itemKind)
        reader.fail(u"tipo de objeto desconocido %1"_s.arg(kind));
    result.kind = *itemKind;
    // A line runs from one corner to the opposite one, so its size may be negative.
    const double smallestSize = result.kind == ReportItemKind::Line ? -HUGE_VAL : 0;
    result.geometry =
        QRectF(item.number("x"_L1, 0), item.number("y"_L1, 0),
               item.number("width"_L1, 0, smallestSize), item.number("height"_L1, 0, smallestSize));
    switch (result.kind) {
    case ReportItemKind::Memo:
        result.text = item.text("text"_L1);
        result.dataSet = item.text("dataSet"_L1);
        result.dataField = item.text("dataField"_L1);
        result.font = readFont(item.section("font"_L1));
        result.horizontalAlignment =
            item.choice("align"_L1, alignNames, result.horizontalAlignment);
        result.verticalAlignment =
            item.choice("verticalAlign"_L1, verticalAlignNames, result.verticalAlignment);
        result.wordWrap = item.boolean("wordWrap"_L1, result.wordWrap);
        result.stretch = item.boolean("stretch"_L1, result.stretch);
        result.displayFormat = item.text("displayFormat"_L1);
        result.fillColor = item.color("fill"_L1, result.fillColor);
        result.frame = readFrame(item.section("frame"_L1));
        break;
    case ReportItemKind::Picture:
        result.dataSet = item.text("dataSet"_L1);
        result.dataField = item.text("dataField"_L1);
        result.pictureFile = item.text("file"_L1);
        result.keepAspectRatio = item.boolean("keepAspectRatio"_L1, result.keepAspectRatio);
        break;
    case ReportItemKind::Line:
        result.lineWidth = item.number("lineWidth"_L1, result.lineWidth, 0);
        result.lineColor = item.color("lineColor"_L1, result.lineColor);
        break;
    case ReportItemKind::Rectangle:
        result.fillColor = item.color("fill"_L1, result.fillColor);
        result.frame = readFrame(item.section("frame"_L1));
        break;
    }
    return result;
}

QJsonObject writeItem(const ReportItem& item) {
    QJsonObject result{{"kind"_L1, nameOf(itemKindNames, item.kind)},
                       {"name"_L1, item.name},
                       {"x"_L1, item.geometry.x()},
                       {"y"_L1, item.geometry.y()},
                       {"width"_L1, item.geometry.width()},
                       {"height"_L1, item.geometry.height()}};
    const auto writeFill = [&] {
        if (item.fillColor.isValid())
            result.insert("fill"_L1, colorName(item.fillColor));
    };
    switch (item.kind) {
    case ReportItemKind::Memo:
        result.insert("text"_L1, item.text);
        result.insert("dataSet"_L1, item.dataSet);
        result.insert("dataField"_L1, item.dataField);
        result.insert("font"_L1, writeFont(item.font));
        result.insert("align"_L1, nameOf(alignNames, item.horizontalAlignment));
        result.insert("verticalAlign"_L1, nameOf(verticalAlignNames, item.verticalAlignment));
        result.insert("wordWrap"_L1, item.wordWrap);
        result.insert("stretch"_L1, item.stretch);
        result.insert("displayFormat"_L1, item.displayFormat);
        writeFill();
        result.insert("frame"_L1, writeFrame(item.frame));
        break;
    case ReportItemKind::Picture:
        result.insert("dataSet"_L1, item.dataSet);
        result.insert("dataField"_L1, item.dataField);
        result.insert("file"_L1, item.pictureFile);
        result.insert("keepAspectRatio"_L1, item.keepAspectRatio);
        break;
    case ReportItemKind::Line:
        result.insert("lineWidth"_L1, item.lineWidth);
        result.insert("lineColor"_L1, colorName(item.lineColor));
        break;
    case ReportItemKind::Rectangle:
        writeFill();
        result.insert("frame"_L1, writeFrame(item.frame));
        break;
    }
    return result;
}

ReportBand readBand(Reader& reader, const Section& band) {
    ReportBand result;
    result.name = band.text("name"_L1);
    reader.enter(result.name);
    if (!band.has("kind"_L1))
        reader.invalid(u"kind"_s);
    const QString kind = band.text("kind"_L1);
    const std::optional<ReportBandKind> bandKind = valueOf(bandKindNames, kind);
    if (!bandKind)
        reader.fail(u"tipo de banda desconocido %1"_s.arg(kind));
    result.kind = *bandKind;
    result.height = band.number("height"_L1, result.height, 0);
    result.dataSet = band.text("dataSet"_L1);
    result.condition = band.text("condition"_L1);
    result.startNewPage = band.boolean("startNewPage"_L1, result.startNewPage);
    for (const QJsonValue& item : band.array("items"_L1)) {
        reader.enter(result.name);
        if (!item.isObject())
            reader.invalid(u"items"_s);
        result.items.append(readItem(reader, Section(reader, item.toObject())));
    }
    return result;
}

QJsonObject writeBand(const ReportBand& band) {
    QJsonArray items;
    for (const ReportItem& item : band.items)
        items.append(writeItem(item));
    return {{"kind"_L1, nameOf(bandKindNames, band.kind)},
            {"name"_L1, band.name},
            {"height"_L1, band.height},
            {"dataSet"_L1, band.dataSet},
            {"condition"_L1, band.condition},
            {"startNewPage"_L1, band.startNewPage},
            {"items"_L1, items}};
}

// Bands and objects share one set of names (without regard to case), as the template's
// lookups do.
void checkNamesAreUnique(const Reader& reader, const ReportTemplate& report) {
    QSet<QString> seen;
    const auto check = [&](const QString& name) {
        if (name.isEmpty())
            return;
        const QString key = name.toCaseFolded();
        if (seen.contains(key))
            reader.fail(u"nombre repetido %1"_s.arg(name));
        seen.insert(key);
    };
    for (const ReportBand& band : report.bands) {
        check(band.name);
        for (const ReportItem& item : band.items)
            check(item.name);
    }
}

} // namespace

ReportTemplate readReportTemplate(const QByteArray& json, const QString& sourceName) {
    Reader reader(sourceName);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reader.fail(u"no es un documento JSON válido (%1 en la posición %2)"_s.arg(
            parseError.errorString(), QString::number(parseError.offset)));
    }
    if (!document.isObject())
        reader.fail(u"no es un documento JSON válido (se esperaba un objeto en la posición 0)"_s);
    const Section root(reader, document.object());

    ReportTemplate report;
    if (root.has("version"_L1)) {
        const double version = root.number("version"_L1, report.version);
        if (version != std::floor(version))
            reader.invalid(u"version"_s);
        if (version < 1 || version > ReportTemplate::currentVersion)
            reader.fail(u"versión %1 no admitida"_s.arg(version));
        report.version = int(version);
    }
    report.name = root.text("name"_L1);
    report.page = readPage(root.section("page"_L1));
    if (report.page.leftMarginMm + report.page.rightMarginMm >= report.page.widthMm() ||
        report.page.topMarginMm + report.page.bottomMarginMm >= report.page.heightMm()) {
        reader.invalid(u"page.marginsMm"_s);
    }
    for (const QJsonValue& band : root.array("bands"_L1)) {
        reader.enter({});
        if (!band.isObject())
            reader.invalid(u"bands"_s);
        report.bands.append(readBand(reader, Section(reader, band.toObject())));
    }
    reader.enter({});
    checkNamesAreUnique(reader, report);
    return report;
}

QByteArray writeReportTemplate(const ReportTemplate& report) {
    QJsonArray bands;
    for (const ReportBand& band : report.bands)
        bands.append(writeBand(band));
    const QJsonObject root{{"version"_L1, report.version},
                           {"name"_L1, report.name},
                           {"page"_L1, writePage(report.page)},
                           {"bands"_L1, bands}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ReportTemplate loadReportTemplate(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EReportError(
            u"Plantilla %1: no se puede leer el archivo (%2)"_s.arg(fileName, file.errorString()));
    }
    return readReportTemplate(file.readAll(), fileName);
}

} // namespace cnm
