#pragma once

#include "platform/DataSet.h"

#include <functional>
#include <vector>

namespace cnm {

class DataLink;
class Field;

// What a dataset tells its data sources, and they their links.
enum class DataEvent : quint8 {
    FieldChange,     // a field of the current record was written
    RecordChange,    // the current record changed as a whole (editing began)
    DataSetChange,   // anything may have changed: reread
    DataSetScroll,   // the cursor moved by a distance
    LayoutChange,    // fields shown, hidden, relabelled or reordered
    UpdateRecord,    // a post is coming: write pending input into the fields
    UpdateState,     // the dataset's state changed
    CheckBrowseMode, // the dataset is about to leave the edit state
};

// Connects a dataset with the data-aware controls (data links) that show it. Neither owns the
// other; each side detaches itself when destroyed.
class DataSource {
public:
    DataSource() = default;
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    cnm::DataSet* DataSet() const { return dataSet_; }
    void setDataSet(cnm::DataSet* dataSet);
    bool AutoEdit() const { return autoEdit_; }
    void setAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    // The dataset's state as last notified (it lags while the dataset's controls are disabled).
    DataSetState State() const { return state_; }
    // Puts a browsing dataset into Edit when AutoEdit is on.
    void Edit();

    std::function<void(DataSource&, Field*)> OnDataChange; // Field: the one written, or null
    std::function<void(DataSource&)> OnStateChange;
    std::function<void(DataSource&)> OnUpdateData;

private:
    friend class cnm::DataSet;
    friend class DataLink;

    void dataEvent(DataEvent event, Field* field, int distance);
    void updateState();
    void dataSetDestroyed();

    cnm::DataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<DataLink*> links_;
};

// Base of the data-aware controls: attached to a data source, it is told what happens to the
// dataset through the virtual notifications.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    cnm::DataSource* DataSource() const { return dataSource_; }
    void setDataSource(cnm::DataSource* dataSource);
    cnm::DataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    // The current record among the dataset's visible rows (0-based; 0 without one): the link's
    // window of records is the whole dataset.
    int ActiveRecord() const;
    int RecordCount() const;
    // Asks the data source to edit; true when the dataset is editing afterwards.
    bool Edit();
    // Has UpdateData write the control's pending input, without the link being told of the
    // field changes it makes.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(Field* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    friend class cnm::DataSource;

    void dataEvent(DataEvent event, Field* field, int distance);
    void updateState();

    cnm::DataSource* dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool updating_ = false;
};

} // namespace cnm
