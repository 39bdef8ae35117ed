#pragma once

#include "components/GridCellColors.h"

#include <QStyledItemDelegate>
#include <functional>

class QLineEdit;

namespace cnm {

// Paints the cells of the suite's grid in the grid's colours and edits them in a line edit
// sized to the field; the grid decides when editing may begin and writes what was typed.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(QObject* parent = nullptr);

    std::function<CellColors(const QModelIndex& index)> colorsOf;
    // False: no editor opens.
    std::function<bool(const QModelIndex& index)> beginEditing;
    std::function<void(QLineEdit& editor)> editorOpened;
    // Writes the typed text into the cell's field.
    std::function<void(QLineEdit& editor, const QModelIndex& index)> commit;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

} // namespace cnm
