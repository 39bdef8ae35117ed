/*
 * Serves a dataset's visible records to Qt views and turns the dataset's notices into model
 * signals. columns_, rows_ and current_ hold what the view was last told, while cell values are
 * read from the dataset on demand. A notice that fits rows_ becomes a row insert, a removal or a
 * repaint; otherwise reset() builds the columns and counts again. Edits go the other way:
 * setData() moves the dataset to the row, puts it into edit and assigns the text. Listeners learn
 * of cursor moves through onCurrentRowChanged.
 */
#include "platform/ui/DataSetTableModel.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/ui/FieldText.h"

#include <QtDebug>

namespace cnm {

DataSetTableModel::DataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
    // Cells of a table have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : rows_;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// columns_ maps a view column to a field index: with columns_ {0, 3}, column 1 gives field 3. The
// result is null for a closed dataset too, so data(), flags() and setData() test it before they
// touch DataSet().
Field* DataSetTableModel::fieldAt(int column) const {
    cnm::DataSet* dataSet = DataSet();
    if (!Active() || !dataSet || column < 0 || column >= static_cast<int>(columns_.size())) {
        return nullptr;
    }
    return &dataSet->Fields()[columns_[column]];
}

int DataSetTableModel::columnOf(const QString& fieldName) const {
    for (int column = 0; column < static_cast<int>(columns_.size()); ++column) {
        if (fieldAt(column)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
            return column;
        }
    }
    return -1;
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
    const Field* field = fieldAt(index.column());
    // The dataset may hold a row the view has not been told of yet.
    if (!field || index.row() < 0 || index.row() >= rows_ ||
        index.row() >= DataSet()->visibleRowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        try {
            const Variant value = DataSet()->rowValue(index.row(), field->Index());
            return role == Qt::DisplayRole ? field->formatDisplayText(value) : field->textOf(value);
        } catch (const Exception& error) {
            // A painted cell cannot show a dialog: the cell stays empty.
            qWarning().noquote() << "Cannot read" << field->FieldName() << "of row" << index.row()
                                 << ":" << error.message();
            return {};
        }
    case Qt::TextAlignmentRole:
        return static_cast<int>(
            Qt::AlignVCenter | (isNumericType(field->DataType()) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        const Field* field = fieldAt(section);
        return field && role == Qt::DisplayRole ? QVariant(field->DisplayLabel()) : QVariant();
    }
    // Only the current row has a state to tell: other rows answer Other for RecordStateRole, and
    // other roles get an empty value.
    if (role != RecordStateRole || section < 0 || section >= rows_ || section != current_) {
        return role == RecordStateRole ? QVariant(static_cast<int>(RecordState::Other))
                                       : QVariant();
    }
    switch (DataSet()->State()) {
    case DataSetState::Edit:
        return static_cast<int>(RecordState::Editing);
    case DataSetState::Insert:
        return static_cast<int>(RecordState::Inserting);
    default:
        return static_cast<int>(RecordState::Current);
    }
}

bool DataSetTableModel::isEditable(const Field& field, int row) const {
    const cnm::DataSet* dataSet = DataSet();
    if (!dataSet->CanModify() || field.ReadOnly() || field.isCalculated()) {
        return false;
    }
    // Without AutoEdit, only the row whose record is already being edited takes input; with it,
    // setData() may put another row into edit.
    return DataSource()->AutoEdit() || (Editing() && row == currentRow());
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const {
    const Field* field = fieldAt(index.column());
    if (!field || index.row() < 0 || index.row() >= rows_) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditable(*field, index.row())) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Field* field = fieldAt(index.column());
    if (role != Qt::EditRole || !field || index.row() < 0 || index.row() >= rows_ ||
        !isEditable(*field, index.row())) {
        return false;
    }
    try {
        // The dataset has to stand on the row before Edit(), which works on the current record.
        // Record numbers start at 1, so row 4 is record 5.
        if (index.row() != currentRow()) {
            DataSet()->setRecNo(index.row() + 1);
        }
        if (!Edit()) {
            return false;
        }
        assignFieldText(*field, value.toString());
        return true;
    } catch (const EAbort&) {
        // An abort refuses the edit without a message.
        return false;
    } catch (const Exception& error) {
        dialogs().ShowMessage(error.message());
        return false;
    }
}

int DataSetTableModel::currentRow() const {
    return Active() && DataSet() ? DataSet()->currentVisibleRow() : -1;
}

bool DataSetTableModel::setCurrentRow(int row) {
    // The row that is already current counts as success without touching the dataset, and so does
    // -1 while there is no current record. Another row outside the table is refused without
    // telling the view.
    if (row == currentRow() || row < 0 || row >= rows_) {
        return row == currentRow();
    }
    try {
        DataSet()->setRecNo(row + 1);
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& error) {
        dialogs().ShowMessage(error.message());
    }
    // The view moved on its own: back to the record that stayed.
    if (onCurrentRowChanged) {
        onCurrentRowChanged(current_);
    }
    return false;
}

void DataSetTableModel::setColumnFields(const QStringList& fieldNames) {
    columnFields_ = fieldNames;
    reset();
}

// Works between beginResetModel and endResetModel, so that the view drops its indexes and asks
// again once columns_, rows_ and current_ agree. The callback comes after that, when the model can
// answer for the new row.
void DataSetTableModel::reset() {
    beginResetModel();
    columns_.clear();
    cnm::DataSet* dataSet = DataSet();
    if (Active() && dataSet) {
        if (columnFields_.isEmpty()) {
            for (const Field& field : dataSet->Fields()) {
                if (field.Visible()) {
                    columns_.push_back(field.Index());
                }
            }
        } else {
            for (const QString& name : columnFields_) {
                const Field* field = dataSet->FindField(name.trimmed());
                if (field && field->Visible()) {
                    columns_.push_back(field->Index());
                }
            }
        }
        rows_ = dataSet->visibleRowCount();
    } else {
        rows_ = 0;
    }
    current_ = currentRow();
    endResetModel();
    if (onCurrentRowChanged) {
        onCurrentRowChanged(current_);
    }
}

void DataSetTableModel::rowChanged(int row) {
    // Without columns there is no last cell to name: index(row, -1) would be invalid.
    if (row >= 0 && row < rows_ && !columns_.empty()) {
        emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
    }
}

// The view's current row follows the dataset's cursor. Rows inserted or removed shift the
// view's current row by themselves, so it is told again after those.
void DataSetTableModel::followCursor(bool always) {
    // current_ still holds the old row here, so both indicators can be repainted: a move from row
    // 2 to row 5 signals header rows 2 and 5.
    const int previous = current_;
    current_ = currentRow();
    if (previous == current_ && !always) {
        return;
    }
    for (int row : {previous, current_}) {
        // After a removal the previous row may lie past the end, and -1 stands for no record.
        if (row >= 0 && row < rows_) {
            emit headerDataChanged(Qt::Vertical, row, row);
        }
    }
    if (onCurrentRowChanged) {
        onCurrentRowChanged(current_);
    }
}

void DataSetTableModel::ActiveChanged() {
    reset();
}

void DataSetTableModel::LayoutChanged() {
    reset();
}

void DataSetTableModel::DataSetChanged() {
    // A change is passed on as such only when the dataset's count agrees with rows_ and the kind
    // of change. With rows_ at 10, an insert needs a count of 11 and a removal a count of 9; a
    // mismatch leaves the switch and ends in reset().
    const RowChange& change = DataSet()->rowChange();
    const int count = DataSet()->visibleRowCount();
    // Row rows_ itself is accepted because a record may be appended there; a removal also checks
    // that the row exists.
    const bool known = change.row >= 0 && change.row <= rows_;
    switch (change.kind) {
    case RowChange::Kind::Changed:
        if (count == rows_) {
            rowChanged(change.row);
            followCursor(false);
            return;
        }
        break;
    case RowChange::Kind::Inserted:
        if (count == rows_ + 1 && known) {
            beginInsertRows({}, change.row, change.row);
            // rows_ has to change between begin and end: Qt expects the old count at
            // beginInsertRows and the new one at endInsertRows. The removal below keeps the same
            // order.
            rows_ = count;
            endInsertRows();
            followCursor(true);
            return;
        }
        break;
    case RowChange::Kind::Removed:
        if (count == rows_ - 1 && known && change.row < rows_) {
            beginRemoveRows({}, change.row, change.row);
            rows_ = count;
            endRemoveRows();
            followCursor(true);
            return;
        }
        break;
    case RowChange::Kind::Scrolled:
        if (count == rows_) {
            followCursor(false);
            return;
        }
        break;
    case RowChange::Kind::Any:
        if (count == rows_) {
            // An empty table has no corner cells to name in the signal.
            if (rows_ > 0 && !columns_.empty()) {
                emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
                emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
            }
            followCursor(false);
            return;
        }
        break;
    }
    // What the view was told no longer matches the dataset.
    reset();
}

void DataSetTableModel::DataSetScrolled(int) {
    followCursor(false);
}

void DataSetTableModel::RecordChanged(Field*) {
    // Calculated fields may follow any field: the whole row.
    rowChanged(currentRow());
}

void DataSetTableModel::EditingChanged() {
    // The cursor stays where it is, but the indicator beside the current row may show another
    // state.
    if (current_ >= 0 && current_ < rows_) {
        emit headerDataChanged(Qt::Vertical, current_, current_);
    }
}

void DataSetTableModel::UpdateData() {
    if (onUpdateData) {
        onUpdateData();
    }
}

} // namespace cnm
