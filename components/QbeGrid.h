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
    // Each column is as wide as its title, its cells and its sample text (one per column, in
    // order; empty for none); `stretchColumn` takes the room left over.
    void setColumnSamples(const QStringList& samples, int stretchColumn);

    QSize sizeHint() const override;
    // Room for every title and sample: narrower, the grid would clip them.
    QSize minimumSizeHint() const override;

private:
    int naturalWidth(int column) const;
    int naturalWidth() const;
    void fitColumns();

    QList<int> editableColumns_;
    QStringList samples_;
    int stretchColumn_ = -1;
};

} // namespace cnm
