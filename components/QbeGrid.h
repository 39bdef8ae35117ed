#pragma once

#include <QStringList>
#include <QTableWidget>

namespace cnm {

// The query by example's grids: text cells under fixed column titles, where only the columns
// named editable take typing. Tab leaves the grid; the arrow keys move between cells.
class QbeGrid : public QTableWidget {
public:
    QbeGrid(const QStringList& titles, QList<int> editableColumns, QWidget* parent = nullptr);

    // Replaces the rows; cells are given row by row, column by column.
    void setRows(const QList<QStringList>& rows);
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    // Ends a cell edit in progress, keeping what was typed, so that it counts on acceptance.
    void finishEditing();

    QSize sizeHint() const override;

private:
    QList<int> editableColumns_;
};

} // namespace cnm
