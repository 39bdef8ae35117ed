#include "reports/MemoTextLayout.h"

#include <QImage>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace cnm {
namespace {

// Fonts take their pixel size from this device: point size × 96 / 72.
const QPaintDevice& reportUnitsDevice() {
    thread_local const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMetre = qRound(reportUnitsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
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

} // namespace

QFont reportFont(const ReportFont& font) {
    QFont result(font.family);
    result.setPointSizeF(font.pointSize > 0 ? font.pointSize : 1);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setHintingPreference(QFont::PreferNoHinting);
    return QFont(result, &reportUnitsDevice());
}

MemoTextLayout::MemoTextLayout(const QString& text, const ReportItem& memo, double width)
    : memo_(memo), layout_(withLineSeparators(text), reportFont(memo.font), &reportUnitsDevice()) {
    QTextOption option(textAlignment(memo.horizontalAlignment));
    option.setWrapMode(memo.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout_.setTextOption(option);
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
    painter.save();
    if (overflows)
        painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(memo_.font.color);
    const double top =
        inside.top() + verticalOffset(memo_.verticalAlignment, inside.height() - linesHeight_);
    layout_.draw(&painter, QPointF(inside.left(), top));
    painter.restore();
}

} // namespace cnm
