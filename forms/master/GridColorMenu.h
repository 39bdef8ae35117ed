#pragma once

#include <QChar>
#include <QColor>
#include <QMenu>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace cnm {

class TZuveraDBgrid;

// The grid's popup menu: the five colour commands first, then one item per column. It opens
// with a right click on the rows, the context-menu key or Shift+F10. It belongs to the grid
// (its parent): create it with new.
class GridColorMenu : public QObject {
public:
    // Builds the menu and makes it the grid's context menu; reads the saved colours into the
    // grid when the file has them.
    explicit GridColorMenu(TZuveraDBgrid& grid);

    QMenu& menu() { return menu_; }
    // A colour command was used since the last save.
    bool colorsChanged() const { return changed_; }
    // On close: when the colours changed, asks whether to keep them and on Yes writes the file.
    // A failure to write raises Exception.
    void saveOnClose();
    // Keeps the colour commands, then adds a separator and one checkable item per column of a
    // visible field, sorted by title: it shows or hides that column. A column hidden here stays
    // listed, unchecked, and stays hidden when the grid's rows are read again.
    void rebuildColumnItems();

    // The colour chosen for a command from the current one, or an invalid colour when the choice
    // is cancelled; Qt's colour dialog unless replaced.
    std::function<QColor(const QColor& initial)> pickColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseColor(QChar item, const QColor& current);
    void resetColors(bool rowsAlike);
    void popupAt(const QPoint& viewportPosition);
    void popupAtCurrentCell();
    void showColumn(const QString& fieldName, bool shown);
    void applyHiddenColumns();
    void markShownColumns();

    TZuveraDBgrid& grid_;
    QMenu menu_;
    QSet<QString> hiddenFields_; // upper-case names of the fields whose columns the user hid
    bool changed_ = false;
};

} // namespace cnm
