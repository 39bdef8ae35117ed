#pragma once

#include <QHeaderView>

namespace cnm {

// The grid's indicator column: beside the current record a triangle while browsing, a text
// cursor while editing and a star while inserting, drawn here.
class RecordIndicatorHeader : public QHeaderView {
public:
    explicit RecordIndicatorHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

} // namespace cnm
