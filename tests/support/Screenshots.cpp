/*
 * Draws widgets into pixmaps and writes them as PNG files. Both overloads end in save(), which
 * records a failure but still returns the path.
 */
#include "tests/support/Screenshots.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace cnm::test {
namespace {

QString save(const QPixmap& picture, const QString& name) {
    const QDir folder(QStringLiteral(CNM_SCREENSHOT_DIR));
    EXPECT_TRUE(folder.mkpath(QStringLiteral("."))) << CNM_SCREENSHOT_DIR;
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    return path;
}

} // namespace

QString saveScreenshot(QWidget& widget, const QString& name) {
    return save(widget.grab(), name);
}

QString saveScreenshot(const QList<QWidget*>& windows, const QString& name) {
    QRect screen;
    for (const QWidget* window : windows) {
        screen |= window->geometry();
    }
    QPixmap picture(screen.size());
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    for (QWidget* window : windows) {
        // Shifts screen positions to the picture's origin: with windows at (100,50) and (300,200),
        // the second is drawn at (200,150).
        painter.drawPixmap(window->geometry().topLeft() - screen.topLeft(), window->grab());
    }
    // The painter must let go of the pixmap before it is saved.
    painter.end();
    return save(picture, name);
}

} // namespace cnm::test
