/*
 * Passes a dataset's state and events on to the controls attached to it. An event enters
 * DataSource::dataEvent(), goes to each link still attached, and then to the source's own handler
 * if that event has one; DataLink::dataEvent() turns it into a virtual notification. State travels
 * through the updateState() methods: source and link each keep what they last saw and notify only
 * when it changes.
 */
#include "platform/DataSource.h"

#include <algorithm>

namespace cnm {
namespace {

bool isEditState(DataSetState state) {
    return state == DataSetState::Edit || state == DataSetState::Insert;
}

} // namespace

DataSource::~DataSource() {
    if (dataSet_) {
        dataSet_->detach(this);
    }
    // Each link loses its pointer first, so its updateState() sees Inactive and reports the
    // change, and a link destroyed later does not reach into this object.
    for (DataLink* link : std::vector<DataLink*>(links_)) {
        link->dataSource_ = nullptr;
        link->updateState();
    }
}

void DataSource::setDataSet(cnm::DataSet* dataSet) {
    if (dataSet == dataSet_) {
        return;
    }
    if (dataSet_) {
        dataSet_->detach(this);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->attach(this);
    }
    updateState();
}

void DataSource::Edit() {
    if (autoEdit_ && state_ == DataSetState::Browse && dataSet_) {
        dataSet_->Edit();
    }
}

void DataSource::dataSetDestroyed() {
    dataSet_ = nullptr;
    updateState();
}

void DataSource::updateState() {
    DataSetState state = dataSet_ ? dataSet_->State() : DataSetState::Inactive;
    if (state == state_) {
        return;
    }
    DataSetState prior = state_;
    // Stored before anyone is told, because the links read State() back from this object.
    state_ = state;
    for (DataLink* link : std::vector<DataLink*>(links_)) {
        link->updateState();
    }
    if (OnStateChange) {
        OnStateChange(*this);
    }
    // Leaving Inactive counts as a data change too, reported without a particular field.
    if (prior == DataSetState::Inactive && OnDataChange) {
        OnDataChange(*this, nullptr);
    }
}

void DataSource::dataEvent(DataEvent event, Field* field, int distance) {
    if (event == DataEvent::UpdateState) {
        updateState();
        return;
    }
    if (state_ == DataSetState::Inactive) {
        return;
    }
    // A link may detach itself meanwhile.
    for (DataLink* link : std::vector<DataLink*>(links_)) {
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) {
            link->dataEvent(event, field, distance);
        }
    }
    // The links have had their turn by now, so on UpdateRecord their pending input is written
    // before OnUpdateData runs.
    switch (event) {
    case DataEvent::FieldChange:
        if (OnDataChange) {
            OnDataChange(*this, field);
        }
        break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::LayoutChange:
        if (OnDataChange) {
            OnDataChange(*this, nullptr);
        }
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData) {
            OnUpdateData(*this);
        }
        break;
    case DataEvent::UpdateState:
    case DataEvent::CheckBrowseMode:
        break;
    }
}

DataLink::~DataLink() {
    // Only the list entry is removed; a notification from here would not reach a derived class,
    // whose part is already destroyed.
    if (dataSource_) {
        std::erase(dataSource_->links_, this);
    }
}

void DataLink::setDataSource(cnm::DataSource* dataSource) {
    if (dataSource == dataSource_) {
        return;
    }
    if (dataSource_) {
        std::erase(dataSource_->links_, this);
    }
    dataSource_ = dataSource;
    if (dataSource_) {
        dataSource_->links_.push_back(this);
    }
    updateState();
}

int DataLink::ActiveRecord() const {
    cnm::DataSet* dataSet = DataSet();
    // A negative row is raised to 0, so the result can be used as a row index only when
    // RecordCount() is above 0.
    return active_ && dataSet ? std::max(0, dataSet->currentVisibleRow()) : 0;
}

int DataLink::RecordCount() const {
    cnm::DataSet* dataSet = DataSet();
    return active_ && dataSet ? dataSet->visibleRowCount() : 0;
}

bool DataLink::Edit() {
    if (dataSource_) {
        dataSource_->Edit();
    }
    // The answer depends on the dataset's new state having come back through updateState() during
    // the call.
    return editing_;
}

void DataLink::UpdateRecord() {
    // The destructor clears the flag even if UpdateData() throws; left set, it would keep
    // suppressing RecordChanged() for later field changes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};
    updating_ = true;
    UpdateData();
}

void DataLink::updateState() {
    DataSetState state = dataSource_ ? dataSource_->State() : DataSetState::Inactive;
    bool active = state != DataSetState::Inactive;
    // Going from Inactive straight into an edit state gives ActiveChanged() first and
    // EditingChanged() second; a change from Edit to Insert gives neither.
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    bool editing = isEditState(state);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void DataLink::dataEvent(DataEvent event, Field* field, int distance) {
    if (event == DataEvent::UpdateState) {
        updateState();
        return;
    }
    if (!active_) {
        return;
    }
    switch (event) {
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
        if (!updating_) {
            RecordChanged(field);
        }
        break;
    case DataEvent::DataSetChange:
        DataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        DataSetScrolled(distance);
        break;
    case DataEvent::LayoutChange:
        LayoutChanged();
        break;
    case DataEvent::UpdateRecord:
        UpdateRecord();
        break;
    case DataEvent::CheckBrowseMode:
        CheckBrowseMode();
        break;
    case DataEvent::UpdateState:
        break;
    }
}

} // namespace cnm
