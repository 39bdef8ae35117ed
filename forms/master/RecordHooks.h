#pragma once

#include "components/ZNavegador.h"
#include "platform/DataSet.h"
#include "platform/Variant.h"

#include <QString>
#include <functional>
#include <vector>

namespace cnm {

struct RecordHookOptions {
    // What the user may do with the main dataset's records (ClientRights::recordRights).
    UserRights granted = UserRight::Edit | UserRight::Insert | UserRight::Delete | UserRight::Query;
    // Runs after each open of the main dataset, before the handler the hooks chain: the form
    // limits the fetch, counts the records and sets its buttons.
    std::function<void(DataSet&)> afterOpen;
    // Asks a Yes/No question; by default the process's dialogs.
    std::function<bool(const QString&)> confirm;
};

// Puts the master form in front of the events of its main dataset, so that every insert, edit
// and delete passes the user's rights (a refusal is a silent abort) and a delete the user's
// confirmation before it reaches the handlers the data module attached; and in front of the
// before-post of the datasets whose posts are stamped with the server's time (ACT_HORA).
// Errors of the chained handlers propagate unchanged. The datasets must outlive the hooks;
// uninstalling (or destroying the hooks) gives every dataset back the handlers it had. The
// form turns the navigator's own delete question off.
class RecordHooks {
public:
    // serverTime gives the server's current date and time (BuscarFechaServidor).
    RecordHooks(DataSet& main, std::function<Variant()> serverTime, RecordHookOptions options = {});
    ~RecordHooks();
    RecordHooks(const RecordHooks&) = delete;
    RecordHooks& operator=(const RecordHooks&) = delete;

    // Saves the main dataset's after-open, before-delete, before-edit and before-insert
    // handlers and takes their place. Once.
    void install();
    // Stamps the posts of a dataset (ListaBeforePost), before its own before-post handler. The
    // form adds its main dataset too. Once per dataset.
    void addBeforePost(DataSet& dataSet);
    void uninstall();

private:
    struct StampedDataSet {
        DataSet* dataSet;
        DataSet::Event beforePost;
    };

    void beforeInsert(DataSet& dataSet);
    void beforeEdit(DataSet& dataSet);
    void beforeDelete(DataSet& dataSet);
    void afterOpen(DataSet& dataSet);
    void beforePost(DataSet& dataSet);

    DataSet& main_;
    std::function<Variant()> serverTime_;
    RecordHookOptions options_;
    bool installed_ = false;
    DataSet::Event chainedAfterOpen_;
    DataSet::Event chainedBeforeDelete_;
    DataSet::Event chainedBeforeEdit_;
    DataSet::Event chainedBeforeInsert_;
    std::vector<StampedDataSet> stamped_;
};

} // namespace cnm
