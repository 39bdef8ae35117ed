#pragma once

#include "platform/DataSource.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace cnm {

// The rows of a data source's dataset as a Qt table: one column per visible field, one row per
// visible record. Cells are read from the dataset when the view asks for them, so that a view
// paints a page of a large dataset without the model holding anything per row. Edits go through
// the field's text assignment, and the dataset's current record is the model's current row.
class DataSetTableModel : public QAbstractTableModel, public DataLink {
public:
    // What a row's record is doing, for an indicator beside the rows.
    enum class RecordState : quint8 { Other, Current, Editing, Inserting };
    // Of the vertical header: the RecordState of the row, as an int.
    static constexpr int RecordStateRole = Qt::UserRole + 1;

    explicit DataSetTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display: the field's display text; Edit: its text; alignment by the field's type.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Titles: the fields' display labels.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Assigns the text to the field of the row's record: the record becomes the current one and
    // enters edit as the data source's AutoEdit allows. A refused text is reported through the
    // dialogs and leaves the record as it was; false then.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The fields shown, in this order; hidden and unknown ones are left out. Empty (the
    // default): every visible field, in the dataset's order.
    const QStringList& columnFields() const { return columnFields_; }
    void setColumnFields(const QStringList& fieldNames);

    // The field shown in a column; null outside the columns or without an active dataset.
    Field* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const;

    // The dataset's current record; -1 without one.
    int currentRow() const;
    // Moves the dataset to the row's record. A pending edit is posted first; when that fails
    // the error is reported, the record stays and false is returned.
    bool setCurrentRow(int row);
    // Told after the current record changed, with the new current row.
    std::function<void(int row)> onCurrentRowChanged;
    // Told before the dataset posts, to write input the view still holds into the fields; may
    // raise to refuse the post.
    std::function<void()> onUpdateData;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void LayoutChanged() override;
    void RecordChanged(Field* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void reset();
    void rowChanged(int row);
    void followCursor(bool always);
    bool isEditable(const Field& field, int row) const;

    QStringList columnFields_;
    std::vector<int> columns_; // field index of each column
    int rows_ = 0;             // as the view was last told
    int current_ = -1;         // as the view was last told
};

} // namespace cnm
