#pragma once

#include <QHeaderView>
#include <functional>

namespace cnm {

// The column titles of the suite's grid. While the grid has links, titles are bold black and
// the title of a linked column under the mouse is link blue, bold and underlined; a press of
// the right button alone on a linked title runs its link.
class GridTitleHeader : public QHeaderView {
public:
    explicit GridTitleHeader(QWidget* parent = nullptr);

    std::function<bool(int section)> isLinked;
    std::function<void(int section)> onLinkPressed;

    bool showsLinks() const { return showsLinks_; }
    void setShowsLinks(bool shows);
    // The linked title under the mouse, or -1.
    int hoveredLink() const { return hovered_; }
    // The font of a section's title.
    QFont titleFont(int section) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool linked(int section) const { return showsLinks_ && isLinked && isLinked(section); }
    void setHovered(int section);

    bool showsLinks_ = false;
    int hovered_ = -1;
};

} // namespace cnm
