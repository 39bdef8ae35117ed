#include "reports/MemoTextLayout.h"

#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QTextOption>
#include <QThreadStorage>
#include <algorithm>
#include <unordered_map>

namespace cnm {
namespace {

// Per-thread values live in Qt's thread storage rather than in thread_local variables: this
// library is loaded and unloaded with the module, and thread-local storage of a library loaded
// at run time outlives neither cleanly.

// Fonts take their pixel size from this device: point size × 96 / 72.
const QPaintDevice& reportUnitsDevice() {
    static QThreadStorage<QImage> devices;
    if (!devices.hasLocalData()) {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMetre = qRound(reportUnitsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        devices.setLocalData(image);
    }
    return devices.localData();
}

Qt::Alignment textAlignment(HorizontalAlignment alignment) {
    switch (alignment) {
    case HorizontalAlignment::Left:
        return Qt::AlignLeft;
    case HorizontalAlignment::Center:
        return Qt::AlignHCenter;
    case HorizontalAlignment::Right:
        return Qt::AlignRight;
    case HorizontalAlignment::Justify:
        return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

double verticalOffset(VerticalAlignment alignment, double room) {
    if (room <= 0)
        return 0;
    switch (alignment) {
    case VerticalAlignment::Top:
        return 0;
    case VerticalAlignment::Center:
        return room / 2;
    case VerticalAlignment::Bottom:
        return room;
    }
    return 0;
}

QString withLineSeparators(QString text) {
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

QFont resolvedFont(const ReportFont& font) {
    QFont result(font.family);
    result.setPointSizeF(font.pointSize > 0 ? font.pointSize : 1);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setHintingPreference(QFont::PreferNoHinting);
    // Any letter spacing turns the fonts' ligatures off, so that a PDF's text reads and
    // searches as written ("fi", not one "ﬁ" glyph). The least spacing Qt keeps is 1/64 unit.
    result.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return QFont(result, &reportUnitsDevice());
}

} // namespace

// Resolving a font takes longer than laying out a short text, and a report uses a handful.
QFont reportFont(const ReportFont& font) {
    struct Key {
        QString family;
        double pointSize;
        int style;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return qHashMulti(0, key.family, key.pointSize, key.style);
        }
    };
    static QThreadStorage<std::unordered_map<Key, QFont, KeyHash>> cache;
    auto& fonts = cache.localData();
    Key key{font.family, font.pointSize, font.bold | font.italic << 1 | font.underline << 2};
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.emplace(std::move(key), resolvedFont(font)).first;
    return found->second;
}

MemoTextLayout::MemoTextLayout(const QString& text, const ReportItem& memo, double width)
    : memo_(memo), layout_(withLineSeparators(text), reportFont(memo.font), &reportUnitsDevice()) {
    QTextOption option(textAlignment(memo.horizontalAlignment));
    option.setWrapMode(memo.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout_.setTextOption(option);
    // Keeps the shaped glyphs past endLayout(), so that drawing does not shape the text again.
    layout_.setCacheEnabled(true);
    lineWidth_ = std::max(1.0, width - 2 * horizontalPadding);
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(lineWidth_);
        line.setPosition(QPointF(0, linesHeight_));
        linesHeight_ += line.height();
        widestLine_ = std::max(widestLine_, line.naturalTextWidth());
    }
    layout_.endLayout();
}

void MemoTextLayout::draw(QPainter& painter, const QRectF& rect) const {
    const QRectF inside =
        rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const bool overflows = linesHeight_ > inside.height() + 0.01 || widestLine_ > lineWidth_;
    // A PDF page records every change of state: change the pen and the clip only when needed.
    if (overflows) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    if (painter.pen().color() != memo_.font.color || painter.pen().style() != Qt::SolidLine)
        painter.setPen(memo_.font.color);
    const double top =
        inside.top() + verticalOffset(memo_.verticalAlignment, inside.height() - linesHeight_);
    layout_.draw(&painter, QPointF(inside.left(), top));
    if (overflows)
        painter.restore();
}

} // namespace cnm
