#pragma once

#include "reports/ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace cnm {

// One object where it lands on a page, with its final text or image. Rectangles are in report
// units from the sheet's top-left corner (the margins included).
struct PlacedItem {
    const ReportItem* item = nullptr; // its look: font, alignment, frame, colours
    QRectF rect;
    QString text;  // memos
    QImage image;  // pictures; null when there is none
};

// A laid-out page: what a painter, a preview or a document writer needs and nothing else.
struct LaidOutPage {
    int number = 1; // from 1
    QSizeF size;    // the sheet, in report units
    QList<PlacedItem> items;
};

} // namespace cnm
