/*
 * Paints grid cells and edits them in line edits through callbacks that the grid sets: colorsOf
 * while painting, beginEditing and then editorOpened while an editor is created, commit when the
 * editor's text is handed back. A callback left unset is skipped, and without commit nothing is
 * written, since setModelData does not touch the model itself.
 */
#include "components/GridCellDelegate.h"

#include "platform/ui/DataSetTableModel.h"

#include <QApplication>
#include <QLineEdit>

namespace cnm {

GridCellDelegate::GridCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (colorsOf) {
        const CellColors colors = colorsOf(index);
        cell.backgroundBrush = colors.brush;
        if (colors.text.isValid())
            cell.palette.setColor(QPalette::Text, colors.text);
    }
    // The grid's colours show the current record, not the style's selection.
    cell.state &= ~QStyle::State_Selected;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

QWidget* GridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    if (beginEditing && !beginEditing(index))
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
    // Under a model of another class there is no field, and the editor keeps QLineEdit's own
    // length limit.
    const auto* table = dynamic_cast<const DataSetTableModel*>(index.model());
    if (const Field* field = table ? table->fieldAt(index.column()) : nullptr;
        field && isTextType(field->DataType()) && field->Size() > 0)
        editor->setMaxLength(field->Size());
    if (editorOpened)
        editorOpened(*editor);
    return editor;
}

void GridCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                    const QModelIndex& index) const {
    // createEditor makes only QLineEdits, which the static cast relies on. QLineEdit clears its
    // modified flag on setText, so loading the cell's text does not count as typing.
    auto* lineEdit = static_cast<QLineEdit*>(editor);
    // Leaving a cell without typing writes nothing.
    if (lineEdit->isModified() && commit)
        commit(*lineEdit, index);
}

} // namespace cnm
