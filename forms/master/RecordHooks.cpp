/*
 * Swaps its own handlers into dataset events and keeps the displaced ones to call after its own
 * checks. Rights and the delete question are settled first, and an abort there means the chained
 * handler does not run. The main dataset's four events are taken by one call and before-post
 * dataset by dataset, while uninstalling puts them all back.
 */
#include "forms/master/RecordHooks.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"

#include <algorithm>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

// An event nobody handled was saved as an empty function, and calling that would throw.
void callChained(const DataSet::Event& chained, DataSet& dataSet) {
    if (chained)
        chained(dataSet);
}

} // namespace

RecordHooks::RecordHooks(DataSet& main, std::function<Variant()> serverTime,
                         RecordHookOptions options)
    : main_(main), serverTime_(std::move(serverTime)), options_(std::move(options)) {
    if (!options_.confirm)
        options_.confirm = [](const QString& question) { return dialogs().Confirm(question); };
}

RecordHooks::~RecordHooks() {
    uninstall();
}

void RecordHooks::install() {
    // A second pass would save the hooks' own handlers as the chained ones, and each event would
    // then call itself without end.
    if (installed_)
        return;
    chainedAfterOpen_ = std::exchange(main_.AfterOpen, [this](DataSet& d) { afterOpen(d); });
    chainedBeforeDelete_ =
        std::exchange(main_.BeforeDelete, [this](DataSet& d) { beforeDelete(d); });
    chainedBeforeEdit_ = std::exchange(main_.BeforeEdit, [this](DataSet& d) { beforeEdit(d); });
    chainedBeforeInsert_ =
        std::exchange(main_.BeforeInsert, [this](DataSet& d) { beforeInsert(d); });
    installed_ = true;
}

void RecordHooks::addBeforePost(DataSet& dataSet) {
    // Matches by address. Taking the same dataset twice would chain beforePost to itself.
    const auto same = [&dataSet](const StampedDataSet& entry) { return entry.dataSet == &dataSet; };
    if (std::ranges::any_of(stamped_, same))
        return;
    stamped_.push_back(
        {&dataSet, std::exchange(dataSet.BeforePost, [this](DataSet& d) { beforePost(d); })});
}

void RecordHooks::uninstall() {
    // Can be called again without effect: the flag and the emptied list leave nothing to restore.
    // Saved handlers go back over whatever the events hold by then, so a handler attached after
    // the hooks is lost.
    if (installed_) {
        main_.AfterOpen = std::move(chainedAfterOpen_);
        main_.BeforeDelete = std::move(chainedBeforeDelete_);
        main_.BeforeEdit = std::move(chainedBeforeEdit_);
        main_.BeforeInsert = std::move(chainedBeforeInsert_);
        installed_ = false;
    }
    for (StampedDataSet& entry : stamped_)
        entry.dataSet->BeforePost = std::move(entry.beforePost);
    stamped_.clear();
}

void RecordHooks::beforeInsert(DataSet& dataSet) {
    if (!options_.granted.testFlag(UserRight::Insert))
        Abort();
    callChained(chainedBeforeInsert_, dataSet);
}

void RecordHooks::beforeEdit(DataSet& dataSet) {
    if (!options_.granted.testFlag(UserRight::Edit))
        Abort();
    callChained(chainedBeforeEdit_, dataSet);
}

void RecordHooks::beforeDelete(DataSet& dataSet) {
    // The right is tested first, so a user who may not delete is never asked. Answering No aborts
    // just as a missing right does.
    if (!options_.granted.testFlag(UserRight::Delete) ||
        !options_.confirm(u"Eliminar Registro ?"_s))
        Abort();
    callChained(chainedBeforeDelete_, dataSet);
}

void RecordHooks::afterOpen(DataSet& dataSet) {
    // The form's step comes first, so the chained handler sees the dataset as that step left it.
    if (options_.afterOpen)
        options_.afterOpen(dataSet);
    callChained(chainedAfterOpen_, dataSet);
}

void RecordHooks::beforePost(DataSet& dataSet) {
    // The entry is found because a dataset gets this handler only together with its entry in the
    // list.
    const auto entry = std::ranges::find(stamped_, &dataSet, &StampedDataSet::dataSet);
    // A dataset without the field posts unstamped and the server's time is not asked for. The
    // stamp is set before the chained handler, which can still see or change it.
    if (Field* stamp = dataSet.FindField(u"ACT_HORA"_s))
        stamp->setValue(serverTime_());
    callChained(entry->beforePost, dataSet);
}

} // namespace cnm
