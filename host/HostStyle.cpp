/*
 * Gives the whole application one style and palette.
 */
#include "host/HostStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace cnm {

void ApplyHostStyle(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor accent(47, 124, 187);
    // Read after setStyle(), so that the base colours are Fusion's own; just the highlight and
    // link colours are replaced.
    QPalette palette = application.style()->standardPalette();
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::Link, accent);
    application.setPalette(palette);
}

} // namespace cnm
