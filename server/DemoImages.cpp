/*
 * Draws the two demo pictures in memory, a logo and a signature. Both builders fill a small white
 * canvas with shapes given in pixel coordinates, and each shape reaches the image through one
 * blending step that weighs its colour by pixel coverage. The signature's curves are first turned
 * into a dense row of points and then drawn together as one line. The logo leaves as PNG bytes,
 * the signature as an image.
 */
#include "server/DemoImages.h"

#include <QBuffer>
#include <QPointF>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace cnm::server {
namespace {

// A white picture to draw on, each shape blended in by how much of a pixel it covers.
class Canvas {
public:
    Canvas(int width, int height) : image_(width, height, QImage::Format_ARGB32) {
        image_.fill(Qt::white);
    }

    const QImage& image() const { return image_; }

    // Pixels outside the picture and coverage of zero or less are dropped here, so shapes may run
    // past the edges without checks of their own. A quarter coverage of black over white gives 255
    // * 0.75 = 191.25, stored as 191.
    void blend(int x, int y, const QColor& colour, double coverage) {
        if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height() || coverage <= 0)
            return;
        const QColor under = image_.pixelColor(x, y);
        const double a = std::min(coverage, 1.0);
        auto mix = [a](int over, int below) {
            return int(std::lround(over * a + below * (1 - a)));
        };
        image_.setPixelColor(x, y,
                             QColor(mix(colour.red(), under.red()),
                                    mix(colour.green(), under.green()),
                                    mix(colour.blue(), under.blue())));
    }

    void fillRect(int left, int top, int width, int height, const QColor& colour) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                blend(x, y, colour, 1);
    }

    void fillDisc(const QPointF& centre, double radius, const QColor& colour) {
        // The box reaches a pixel beyond the disc to take in its soft edge. With radius 24, a
        // pixel centre up to 23.5 away is fully coloured, one at 24 half, one at 24.5 not at all.
        for (int y = int(centre.y() - radius) - 1; y <= int(centre.y() + radius) + 1; ++y)
            for (int x = int(centre.x() - radius) - 1; x <= int(centre.x() + radius) + 1; ++x)
                blend(x, y, colour, radius + 0.5 - distance(x, y, centre));
    }

    // A round-ended line of the width through the points, each pixel covered once.
    void stroke(const std::vector<QPointF>& points, double width, const QColor& colour) {
        const double radius = width / 2;
        // Holds each pixel's distance to the closest point, and blending waits until all points
        // are in: blending point by point would colour the soft edges repeatedly and harden them.
        // The 1e9 of untouched pixels gives a negative coverage, which blend ignores.
        std::vector<double> nearest(size_t(image_.width()) * size_t(image_.height()), 1e9);
        for (const QPointF& point : points)
            for (int y = int(point.y() - radius) - 1; y <= int(point.y() + radius) + 1; ++y)
                for (int x = int(point.x() - radius) - 1; x <= int(point.x() + radius) + 1; ++x)
                    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height()) {
                        double& d = nearest[size_t(y) * size_t(image_.width()) + size_t(x)];
                        d = std::min(d, distance(x, y, point));
                    }
        for (int y = 0; y < image_.height(); ++y)
            for (int x = 0; x < image_.width(); ++x)
                blend(x, y, colour,
                      radius + 0.5 - nearest[size_t(y) * size_t(image_.width()) + size_t(x)]);
    }

private:
    // Measured from the pixel's centre, hence the added halves.
    static double distance(int x, int y, const QPointF& point) {
        return std::hypot(x + 0.5 - point.x(), y + 0.5 - point.y());
    }

    QImage image_;
};

// Points along a cubic curve, close enough together for a line of two pixels.
void appendCubic(std::vector<QPointF>& points, const QPointF& p0, const QPointF& p1,
                 const QPointF& p2, const QPointF& p3) {
    constexpr int steps = 200;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double u = 1 - t;
        points.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) +
                         p3 * (t * t * t));
    }
}

} // namespace

QByteArray companyLogoPng(const QColor& colour) {
    Canvas canvas(160, 60);
    canvas.fillDisc(QPointF(30, 30), 24, colour);
    const QColor bars = colour.lighter(160);
    canvas.fillRect(64, 14, 88, 10, bars);
    canvas.fillRect(64, 34, 64, 10, bars);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    canvas.image().save(&buffer, "PNG");
    return bytes;
}

QImage signatureImage() {
    Canvas canvas(200, 80);
    canvas.fillRect(10, 66, 180, 1, QColor(120, 120, 120));
    std::vector<QPointF> points;
    const std::array<std::array<QPointF, 4>, 4> curves{{
        {QPointF(18, 52), QPointF(30, 8), QPointF(48, 12), QPointF(52, 48)},
        {QPointF(52, 48), QPointF(56, 70), QPointF(78, 20), QPointF(92, 30)},
        {QPointF(92, 30), QPointF(104, 40), QPointF(112, 58), QPointF(128, 34)},
        {QPointF(128, 34), QPointF(140, 18), QPointF(150, 52), QPointF(182, 40)},
    }};
    // Each curve starts where the one before it ends. The doubled joint points do no harm, as
    // stroke takes only the smallest distance.
    for (const auto& curve : curves)
        appendCubic(points, curve[0], curve[1], curve[2], curve[3]);
    canvas.stroke(points, 2.2, QColor(10, 30, 110));
    return canvas.image();
}

} // namespace cnm::server
