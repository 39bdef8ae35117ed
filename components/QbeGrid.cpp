/*
 * Provides a table of text cells whose editing and widths suit a small dialog. Rows are replaced
 * as a whole, and only cells in the editable columns keep the edit flag. One measurement,
 * naturalWidth, serves both the fitting of columns and the size hints, so the two agree. The
 * delegate ends an edit on Enter, and finishEditing does the same for a caller that must read the
 * cells while an editor is still open.
 */
#include "components/QbeGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace cnm {
namespace {

// Enter ends the cell edit at once, keeping the text, and goes on to the dialog's default
// button, so that one Enter accepts what was just typed.
class CommitOnEnterDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The commit must come before the close: it copies the editor's text into the
                // cell, and closing alone would drop it.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // True would swallow the key here, and the dialog would not see it.
                return false;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

} // namespace

QbeGrid::QbeGrid(const QStringList& titles, QList<int> editableColumns, QWidget* parent)
    : QTableWidget(0, static_cast<int>(titles.size()), parent),
      editableColumns_(std::move(editableColumns)) {
    // A view does not own its delegate, so the grid is made its parent.
    setItemDelegate(new CommitOnEnterDelegate(this));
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
            // A row with fewer texts than columns gets empty cells. Each cell still needs its
            // item, because setText ignores a cell without one.
            auto* item = new QTableWidgetItem(rows[row].value(column));
            if (!editableColumns_.contains(column))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            setItem(row, column, item);
        }
    }
    // Starts on the first editable column, so that typing edits at once; with no editable column
    // it is column 0.
    if (rowCount() > 0)
        setCurrentCell(0, editableColumns_.value(0, 0));
    fitColumns();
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
    // The editor is found through the keyboard focus, so nothing happens when the focus lies
    // outside the grid.
    if (state() == QAbstractItemView::EditingState && editor && isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void QbeGrid::setColumnSamples(const QStringList& samples, int stretchColumn) {
    samples_ = samples;
    stretchColumn_ = stretchColumn;
    horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    fitColumns();
}

int QbeGrid::naturalWidth(int column) const {
    // A cell's text has the item view's focus margin on each side, and the grid line.
    const int margins =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
        (showGrid() ? 1 : 0);
    const QString sample = samples_.value(column);
    const int sampleWidth =
        sample.isEmpty() ? 0 : fontMetrics().horizontalAdvance(sample) + margins;
    // The widest wins: a title of 60, cells of 45 and a sample of 80 pixels give 80.
    return std::max(
        {horizontalHeader()->sectionSizeHint(column), sizeHintForColumn(column), sampleWidth});
}

int QbeGrid::naturalWidth() const {
    // Room for the scroll bar is counted even while it is hidden, so that its appearance does not
    // narrow the columns.
    int width = frameWidth() * 2 + verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < columnCount(); ++column)
        width += naturalWidth(column);
    return width;
}

void QbeGrid::fitColumns() {
    // The header sizes the stretch column itself. Until one is chosen, -1 matches no column and
    // all are fitted.
    for (int column = 0; column < columnCount(); ++column)
        if (column != stretchColumn_)
            setColumnWidth(column, naturalWidth(column));
}

QSize QbeGrid::sizeHint() const {
    // Three rows still ask for the height of 6, and thirty for that of 14, the rest being scrolled
    // to.
    const int rows = std::clamp(rowCount(), 6, 14);
    return {naturalWidth(), horizontalHeader()->height() +
                                rows * verticalHeader()->defaultSectionSize() + frameWidth() * 2};
}

QSize QbeGrid::minimumSizeHint() const {
    return {naturalWidth(), QTableWidget::minimumSizeHint().height()};
}

} // namespace cnm
