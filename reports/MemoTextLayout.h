#pragma once

#include "reports/ReportTemplate.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace cnm {

// A memo's text broken into lines inside its rectangle. Measuring (stretch) and painting use
// this same layout, made with fonts resolved at 96 dots per inch and design metrics, so that a
// memo breaks its lines alike on the screen, a printer and a PDF: the painter only scales it.
class MemoTextLayout {
public:
    // The gap between a memo's sides and its text, in report units.
    static constexpr double horizontalPadding = 2;
    static constexpr double verticalPadding = 1;

    MemoTextLayout(const QString& text, const ReportItem& memo, double width);

    // The height the memo needs to show every line, paddings included.
    double neededHeight() const { return linesHeight_ + 2 * verticalPadding; }

    // Draws the lines inside rect (report units, on a painter already scaled to them), with
    // the memo's vertical alignment, clipped to rect when they overflow it.
    void draw(QPainter& painter, const QRectF& rect) const;

private:
    const ReportItem& memo_;
    QTextLayout layout_;
    double linesHeight_ = 0;
    double widestLine_ = 0;
    double lineWidth_ = 0;
};

// The memo's font at the engine's resolution.
QFont reportFont(const ReportFont& font);

} // namespace cnm
