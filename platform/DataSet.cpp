/*
 * Holds records in memory and gives them a cursor, an edit buffer, a filter, calculated fields and
 * a change log. Records lie in rows_ under fixed numbers; order_ lists those numbers in record
 * order, deleted ones included until the change is settled, and view_ lists the visible ones, in
 * which cursor_ is a position. Edit and Insert fill the buffer, Post checks it and writes it to
 * the row, and Cancel drops it. Events go to the attached data sources through notify. Most public
 * operations first call checkBrowseMode, which ends an open edit.
 */
#include "platform/DataSet.h"

#include "platform/DataSource.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace cnm {
namespace {

const QString notEditingMessage = QStringLiteral("Dataset not in edit or insert mode");
const QString openDataSetMessage =
    QStringLiteral("Cannot perform this operation on an open dataset");
const QString missingDataMessage = QStringLiteral("Missing data provider or data packet");

// currentValue returns a reference, so the null it hands out must outlive the call.
const Variant& nullValue() {
    static const Variant null = Variant::null();
    return null;
}

// Same value and same variant type: a post that stores these changes nothing.
bool sameValues(const QList<Variant>& a, const QList<Variant>& b) {
    // With both end iterators given, lists of different lengths count as different instead of
    // being read past the end.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const Variant& x, const Variant& y) { return x.type() == y.type() && x == y; });
}

// Case is ignored only when both values are strings; other types compare as they are.
bool keyValuesEqual(const Variant& a, const Variant& b, bool caseInsensitive) {
    if (caseInsensitive && a.isString() && b.isString()) {
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    }
    return a == b;
}

// Null matches only null. The options apply to text fields alone: with both set, the key "an"
// finds "Anna"; a number must be equal.
bool locateMatches(const Field& field, const Variant& value, const Variant& wanted,
                   LocateOptions options) {
    if (wanted.isEmptyOrNull() || value.isEmptyOrNull()) {
        return wanted.isEmptyOrNull() && value.isEmptyOrNull();
    }
    if (!isTextType(field.DataType())) {
        return value == wanted;
    }
    Qt::CaseSensitivity sensitivity =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString text = value.toString();
    QString key = wanted.toString();
    return options.testFlag(LocateOption::PartialKey) ? text.startsWith(key, sensitivity)
                                                      : text.compare(key, sensitivity) == 0;
}

} // namespace

// Always throws, so callers go on as if the condition they tested were met. A named dataset is put
// in front: "Orders: Record not found".
void DatabaseError(const QString& message, const DataSet* dataSet) {
    if (dataSet && !dataSet->Name().isEmpty()) {
        throw EDatabaseError(dataSet->Name() + QStringLiteral(": ") + message);
    }
    throw EDatabaseError(message);
}

void raiseFieldNotFound(const QString& fieldName, const DataSet* dataSet) {
    DatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName), dataSet);
}

DataSet::DataSet() = default;

// Walks a copy of the list, so that a source detaching itself during the call does not disturb the
// loop. No close events are fired here.
DataSet::~DataSet() {
    for (DataSource* dataSource : std::vector<DataSource*>(dataSources_)) {
        dataSource->dataSetDestroyed();
    }
}

// Fields added here are marked persistent, and bindFields creates none of its own once there is at
// least one: a column without a field then stays in the rows but has no field to show it. Slots
// are assigned on opening, hence the refusal on an open dataset.
Field& DataSet::addField(const QString& name, FieldType type, int size, FieldKind kind) {
    if (Active()) {
        DatabaseError(openDataSetMessage, this);
    }
    auto field = std::make_unique<Field>(*this, name, type, size, kind);
    field->persistent_ = true;
    return fields_.add(std::move(field));
}

// Opening and closing.

void DataSet::Open() {
    if (!Active()) {
        openWith([this] { InternalOpen(); });
    }
}

// The base class has no source of rows. An override must call loadRows before it returns, or
// openWith refuses the open.
void DataSet::InternalOpen() {
    DatabaseError(missingDataMessage, this);
}

// Runs the load between the opening events. opening_ permits loadRows to work and loaded_ tells
// whether it did. The state stays Inactive until fields, filter and view are ready, so a failure
// only has to discard the data and the dataset is still closed.
void DataSet::openWith(const std::function<void()>& load) {
    if (BeforeOpen) {
        BeforeOpen(*this);
    }
    opening_ = true;
    loaded_ = false;
    try {
        load();
        if (!loaded_) {
            DatabaseError(missingDataMessage, this);
        }
        // The filter is bound to the fields, which exist with their slots only after the load.
        if (filtered_) {
            filter_.emplace(filterText_);
            filter_->bind(fields_);
        }
        rebuildView();
    } catch (...) {
        opening_ = false;
        discardData();
        throw;
    }
    opening_ = false;
    cursor_ = 0;
    bof_ = true;
    eof_ = view_.empty();
    setState(DataSetState::Browse);
    if (AfterOpen) {
        AfterOpen(*this);
    }
    if (!IsEmpty() && AfterScroll) {
        AfterScroll(*this);
    }
}

void DataSet::loadRows(const cnm::FieldDefs& definitions, QList<QList<Variant>> rows) {
    if (!opening_) {
        DatabaseError(Active() ? openDataSetMessage
                               : QStringLiteral("Rows are loaded only while the dataset opens"),
                      this);
    }
    // All rows are checked before anything is replaced. std::as_const keeps a mere read from
    // detaching a shared list, which would copy it.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        checkRowWidth(std::as_const(rows)[i], definitions.Count(), static_cast<int>(i + 1));
    }
    // The caller may pass this dataset's own definitions, which then need no copy.
    if (&definitions != &fieldDefs_) {
        fieldDefs_ = definitions;
    }
    bindFields();
    rows_.clear();
    rows_.reserve(static_cast<std::size_t>(rows.size()));
    for (QList<Variant>& values : rows) {
        rows_.push_back(Row{std::move(values), {}, {}, UpdateStatus::Unmodified, false});
    }
    // Record order starts as load order: three rows give 0, 1, 2.
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    changeCount_ = 0;
    loaded_ = true;
}

void DataSet::checkRowWidth(const QList<Variant>& values, int fieldCount, int rowNumber) const {
    if (values.size() != fieldCount) {
        DatabaseError(QStringLiteral("Row %1 has %2 values for %3 fields")
                          .arg(rowNumber)
                          .arg(values.size())
                          .arg(fieldCount),
                      this);
    }
}

// Gives each field the slot where its value is found: the column in the row for a data field, a
// number of its own for a calculated one. Example: fields A, X (calculated) and B over the columns
// B, A get the slots 1, 0 and 0.
void DataSet::bindFields() {
    if (fields_.Count() == 0) {
        for (int column = 0; column < fieldDefs_.Count(); ++column) {
            const FieldDef& definition = fieldDefs_[column];
            Field& field = fields_.add(std::make_unique<Field>(
                *this, definition.Name, definition.DataType, definition.Size, FieldKind::Data));
            field.required_ = definition.Required;
            field.readOnly_ = definition.ReadOnly;
            if (definition.InKey) {
                field.providerFlags_ |= ProviderFlag::InKey;
            }
            field.slot_ = column;
        }
        calculatedCount_ = 0;
        return;
    }
    int calculated = 0;
    for (Field& field : fields_) {
        if (field.isCalculated()) {
            field.slot_ = calculated++;
            continue;
        }
        // Fields are matched by name, so their order may differ from the columns. Only the key
        // flag is taken over from the definition; Required and ReadOnly stay as set on the field.
        int column = fieldDefs_.IndexOf(field.FieldName());
        if (column < 0) {
            raiseFieldNotFound(field.FieldName(), this);
        }
        field.slot_ = column;
        if (fieldDefs_[column].InKey) {
            field.providerFlags_ |= ProviderFlag::InKey;
        }
    }
    calculatedCount_ = calculated;
}

// Brings a closed or half-opened dataset back to its empty condition. The filter goes before the
// fields it is bound to. Persistent fields stay with slot -1, which currentValue reads as null,
// and fieldDefs_ stays for the next open.
void DataSet::discardData() {
    rows_.clear();
    order_.clear();
    view_.clear();
    cursor_ = 0;
    bof_ = true;
    eof_ = true;
    pendingRow_ = -1;
    changeCount_ = 0;
    clearEditBuffer();
    filter_.reset();
    fields_.removeDynamicFields();
    for (Field& field : fields_) {
        field.slot_ = -1;
    }
    calculatedCount_ = 0;
}

// An open edit is neither posted nor cancelled: discardData drops the buffer together with the
// change log. Whoever needs the changes must apply them first.
void DataSet::Close() {
    if (!Active()) {
        return;
    }
    checkNotCalculating();
    if (BeforeClose) {
        BeforeClose(*this);
    }
    // Links hear of the closing while the fields they may hold still exist.
    setState(DataSetState::Inactive);
    discardData();
    InternalClose();
    if (AfterClose) {
        AfterClose(*this);
    }
}

void DataSet::setActive(bool active) {
    if (active) {
        Open();
    } else {
        Close();
    }
}

void DataSet::CreateDataSet() {
    if (Active()) {
        DatabaseError(openDataSetMessage, this);
    }
    // Existing definitions win; only when there are none are they derived from the persistent data
    // fields.
    cnm::FieldDefs definitions = fieldDefs_;
    if (definitions.Count() == 0) {
        for (const Field& field : fields_) {
            if (!field.isCalculated()) {
                definitions.Add(FieldDef{
                    field.FieldName(), field.DataType(), field.Size(), field.Required(),
                    field.ProviderFlags().testFlag(ProviderFlag::InKey), field.ReadOnly()});
            }
        }
    }
    if (definitions.Count() == 0) {
        DatabaseError(QStringLiteral("No fields defined. Cannot create dataset"), this);
    }
    // Index fields are checked now, so that a wrong name shows at creation and not at the first
    // Post.
    for (const IndexDef& index : indexDefs_) {
        for (const QString& name : index.Fields.split(u';', Qt::SkipEmptyParts)) {
            if (definitions.IndexOf(name.trimmed()) < 0) {
                raiseFieldNotFound(name.trimmed(), this);
            }
        }
    }
    // The local definitions may be captured by reference because openWith runs the load before it
    // returns.
    openWith([this, &definitions] { loadRows(definitions, {}); });
}

void DataSet::EmptyDataSet() {
    checkActive();
    checkNotCalculating();
    // Ends an edit first, so that no pending row survives the clearing. The records are dropped
    // without being logged as deletions, so nothing of this reaches a server.
    Cancel();
    rows_.clear();
    order_.clear();
    view_.clear();
    changeCount_ = 0;
    cursor_ = 0;
    bof_ = true;
    eof_ = true;
    notifyDataSetChange();
}

// States and notifications.

void DataSet::checkActive() const {
    if (!Active()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
    }
}

void DataSet::checkNotCalculating() const {
    if (state_ == DataSetState::CalcFields) {
        DatabaseError(QStringLiteral("Cannot perform this operation while calculating fields"),
                      this);
    }
}

void DataSet::checkCanModify() const {
    if (!CanModify()) {
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
    }
}

// Ends an open edit before the cursor or the records change. UpdateRecord comes first because a
// data source may still write to the buffer, and modified_ is looked at only afterwards. A changed
// record is posted, an untouched one cancelled, so an insert nobody filled in vanishes. If Post
// raises, the caller's operation does not take place.
void DataSet::checkBrowseMode() {
    checkActive();
    checkNotCalculating();
    notify(DataEvent::CheckBrowseMode);
    if (isEditing()) {
        notify(DataEvent::UpdateRecord);
        if (modified_) {
            Post();
        } else {
            Cancel();
        }
    }
}

void DataSet::setState(DataSetState state) {
    if (state_ != state) {
        state_ = state;
        notify(DataEvent::UpdateState);
    }
}

// Events are dropped, not queued, while controls are disabled; EnableControls makes up for them
// with one refresh.
void DataSet::notify(DataEvent event, Field* field, int distance) {
    if (ControlsDisabled()) {
        return;
    }
    // A handler may detach a data source meanwhile.
    for (DataSource* dataSource : std::vector<DataSource*>(dataSources_)) {
        // The copy keeps the loop valid, and this search skips a source that an earlier handler
        // has detached.
        if (std::find(dataSources_.begin(), dataSources_.end(), dataSource) != dataSources_.end()) {
            dataSource->dataEvent(event, field, distance);
        }
    }
}

// Leaves the description of the change in rowChange_ while the event runs. The destructor puts the
// earlier one back, also when a handler raises.
void DataSet::notifyDataSetChange(cnm::RowChange change) {
    // A handler may cause a change of its own meanwhile.
    struct Restore {
        cnm::RowChange& change;
        cnm::RowChange prior;
        ~Restore() { change = prior; }
    } restore{rowChange_, rowChange_};
    rowChange_ = change;
    notify(DataEvent::DataSetChange);
}

void DataSet::fieldPropertyChanged(bool layout) {
    if (!Active()) {
        return;
    }
    if (layout) {
        notify(DataEvent::LayoutChange);
    } else {
        notifyDataSetChange();
    }
}

// Calls may be nested. The state is remembered at the outermost one, for EnableControls to compare
// with.
void DataSet::DisableControls() {
    if (disableCount_ == 0) {
        disableState_ = state_;
    }
    ++disableCount_;
}

// Only the call matching the first DisableControls has an effect: after two disables, one enable
// leaves the count at 1 and events stay off. A surplus call is ignored.
void DataSet::EnableControls() {
    if (disableCount_ == 0 || --disableCount_ > 0) {
        return;
    }
    if (disableState_ != state_) {
        notify(DataEvent::UpdateState);
    }
    // A dataset that was closed at either end has no earlier display to refresh; the state event
    // above covers that.
    if (disableState_ != DataSetState::Inactive && state_ != DataSetState::Inactive) {
        notifyDataSetChange();
    }
}

void DataSet::attach(DataSource* dataSource) {
    dataSources_.push_back(dataSource);
}

void DataSet::detach(DataSource* dataSource) {
    std::erase(dataSources_, dataSource);
}

// Navigation.

void DataSet::scrollTo(int position, bool bof, bool eof) {
    if (BeforeScroll) {
        BeforeScroll(*this);
    }
    cursor_ = position;
    bof_ = bof;
    eof_ = eof;
    notifyDataSetChange({RowChange::Kind::Scrolled, cursor_});
    if (AfterScroll) {
        AfterScroll(*this);
    }
}

void DataSet::First() {
    checkBrowseMode();
    scrollTo(0, true, view_.empty());
}

void DataSet::Last() {
    checkBrowseMode();
    scrollTo(std::max(0, static_cast<int>(view_.size()) - 1), view_.empty(), true);
}

// Moves as far as there are records and returns the signed distance covered. With five records and
// the cursor at 3, MoveBy(4) is clamped to 4, returns 1 and sets eof_, because 1 is less than 4.
// MoveBy(1) from 3 reaches the last record without setting eof_; only a further step does, which
// is what lets a loop until the end visit the last record.
int DataSet::MoveBy(int distance) {
    checkBrowseMode();
    if (BeforeScroll) {
        BeforeScroll(*this);
    }
    if (!((distance > 0 && !eof_) || (distance < 0 && !bof_))) {
        return 0;
    }
    int last = static_cast<int>(view_.size()) - 1;
    int target = std::clamp(cursor_ + distance, 0, std::max(last, 0));
    int moved = target - cursor_;
    cursor_ = target;
    if (distance > 0) {
        bof_ = false;
        eof_ = moved < distance;
    } else {
        eof_ = false;
        bof_ = moved > distance;
    }
    if (moved != 0) {
        notify(DataEvent::DataSetScroll, nullptr, moved);
    }
    if (AfterScroll) {
        AfterScroll(*this);
    }
    return moved;
}

int DataSet::RecNo() const {
    checkActive();
    // During OnCalcFields the record being calculated need not be the one under the cursor. It is
    // recognised by the address of its values; one hidden by the filter gives 0.
    if (state_ == DataSetState::CalcFields && calcPass_.values != &editValues_) {
        // A stored record is calculated wherever it is read: look for its place.
        const auto found = std::find_if(view_.begin(), view_.end(), [this](int row) {
            return &rows_[row].values == calcPass_.values;
        });
        return found == view_.end() ? 0 : static_cast<int>(found - view_.begin()) + 1;
    }
    return view_.empty() ? 0 : cursor_ + 1;
}

void DataSet::setRecNo(int recNo) {
    checkBrowseMode();
    // Record numbers start at 1. A number out of range, or that of the current record, is ignored
    // without an error.
    if (recNo >= 1 && recNo <= static_cast<int>(view_.size()) && recNo != cursor_ + 1) {
        scrollTo(recNo - 1, false, false);
    }
}

int DataSet::RecordCount() const {
    checkActive();
    // An insert not yet posted has its place in view_ but does not count as a record.
    return static_cast<int>(view_.size()) - (pendingRow_ >= 0 ? 1 : 0);
}

cnm::Bookmark DataSet::Bookmark() const {
    return IsEmpty() ? cnm::Bookmark() : cnm::Bookmark{currentRow()};
}

// Looks in the visible rows only, so the bookmark of a deleted or filtered record is not valid.
bool DataSet::BookmarkValid(const cnm::Bookmark& bookmark) const {
    return Active() && std::find(view_.begin(), view_.end(), bookmark.row) != view_.end();
}

void DataSet::GotoBookmark(const cnm::Bookmark& bookmark) {
    // Comes before the search, because posting an open edit can take a record out of view_ and
    // shift the positions.
    checkBrowseMode();
    auto found = std::find(view_.begin(), view_.end(), bookmark.row);
    if (!bookmark.isValid() || found == view_.end()) {
        DatabaseError(QStringLiteral("Record not found"), this);
    }
    scrollTo(static_cast<int>(found - view_.begin()), false, false);
}

QList<Field*> DataSet::keyFieldList(const QString& keyFields) const {
    QList<Field*> list;
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts)) {
        list.append(&FieldByName(name.trimmed()));
    }
    return list;
}

// Searches the visible records from the first one, wherever the cursor stands. A single field
// takes keyValues as it is; several need an array with one element each. Without a match the
// cursor stays, though an open edit has been ended by then.
bool DataSet::Locate(const QString& keyFields, const Variant& keyValues, LocateOptions options) {
    checkBrowseMode();
    QList<Field*> fields = keyFieldList(keyFields);
    QList<Variant> wanted;
    if (fields.size() == 1) {
        wanted.append(keyValues);
    } else if (keyValues.isArray() && !keyValues.isByteArray() &&
               keyValues.count() == fields.size()) {
        wanted = keyValues.elements();
    } else {
        DatabaseError(
            QStringLiteral("Locate needs one value for each of the fields '%1'").arg(keyFields),
            this);
    }
    for (int position = 0; position < static_cast<int>(view_.size()); ++position) {
        int row = view_[position];
        bool matches = true;
        for (qsizetype i = 0; i < fields.size() && matches; ++i) {
            matches = locateMatches(*fields[i], storedValue(row, *fields[i]), wanted[i], options);
        }
        if (matches) {
            scrollTo(position, false, false);
            return true;
        }
    }
    return false;
}

// Editing.

void DataSet::Edit() {
    checkActive();
    if (isEditing()) {
        return;
    }
    // On an empty view there is nothing to edit, so a new record is started instead.
    if (view_.empty()) {
        Insert();
        return;
    }
    checkBrowseMode();
    checkCanModify();
    if (BeforeEdit) {
        BeforeEdit(*this);
    }
    const Row& row = rows_[currentRow()];
    // The edit works on a copy. The stored row stays as it was until writeEditBuffer, so Cancel
    // only needs to drop the buffer.
    editValues_ = row.values;
    editCalculated_ = row.calculated;
    editCalculatedValid_ = !row.calculated.isEmpty();
    modified_ = false;
    setState(DataSetState::Edit);
    notify(DataEvent::RecordChange);
    if (AfterEdit) {
        AfterEdit(*this);
    }
}

void DataSet::Insert() {
    insertRecord(false);
}

void DataSet::Append() {
    insertRecord(true);
}

// Adds an empty row, puts it into order_ and view_ at once and makes it current; pendingRow_ marks
// it as not yet posted. Insert places it before the current record, Append at the end.
void DataSet::insertRecord(bool append) {
    checkBrowseMode();
    checkCanModify();
    if (BeforeInsert) {
        BeforeInsert(*this);
    }
    if (BeforeScroll) {
        BeforeScroll(*this);
    }
    int row = static_cast<int>(rows_.size());
    rows_.emplace_back();
    int position = append || view_.empty() ? static_cast<int>(view_.size()) : cursor_;
    if (position < static_cast<int>(view_.size())) {
        // The place in order_ is found by row number, since hidden rows make its positions differ
        // from view_. With order 0, 1, 2 where 1 is deleted, the view is 0, 2; inserting at row 2
        // gives the order 0, 1, 3, 2.
        auto before = std::find(order_.begin(), order_.end(), view_[position]);
        order_.insert(before, row);
    } else {
        order_.push_back(row);
    }
    view_.insert(view_.begin() + position, row);
    pendingRow_ = row;
    cursor_ = position;
    bof_ = false;
    eof_ = false;
    editValues_ = QList<Variant>(fieldDefs_.Count(), Variant::null());
    editCalculated_.clear();
    editCalculatedValid_ = false;
    setState(DataSetState::Insert);
    try {
        if (OnNewRecord) {
            OnNewRecord(*this);
        }
    } catch (...) {
        // If the handler raises, the new row is taken out again before the state returns to
        // Browse, so no half-made record remains.
        discardPendingInsert();
        clearEditBuffer();
        setState(DataSetState::Browse);
        notifyDataSetChange();
        throw;
    }
    // Values preset by OnNewRecord do not count as input, so checkBrowseMode still cancels such a
    // record when nothing else is written to it.
    modified_ = false;
    notifyDataSetChange({RowChange::Kind::Inserted, cursor_});
    if (AfterInsert) {
        AfterInsert(*this);
    }
    if (AfterScroll) {
        AfterScroll(*this);
    }
}

// The cursor must stand on the pending row, as it does in Insert state, because the view entry is
// removed by position.
void DataSet::discardPendingInsert() {
    int row = pendingRow_;
    pendingRow_ = -1;
    removeFromView(cursor_);
    removeFromOrder(row);
    // The slot is not reused, so that no bookmark ever names another record.
    rows_[row].removed = true;
}

void DataSet::clearEditBuffer() {
    editValues_.clear();
    editCalculated_.clear();
    editCalculatedValid_ = false;
    modified_ = false;
}

// Stores the buffer in the current row. Everything that can refuse the record runs before
// writeEditBuffer, so an error up to there leaves the edit open with its input.
void DataSet::Post() {
    checkActive();
    if (!isEditing()) {
        DatabaseError(notEditingMessage, this);
    }
    notify(DataEvent::UpdateRecord);
    notify(DataEvent::CheckBrowseMode);
    if (BeforePost) {
        BeforePost(*this);
    }
    // A handler or data source may have ended the edit in the meantime.
    if (!isEditing()) {
        DatabaseError(notEditingMessage, this);
    }
    checkRequiredFields();
    bool isInsert = state_ == DataSetState::Insert;
    int row = currentRow();
    checkKeyViolation(row);
    writeEditBuffer(row, isInsert);
    clearEditBuffer();
    RowChange change{RowChange::Kind::Changed, cursor_};
    // A record that no longer meets the filter leaves the view right away, but stays in order_ and
    // in the change log.
    if (!passesFilter(row)) {
        removeFromView(cursor_);
        change.kind = RowChange::Kind::Removed;
    }
    // State and view are settled before the sources hear of the change, and InternalPost and
    // AfterPost come last.
    setState(DataSetState::Browse);
    notifyDataSetChange(change);
    InternalPost(row, isInsert);
    if (AfterPost) {
        AfterPost(*this);
    }
}

void DataSet::checkRequiredFields() const {
    for (const Field& field : fields_) {
        // Read-only fields are skipped, since the user has no way to fill them in.
        if (!field.isCalculated() && field.Required() && !field.ReadOnly() &&
            editValues_.at(field.slot_).isEmptyOrNull()) {
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(field.DisplayLabel()));
        }
    }
}

// Compares the buffer with the other records for each unique index, and walks order_ instead of
// view_, so that records hidden by the filter count too. Deleted records free their key, and the
// record being posted is not compared with its own stored values.
void DataSet::checkKeyViolation(int row) const {
    for (const IndexDef& index : indexDefs_) {
        if (!index.isUnique()) {
            continue;
        }
        QList<int> columns;
        for (const QString& name : index.Fields.split(u';', Qt::SkipEmptyParts)) {
            int column = fieldDefs_.IndexOf(name.trimmed());
            if (column < 0) {
                raiseFieldNotFound(name.trimmed(), this);
            }
            columns.append(column);
        }
        bool caseInsensitive = index.Options.testFlag(IndexOption::CaseInsensitive);
        for (int other : order_) {
            const Row& candidate = rows_[other];
            if (other == row || other == pendingRow_ || candidate.status == UpdateStatus::Deleted) {
                continue;
            }
            bool same = std::all_of(columns.begin(), columns.end(), [&](int column) {
                return keyValuesEqual(candidate.values.at(column), editValues_.at(column),
                                      caseInsensitive);
            });
            if (same) {
                DatabaseError(QStringLiteral("Key violation"));
            }
        }
    }
}

void DataSet::writeEditBuffer(int row, bool isInsert) {
    Row& target = rows_[row];
    if (isInsert) {
        pendingRow_ = -1;
        target.values = std::move(editValues_);
        setStatus(target, UpdateStatus::Inserted);
    } else if (!sameValues(target.values, editValues_)) {
        // The original is kept at the first change only. A price of 10 posted as 12 and then as 15
        // has the original 10 and the value 15, so the delta still tells what the server holds. An
        // inserted row is not Unmodified either and stays Inserted when edited again.
        if (target.status == UpdateStatus::Unmodified) {
            target.original = target.values;
            setStatus(target, UpdateStatus::Modified);
        }
        target.values = std::move(editValues_);
    }
    // An empty list means not calculated, so the next read computes the fields from the new
    // values.
    target.calculated.clear();
}

// Keeps changeCount_ in step with the rows, so a status must not be set directly. Unmodified to
// Modified adds 1, Modified to Deleted adds 0, and back to Unmodified takes 1 off.
void DataSet::setStatus(Row& row, cnm::UpdateStatus status) {
    bool wasChanged = row.status != UpdateStatus::Unmodified;
    bool isChanged = status != UpdateStatus::Unmodified;
    changeCount_ += static_cast<int>(isChanged) - static_cast<int>(wasChanged);
    row.status = status;
}

// Does nothing outside an edit, so callers need not ask first. A cancelled insert takes its row
// along; a cancelled edit is still announced as a change, so that displays return to the stored
// values.
void DataSet::Cancel() {
    if (!isEditing()) {
        return;
    }
    notify(DataEvent::CheckBrowseMode);
    if (BeforeCancel) {
        BeforeCancel(*this);
    }
    RowChange change{RowChange::Kind::Changed, cursor_};
    if (state_ == DataSetState::Insert) {
        discardPendingInsert();
        change.kind = RowChange::Kind::Removed;
    }
    clearEditBuffer();
    setState(DataSetState::Browse);
    notifyDataSetChange(change);
    InternalCancel();
    if (AfterCancel) {
        AfterCancel(*this);
    }
}

void DataSet::Delete() {
    checkActive();
    checkNotCalculating();
    // A record that was never posted is simply cancelled; nothing is logged.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (view_.empty()) {
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"), this);
    }
    checkCanModify();
    notify(DataEvent::CheckBrowseMode);
    if (BeforeDelete) {
        BeforeDelete(*this);
    }
    if (BeforeScroll) {
        BeforeScroll(*this);
    }
    int row = currentRow();
    // Noted before removal, because removeFromView may move the cursor. The next record takes over
    // the position; deleting the last of three moves the cursor from 2 to 1.
    const RowChange change{RowChange::Kind::Removed, cursor_};
    clearEditBuffer();
    removeFromView(cursor_);
    Row& target = rows_[row];
    if (target.status == UpdateStatus::Inserted) {
        // Never applied: nothing to delete on the server.
        setStatus(target, UpdateStatus::Unmodified);
        target.removed = true;
        removeFromOrder(row);
    } else {
        // The row stays in order_, where changedRows finds it for the delta, and keeps any
        // original values from an earlier change.
        setStatus(target, UpdateStatus::Deleted);
    }
    setState(DataSetState::Browse);
    notifyDataSetChange(change);
    InternalDelete(row);
    if (AfterDelete) {
        AfterDelete(*this);
    }
    if (AfterScroll) {
        AfterScroll(*this);
    }
}

// Filter and view.

void DataSet::setFilter(const QString& text) {
    if (Active() && filtered_) {
        checkBrowseMode();
        // Parsed and bound in a local first, so that a faulty text raises while the old filter is
        // still in force. With filtering off or the dataset closed the text is only stored.
        DataSetFilter filter(text);
        filter.bind(fields_);
        filter_ = std::move(filter);
        filterText_ = text;
        rebuildView();
        First();
    } else {
        filterText_ = text;
    }
}

void DataSet::setFiltered(bool filtered) {
    if (filtered == filtered_) {
        return;
    }
    if (!Active()) {
        if (filtered) {
            DataSetFilter{filterText_}; // refuses a malformed text now
        }
        filtered_ = filtered;
        return;
    }
    checkBrowseMode();
    if (filtered) {
        DataSetFilter filter(filterText_);
        filter.bind(fields_);
        filter_ = std::move(filter);
    } else {
        filter_.reset();
    }
    // Set after parsing and binding, so that an error above leaves the flag as it was.
    filtered_ = filtered;
    rebuildView();
    First();
}

// Reads through storedValue, so a filter may use calculated fields too; they are computed on
// demand.
bool DataSet::passesFilter(int row) {
    return !filter_ ||
           filter_->accepts([this, row](const Field& field) { return storedValue(row, field); });
}

void DataSet::rebuildView() {
    view_.clear();
    view_.reserve(order_.size());
    for (int row : order_) {
        // The pending insert stays visible whatever the filter says, or the cursor would lose the
        // record being entered. The begin and end flags are left to the callers.
        if (row == pendingRow_ ||
            (rows_[row].status != UpdateStatus::Deleted && passesFilter(row))) {
            view_.push_back(row);
        }
    }
    cursor_ = std::clamp(cursor_, 0, std::max(0, static_cast<int>(view_.size()) - 1));
}

// Follows the current record by its row number to its new position. If it is no longer visible,
// the cursor goes to the first record.
void DataSet::rebuildViewKeepingPosition() {
    int current = currentRow();
    rebuildView();
    auto found = std::find(view_.begin(), view_.end(), current);
    cursor_ = found != view_.end() ? static_cast<int>(found - view_.begin()) : 0;
    bof_ = view_.empty();
    eof_ = view_.empty();
    notifyDataSetChange();
}

// Leaves order_ alone. The clamp keeps the cursor on a record, or at 0 when none is left.
void DataSet::removeFromView(int position) {
    view_.erase(view_.begin() + position);
    cursor_ = std::clamp(cursor_, 0, std::max(0, static_cast<int>(view_.size()) - 1));
    bof_ = view_.empty();
    eof_ = view_.empty();
}

void DataSet::removeFromOrder(int row) {
    auto found = std::find(order_.begin(), order_.end(), row);
    if (found != order_.end()) {
        order_.erase(found);
    }
}

// Values.

Variant DataSet::storedValue(int row, const Field& field) {
    if (field.isCalculated()) {
        return calculatedValues(row).value(field.slot_, Variant::null());
    }
    return rows_[row].values.at(field.slot_);
}

// Calculates on first use and keeps the result with the row until the row changes. The values go
// to a local list first, so a handler that raises leaves nothing half-filled behind.
const QList<Variant>& DataSet::calculatedValues(int row) {
    if (rows_[row].calculated.isEmpty() && calculatedCount_ > 0) {
        QList<Variant> calculated(calculatedCount_, Variant::null());
        runCalcFields(rows_[row].values, calculated);
        rows_[row].calculated = std::move(calculated);
    }
    return rows_[row].calculated;
}

// The same for the edit buffer, but with a flag: each write to a data field makes the result
// stale.
const QList<Variant>& DataSet::editCalculatedValues() {
    if (!editCalculatedValid_) {
        QList<Variant> calculated(calculatedCount_, Variant::null());
        runCalcFields(editValues_, calculated);
        editCalculated_ = std::move(calculated);
        editCalculatedValid_ = true;
    }
    return editCalculated_;
}

// Calls OnCalcFields with calcPass_ pointing to the values to read and the list to fill, which
// currentValue and writeFieldValue then use. The state is set directly so that no event goes out,
// and the destructor restores it even after an exception. Without a handler the fields stay null.
void DataSet::runCalcFields(const QList<Variant>& values, QList<Variant>& calculated) {
    if (!OnCalcFields) {
        return;
    }
    struct Restore {
        DataSet& dataSet;
        DataSetState state;
        CalcPass pass;
        ~Restore() {
            dataSet.state_ = state;
            dataSet.calcPass_ = pass;
        }
    } restore{*this, state_, calcPass_};
    state_ = DataSetState::CalcFields;
    calcPass_ = CalcPass{&values, &calculated};
    OnCalcFields(*this);
}

Variant DataSet::rowValue(int visibleRow, int fieldIndex) {
    checkActive();
    if (visibleRow < 0 || visibleRow >= static_cast<int>(view_.size())) {
        DatabaseError(QStringLiteral("Row %1 out of range").arg(visibleRow), this);
    }
    const Field& field = fields_[fieldIndex];
    // The row under the cursor shows the input in progress; other rows show what is stored.
    if (visibleRow == cursor_ && isEditing()) {
        return field.isCalculated() ? editCalculatedValues().at(field.slot_)
                                    : editValues_.at(field.slot_);
    }
    return storedValue(view_[visibleRow], field);
}

void DataSet::invalidateCalculatedFields() {
    for (Row& row : rows_) {
        row.calculated.clear();
    }
    editCalculatedValid_ = false;
    fieldPropertyChanged(false);
}

// The state decides where the value comes from: the calculation pass, the edit buffer or the
// stored row. A field without a slot, a closed dataset and an empty view give null. The reference
// does not outlast the next change to its source, so copy the value to keep it.
const Variant& DataSet::currentValue(const Field& field) {
    if (field.slot_ < 0) {
        return nullValue();
    }
    switch (state_) {
    case DataSetState::Inactive:
        return nullValue();
    case DataSetState::CalcFields:
        return field.isCalculated() ? std::as_const(*calcPass_.calculated).at(field.slot_)
                                    : calcPass_.values->at(field.slot_);
    case DataSetState::Edit:
    case DataSetState::Insert:
        return field.isCalculated() ? editCalculatedValues().at(field.slot_)
                                    : editValues_.at(field.slot_);
    case DataSetState::Browse:
        break;
    }
    if (view_.empty()) {
        return nullValue();
    }
    int row = currentRow();
    return field.isCalculated() ? calculatedValues(row).at(field.slot_)
                                : rows_[row].values.at(field.slot_);
}

Variant DataSet::oldValue(const Field& field) {
    if (field.isCalculated()) {
        return currentValue(field);
    }
    if (IsEmpty() || state_ == DataSetState::Insert || state_ == DataSetState::CalcFields ||
        field.slot_ < 0) {
        return Variant::null();
    }
    const Row& row = rows_[currentRow()];
    if (row.status == UpdateStatus::Inserted) {
        return Variant::null();
    }
    // Without a logged change the stored values are the old ones, also during an edit, since input
    // goes to the buffer.
    return row.original.isEmpty() ? row.values.at(field.slot_) : row.original.at(field.slot_);
}

// Calculated fields can be written only inside OnCalcFields, data fields only in Edit or Insert
// state and unless read-only.
void DataSet::checkFieldWritable(const Field& field) const {
    if (field.isCalculated()) {
        if (state_ != DataSetState::CalcFields) {
            DatabaseError(notEditingMessage, this);
        }
        return;
    }
    if (!isEditing()) {
        DatabaseError(notEditingMessage, this);
    }
    if (field.ReadOnly()) {
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayLabel()));
    }
}

void DataSet::writeFieldValue(Field& field, Variant value) {
    // The value goes straight to the list of the running pass, without validation, events or a
    // mark on the record.
    if (field.isCalculated()) {
        (*calcPass_.calculated)[field.slot_] = std::move(value);
        return;
    }
    if (field.OnValidate) {
        struct Reset {
            Field& field;
            ~Reset() { field.validating_ = nullptr; }
        } reset{field};
        // Lets the field offer the new value while OnValidate runs. If the handler raises, the
        // buffer is unchanged and the destructor still clears the pointer.
        field.validating_ = &value;
        field.OnValidate(field);
    }
    // The handler may have left the edit.
    checkFieldWritable(field);
    editValues_[field.slot_] = std::move(value);
    modified_ = true;
    // Cleared before OnChange, so that a handler reading a calculated field gets it computed from
    // the new value.
    editCalculatedValid_ = false;
    if (field.OnChange) {
        field.OnChange(field);
    }
    notify(DataEvent::FieldChange, &field);
}

// The change log.

cnm::UpdateStatus DataSet::UpdateStatus() const {
    if (IsEmpty()) {
        return UpdateStatus::Unmodified;
    }
    // An insert receives its Inserted status only when posted, so until then it is recognised by
    // pendingRow_.
    if (pendingRow_ >= 0 && currentRow() == pendingRow_) {
        return UpdateStatus::Inserted;
    }
    return rows_[currentRow()].status;
}

// Lists the records in order regardless of the filter, leaving out deleted ones and the pending
// insert.
QList<int> DataSet::allRows() const {
    QList<int> rows;
    for (int row : order_) {
        if (row != pendingRow_ && rows_[row].status != UpdateStatus::Deleted) {
            rows.append(row);
        }
    }
    return rows;
}

// Returns a list of its own, so callers can settle rows, which may remove them from order_, while
// walking it.
QList<int> DataSet::changedRows() const {
    QList<int> changed;
    for (int row : order_) {
        if (rows_[row].status != UpdateStatus::Unmodified) {
            changed.append(row);
        }
    }
    return changed;
}

const DataSet::Row& DataSet::existingRow(int row) const {
    // Dropped records keep their slot in rows_, so a number within range is not enough.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].removed) {
        DatabaseError(QStringLiteral("Row %1 does not exist").arg(row), this);
    }
    return rows_[row];
}

cnm::UpdateStatus DataSet::rowStatus(int row) const {
    return existingRow(row).status;
}

const QList<Variant>& DataSet::rowValues(int row) const {
    return existingRow(row).values;
}

const QList<Variant>& DataSet::rowOriginalValues(int row) const {
    const Row& target = existingRow(row);
    if (target.status == UpdateStatus::Inserted) {
        return target.original; // empty
    }
    // A row deleted without an earlier edit has no separate original; its values are still those
    // that were read.
    return target.original.isEmpty() ? target.values : target.original;
}

// Takes the change as stored on the server. An accepted deletion leaves order_ for good; it had
// already left the view, so no rebuild is needed.
void DataSet::acceptChange(int row) {
    existingRow(row);
    Row& target = rows_[row];
    if (target.status == UpdateStatus::Deleted) {
        target.removed = true;
        removeFromOrder(row);
    }
    target.original.clear();
    setStatus(target, UpdateStatus::Unmodified);
}

// Undoes the whole logged change and not just its last step: a price changed from 10 to 12 and
// then deleted comes back as 10. An inserted row disappears. Callers rebuild the view afterwards,
// since rows may appear or vanish.
void DataSet::revertRow(int row) {
    Row& target = rows_[row];
    switch (target.status) {
    case UpdateStatus::Unmodified:
        return;
    case UpdateStatus::Inserted:
        target.removed = true;
        removeFromOrder(row);
        break;
    case UpdateStatus::Modified:
    case UpdateStatus::Deleted:
        if (!target.original.isEmpty()) {
            target.values = std::move(target.original);
            target.original.clear();
        }
        target.calculated.clear();
        break;
    }
    setStatus(target, UpdateStatus::Unmodified);
}

void DataSet::revertChange(int row) {
    checkBrowseMode();
    existingRow(row);
    revertRow(row);
    rebuildViewKeepingPosition();
}

// The given values become the new unchanged state of the row, so no original is kept. The list
// must have one value per column.
void DataSet::refreshRow(int row, const QList<Variant>& values) {
    checkBrowseMode();
    existingRow(row);
    checkRowWidth(values, fieldDefs_.Count(), row);
    Row& target = rows_[row];
    target.values = values;
    target.original.clear();
    target.calculated.clear();
    setStatus(target, UpdateStatus::Unmodified);
    rebuildViewKeepingPosition();
}

// Marks all changes as settled without sending anything; later deltas no longer contain them.
void DataSet::MergeChangeLog() {
    checkBrowseMode();
    for (int row : changedRows()) {
        acceptChange(row);
    }
}

void DataSet::CancelUpdates() {
    checkActive();
    checkNotCalculating();
    // Cancel and not checkBrowseMode, which would post the open edit only for it to be undone
    // below.
    Cancel();
    for (int row : changedRows()) {
        revertRow(row);
    }
    rebuildViewKeepingPosition();
}

} // namespace cnm
