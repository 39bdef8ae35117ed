#include "components/QbeGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

namespace cnm {

QbeGrid::QbeGrid(const QStringList& titles, QList<int> editableColumns, QWidget* parent)
    : QTableWidget(0, static_cast<int>(titles.size()), parent),
      editableColumns_(std::move(editableColumns)) {
    setHorizontalHeaderLabels(titles);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // A double click has a job of its own in these grids; typing or F2 edits a cell.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
}

void QbeGrid::setRows(const QList<QStringList>& rows) {
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            auto* item = new QTableWidgetItem(rows[row].value(column));
            if (!editableColumns_.contains(column))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            setItem(row, column, item);
        }
    }
    if (rowCount() > 0)
        setCurrentCell(0, editableColumns_.value(0, 0));
}

QString QbeGrid::text(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void QbeGrid::setText(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
}

void QbeGrid::finishEditing() {
    QWidget* editor = QApplication::focusWidget();
    if (state() == QAbstractItemView::EditingState && editor && isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QSize QbeGrid::sizeHint() const {
    int width = frameWidth() * 2 + verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < columnCount(); ++column)
        width += columnWidth(column);
    const int rows = std::clamp(rowCount(), 6, 14);
    return {width, horizontalHeader()->height() + rows * verticalHeader()->defaultSectionSize() +
                       frameWidth() * 2};
}

} // namespace cnm
