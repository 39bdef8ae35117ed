/*
 * Draws the navigator's button glyphs as shapes in code, so that one icon serves any size.
 * navigatorGlyph wraps a GlyphEngine; its paint fits the 16-unit grid into the rectangle, takes
 * the Inks of the icon's mode and lets draw pick the shapes of the button. The shape helpers set
 * the pen and brush they need themselves, so the order of calls matters only where shapes overlap.
 */
#include "components/NavigatorGlyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace cnm {
namespace {

// Glyphs are drawn on a 16 × 16 grid and scaled to the size asked for.
constexpr qreal grid = 16.0;

// Colours by role: draw and its helpers name a role and the mode decides the shade. The lists in
// of() are filled in by position, so they must keep the order of these fields.
struct Inks {
    QColor move;   // moving and reading again
    QColor add;    // insert, post, apply
    QColor remove; // delete, cancel
    QColor pencil;
    QColor outline; // pencil edges, the record stack
    QColor store;   // the record stack's fill
    QColor halo;    // keeps a mark readable over the stack

    static Inks of(QIcon::Mode mode) {
        // Only Disabled has inks of its own; the other modes share the coloured set.
        if (mode == QIcon::Disabled) {
            const QColor grey(160, 160, 160);
            return {grey,
                    grey,
                    grey,
                    QColor(200, 200, 200),
                    grey,
                    QColor(225, 225, 225),
                    QColor(245, 245, 245)};
        }
        return {QColor(47, 124, 187),
                QColor(40, 140, 70),
                QColor(196, 52, 44),
                QColor(232, 168, 40),
                QColor(70, 70, 70),
                QColor(196, 216, 238),
                Qt::white};
    }
};

void fill(QPainter& painter, const QPolygonF& shape, const QColor& colour) {
    // An outline would widen the shape by half its pen width.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(shape);
}

void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, qreal width) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With a brush set, drawPath would also fill an open path such as the tick.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    for (const QPointF& point : points) {
        // A path that began with lineTo would draw a line from the origin to the first point.
        if (path.elementCount() == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

// The tip's side gives the direction: a base at 12 with the tip at 5.5 points left, a base at 5
// with the tip at 11.5 points right.
void triangle(QPainter& painter, qreal base, qreal tip, const QColor& colour) {
    fill(painter, QPolygonF({QPointF(base, 3), QPointF(base, 13), QPointF(tip, 8)}), colour);
}

// Spans 3 to 13 like the triangle's base, so that the two line up in First and Last.
void bar(QPainter& painter, qreal left, const QColor& colour) {
    painter.fillRect(QRectF(left, 3, 2, 10), colour);
}

void check(QPainter& painter, const QPainterPath& mark, const Inks& inks, bool onStack) {
    if (onStack) {
        // The halo goes under the mark and is 4.4 wide against 2.2, which leaves a rim of 1.1
        // units on each side.
        stroke(painter, mark, inks.halo, 4.4);
    }
    stroke(painter, mark, inks.add, 2.2);
}

void cross(QPainter& painter, const QRectF& box, const Inks& inks, bool onStack) {
    // Both diagonals form one path, so that the halo of one cannot cover the colour of the other.
    QPainterPath lines = polyline({box.topLeft(), box.bottomRight()});
    lines.addPath(polyline({box.topRight(), box.bottomLeft()}));
    if (onStack) {
        stroke(painter, lines, inks.halo, 4.4);
    }
    stroke(painter, lines, inks.remove, 2.2);
}

// The band and the tip share corners with the body, such as (11.3, 2.3) and (2.9, 10.6), so the
// three shapes must be moved together. The outline comes last, or the fills would cover its inner
// half.
void pencil(QPainter& painter, const Inks& inks) {
    const QPolygonF body(
        {QPointF(2.9, 10.6), QPointF(11.3, 2.3), QPointF(13.7, 4.7), QPointF(5.4, 13.1)});
    const QPolygonF band(
        {QPointF(9.9, 3.7), QPointF(11.3, 2.3), QPointF(13.7, 4.7), QPointF(12.3, 6.1)});
    const QPolygonF tip({QPointF(2.9, 10.6), QPointF(5.4, 13.1), QPointF(1.6, 14.4)});
    fill(painter, body, inks.pencil);
    fill(painter, band, inks.remove);
    fill(painter, tip, inks.outline);
    painter.setPen(QPen(inks.outline, 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(body);
}

// Two arrows chasing each other round a circle.
void refreshArrows(QPainter& painter, const Inks& inks) {
    const QPointF centre(8, 8);
    const qreal radius = 5;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Degrees, counterclockwise from three o'clock: the arcs run from 30 to 155 and from 210 to
    // 335, and the gaps of 55 between them leave room for the heads.
    for (qreal start : {30.0, 210.0}) {
        const qreal sweep = 125;
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, sweep);
        stroke(painter, arc, inks.move, 1.8);
        // The head points along the arc where it ends.
        const qreal end = qDegreesToRadians(start + sweep);
        // The sine is subtracted because y grows downwards: the arc ending at 155 degrees ends
        // near (3.5, 5.9).
        const QPointF at(centre.x() + radius * qCos(end), centre.y() - radius * qSin(end));
        const QPointF along(-qSin(end), -qCos(end));
        const QPointF outward(qCos(end), -qSin(end));
        // The head reaches 2.6 units past the arc's end and is 4.4 wide there, against 1.8 for the
        // line.
        fill(painter, QPolygonF({at + along * 2.6, at + outward * 2.2, at - outward * 2.2}),
             inks.move);
    }
}

// A stack of records: the change log that apply and cancel act on.
void recordStack(QPainter& painter, const Inks& inks) {
    QPainterPath body;
    body.addRect(QRectF(1.5, 3.5, 9, 8));
    body.addEllipse(QRectF(1.5, 10, 9, 3));
    // The ellipse overlaps the rectangle's lower edge; winding fill keeps the overlap filled, and
    // simplified() drops the inner edges so that only the joint outline is drawn.
    body.setFillRule(Qt::WindingFill);
    painter.setPen(QPen(inks.outline, 0.8));
    painter.setBrush(inks.store);
    painter.drawPath(body.simplified());
    // Drawn after the body, the lid covers its straight upper edge.
    painter.drawEllipse(QRectF(1.5, 2, 9, 3));
    QPainterPath ring;
    // From 180 degrees, another 180 counterclockwise is the lower half of the ellipse, the visible
    // front of a ring.
    ring.arcMoveTo(QRectF(1.5, 6, 9, 3), 180);
    ring.arcTo(QRectF(1.5, 6, 9, 3), 180, 180);
    painter.drawPath(ring);
}

void draw(QPainter& painter, NavigateButton button, const Inks& inks) {
    switch (button) {
    case NavigateButton::First:
        bar(painter, 3, inks.move);
        triangle(painter, 12, 5.5, inks.move);
        break;
    case NavigateButton::Prior:
        triangle(painter, 11, 4.5, inks.move);
        break;
    case NavigateButton::Next:
        triangle(painter, 5, 11.5, inks.move);
        break;
    case NavigateButton::Last:
        triangle(painter, 4, 10.5, inks.move);
        bar(painter, 11, inks.move);
        break;
    case NavigateButton::Insert:
        painter.fillRect(QRectF(6.75, 2.5, 2.5, 11), inks.add);
        painter.fillRect(QRectF(2.5, 6.75, 11, 2.5), inks.add);
        break;
    case NavigateButton::Delete:
        painter.fillRect(QRectF(2.5, 6.75, 11, 2.5), inks.remove);
        break;
    case NavigateButton::Edit:
        pencil(painter, inks);
        break;
    case NavigateButton::Post:
        check(painter, polyline({{3, 8.5}, {6.5, 12}, {13, 4.5}}), inks, false);
        break;
    case NavigateButton::Cancel:
        cross(painter, QRectF(4, 4, 8, 8), inks, false);
        break;
    case NavigateButton::Refresh:
        refreshArrows(painter, inks);
        break;
    case NavigateButton::ApplyUpdates:
        // The stack goes first: the mark and its halo lie over its lower right part.
        recordStack(painter, inks);
        check(painter, polyline({{7, 11}, {9.5, 13.5}, {14.5, 7.5}}), inks, true);
        break;
    case NavigateButton::CancelUpdates:
        recordStack(painter, inks);
        cross(painter, QRectF(9, 9, 5, 5), inks, true);
        break;
    }
}

class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(NavigateButton button) : button_(button) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The shorter side sets the scale and the glyph is centred along the longer: in 24 × 16
        // the side is 16 and the drawing moves 4 to the right.
        const qreal side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2);
        painter->scale(side / grid, side / grid);
        draw(*painter, button_, Inks::of(mode));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        // A new QPixmap has undefined contents, which would show around the glyph.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    QIconEngine* clone() const override { return new GlyphEngine(button_); }

private:
    NavigateButton button_;
};

} // namespace

QIcon navigatorGlyph(NavigateButton button) {
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(button));
}

} // namespace cnm
