#pragma once

#include "platform/DataSetFilter.h"
#include "platform/FieldDefs.h"
#include "platform/Fields.h"
#include "platform/Variant.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace cnm {

class DataSource;
enum class DataEvent : quint8;

// CalcFields is a passing state: the dataset is in it while OnCalcFields computes one record.
enum class DataSetState : quint8 { Inactive, Browse, Edit, Insert, CalcFields };

enum class UpdateStatus : quint8 { Unmodified, Modified, Inserted, Deleted };

enum class LocateOption : quint8 { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// The identity of a record; it stays valid while the record exists, whatever happens to others.
struct Bookmark {
    int row = -1;

    bool isValid() const { return row >= 0; }
    bool operator==(const Bookmark&) const = default;
};

// What a change told to the data sources did to the visible rows, so that views redraw only what
// moved.
struct RowChange {
    enum class Kind : quint8 {
        Any,      // anything may have changed: reread
        Changed,  // the values of one row
        Inserted, // one row, now at `row`
        Removed,  // one row, formerly at `row`
        Scrolled, // only the cursor moved
    };
    Kind kind = Kind::Any;
    int row = -1; // among the visible rows
};

class DataSet;

// Raises EDatabaseError; the message is prefixed with the dataset's name when it has one.
[[noreturn]] void DatabaseError(const QString& message, const DataSet* dataSet = nullptr);
// "Field 'X' not found".
[[noreturn]] void raiseFieldNotFound(const QString& fieldName, const DataSet* dataSet);

// Rows of fields with a cursor, states and single-handler events. The rows come from a subclass
// (InternalOpen calls loadRows) or from FieldDefs (CreateDataSet, an in-memory dataset). Every
// posted change is kept as the row's update status with its original values until the change
// log is merged or cancelled.
//
// Handlers that raise cancel the operation they precede and leave the dataset as it was.
class DataSet {
public:
    using Event = std::function<void(DataSet&)>;

    DataSet();
    // Tells the data sources that the dataset is gone; fires no events.
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const QString& Name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // Fields. Fields declared before opening (persistent) are bound by name to the columns of
    // the open; without them every column gets a field, and those go again on Close.
    cnm::Fields& Fields() { return fields_; }
    const cnm::Fields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    Field& FieldByName(const QString& name) const { return fields_.FieldByName(name); }
    Field* FindField(const QString& name) const { return fields_.FindField(name); }
    // Only while closed.
    Field& addField(const QString& name, FieldType type, int size = 0,
                    FieldKind kind = FieldKind::Data);
    cnm::FieldDefs& FieldDefs() { return fieldDefs_; }
    const cnm::FieldDefs& FieldDefs() const { return fieldDefs_; }
    cnm::IndexDefs& IndexDefs() { return indexDefs_; }
    const cnm::IndexDefs& IndexDefs() const { return indexDefs_; }

    void Open();
    // Discards a pending edit and the rows.
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    void setActive(bool active);
    DataSetState State() const { return state_; }
    // Opens an empty dataset with the FieldDefs (or, without them, the persistent data fields).
    void CreateDataSet();
    // Removes every row and forgets the changes.
    void EmptyDataSet();

    // Navigation posts a pending edit first (or cancels it when nothing was typed).
    void First();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    // 1-based position among the visible rows; 0 without a current record. While OnCalcFields
    // runs, the position of the record being calculated (0 when it is not visible), which is
    // searched for: ask it once for many records, not for each.
    int RecNo() const;
    // Out-of-range positions are ignored.
    void setRecNo(int recNo);
    // Visible rows, without a record being inserted.
    int RecordCount() const;
    bool IsEmpty() const { return !Active() || view_.empty(); }
    cnm::Bookmark Bookmark() const;
    bool BookmarkValid(const cnm::Bookmark& bookmark) const;
    // Raises EDatabaseError "Record not found" for a record that is gone or filtered out.
    void GotoBookmark(const cnm::Bookmark& bookmark);
    // keyFields "A;B"; keyValues one value, or a variant array with one value per field.
    bool Locate(const QString& keyFields, const Variant& keyValues, LocateOptions options = {});

    void Edit();   // on an empty dataset: Insert
    void Insert(); // before the current record
    void Append();
    virtual void Post();
    void Cancel();
    void Delete();
    // A data field was written since Edit/Insert began (OnNewRecord does not count).
    bool Modified() const { return modified_; }
    bool CanModify() const { return Active() && !readOnly_; }
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    const QString& Filter() const { return filterText_; }
    // While filtered, a malformed text raises EDatabaseError and is not taken.
    void setFilter(const QString& text);
    bool Filtered() const { return filtered_; }
    void setFiltered(bool filtered);

    // Nestable. While disabled, data sources hear nothing; the last enable tells them of a
    // changed state and sends one dataset change.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Of the current record.
    cnm::UpdateStatus UpdateStatus() const;
    // Rows changed, inserted or deleted since the last merge.
    int ChangeCount() const { return changeCount_; }
    // Accepts every change: the current values become the original ones.
    void MergeChangeLog();
    // Reverts every change: edits undone, inserted rows removed, deleted rows back.
    void CancelUpdates();

    // For views of the whole dataset (grid models): rows are addressed by their position among
    // the visible rows, without moving the cursor or firing events. A calculated value is
    // computed when first read and kept until the row changes.
    int visibleRowCount() const { return Active() ? static_cast<int>(view_.size()) : 0; }
    // -1 without a current record.
    int currentVisibleRow() const { return IsEmpty() ? -1 : cursor_; }
    Variant rowValue(int visibleRow, int fieldIndex);
    // Forgets the calculated values, for when what they are computed from changed elsewhere.
    void invalidateCalculatedFields();
    // While a DataSetChange is being told: what it did to the visible rows.
    const cnm::RowChange& rowChange() const { return rowChange_; }

    Event BeforeOpen;
    Event AfterOpen;
    Event BeforeClose;
    Event AfterClose;
    Event BeforeInsert;
    Event AfterInsert;
    Event OnNewRecord;
    Event BeforeEdit;
    Event AfterEdit;
    Event BeforePost;
    Event AfterPost;
    Event BeforeCancel;
    Event AfterCancel;
    Event BeforeDelete;
    Event AfterDelete;
    Event BeforeScroll;
    Event AfterScroll;
    Event OnCalcFields;

protected:
    // Supplies the rows when the dataset opens: call loadRows. The default raises
    // "Missing data provider or data packet".
    virtual void InternalOpen();
    // After the rows were dropped.
    virtual void InternalClose() {}
    // After a post was recorded and the dataset is back in Browse. An exception propagates to
    // the caller of Post; the change stays recorded.
    virtual void InternalPost(int /*row*/, bool /*isInsert*/) {}
    // After a delete was recorded, likewise.
    virtual void InternalDelete(int /*row*/) {}
    // After an edit or insert was cancelled.
    virtual void InternalCancel() {}

    // Only inside InternalOpen: the structure (kept as FieldDefs) and the rows, one value per
    // definition each. Raises EDatabaseError for a row of another width or a persistent field
    // without a column.
    void loadRows(const cnm::FieldDefs& definitions, QList<QList<Variant>> rows);

    // Rows (a bookmark's row) with values in FieldDefs order. Every row that exists, in dataset
    // order and whatever the filter, without a record being inserted:
    QList<int> allRows() const;
    // The change log:
    QList<int> changedRows() const;
    cnm::UpdateStatus rowStatus(int row) const;
    const QList<Variant>& rowValues(int row) const;
    // As read before the changes; empty for an inserted row.
    const QList<Variant>& rowOriginalValues(int row) const;
    // Forgets the change of one row (it was applied).
    void acceptChange(int row);
    // Undoes the change of one row.
    void revertChange(int row);
    // Takes the values the server holds now as the row's current and original values.
    void refreshRow(int row, const QList<Variant>& values);

private:
    friend class cnm::Field;
    friend class cnm::DataSource;

    struct Row {
        QList<Variant> values;
        QList<Variant> original;   // kept from the first change of a read row
        QList<Variant> calculated; // empty until computed
        cnm::UpdateStatus status = UpdateStatus::Unmodified;
        bool removed = false; // a cancelled insert or a merged delete: the slot is unused
    };

    // What the fields read while OnCalcFields computes a record.
    struct CalcPass {
        const QList<Variant>* values = nullptr;
        QList<Variant>* calculated = nullptr;
    };

    bool isEditing() const {
        return state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    }
    int currentRow() const { return view_.empty() ? -1 : view_[cursor_]; }
    // Raises EDatabaseError for a row that never existed or is gone for good.
    const Row& existingRow(int row) const;

    void openWith(const std::function<void()>& load);
    void checkRowWidth(const QList<Variant>& values, int fieldCount, int rowNumber) const;
    void bindFields();
    void discardData();
    void checkActive() const;
    void checkNotCalculating() const;
    void checkCanModify() const;
    void checkBrowseMode();
    void setState(DataSetState state);
    void notify(DataEvent event, Field* field = nullptr, int distance = 0);
    void notifyDataSetChange(cnm::RowChange change = {});
    void fieldPropertyChanged(bool layout);
    void scrollTo(int position, bool bof, bool eof);
    void insertRecord(bool append);
    void discardPendingInsert();
    void clearEditBuffer();
    void checkRequiredFields() const;
    void checkKeyViolation(int row) const;
    void writeEditBuffer(int row, bool isInsert);
    void setStatus(Row& row, cnm::UpdateStatus status);
    void removeFromOrder(int row);
    void revertRow(int row);
    void rebuildView();
    void rebuildViewKeepingPosition();
    void removeFromView(int position);
    bool passesFilter(int row);
    Variant storedValue(int row, const Field& field);
    const QList<Variant>& calculatedValues(int row);
    const QList<Variant>& editCalculatedValues();
    void runCalcFields(const QList<Variant>& values, QList<Variant>& calculated);
    QList<Field*> keyFieldList(const QString& keyFields) const;

    // Field access (friend Field).
    const Variant& currentValue(const Field& field);
    Variant oldValue(const Field& field);
    void checkFieldWritable(const Field& field) const;
    void writeFieldValue(Field& field, Variant value);

    void attach(DataSource* dataSource);
    void detach(DataSource* dataSource);

    QString name_;
    cnm::Fields fields_{*this};
    cnm::FieldDefs fieldDefs_;
    cnm::IndexDefs indexDefs_;
    std::vector<DataSource*> dataSources_;
    DataSetState state_ = DataSetState::Inactive;
    bool readOnly_ = false;
    bool opening_ = false;
    bool loaded_ = false;

    std::vector<Row> rows_;
    std::vector<int> order_; // rows that exist or wait to be deleted, in dataset order
    std::vector<int> view_;  // rows the cursor reaches: not deleted, passing the filter
    int cursor_ = 0;         // into view_
    bool bof_ = true;
    bool eof_ = true;
    int pendingRow_ = -1; // the row being inserted, not yet posted
    int changeCount_ = 0;

    QList<Variant> editValues_;
    QList<Variant> editCalculated_;
    bool editCalculatedValid_ = false;
    bool modified_ = false;
    int calculatedCount_ = 0;
    CalcPass calcPass_;

    QString filterText_;
    bool filtered_ = false;
    std::optional<DataSetFilter> filter_; // while open and filtered

    int disableCount_ = 0;
    DataSetState disableState_ = DataSetState::Inactive;
    cnm::RowChange rowChange_;
};

} // namespace cnm
