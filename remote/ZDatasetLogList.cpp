/*
 * Keeps at most one listed log per watched dataset: adding one again revives its log, and removing
 * it only drops the list's pointer.
 */
#include "remote/ZDatasetLogList.h"

#include <QCoreApplication>

namespace cnm {

TZDatasetLogList::TZDatasetLogList(QObject* AOwner, const QString& AUsua)
    : FOwner(AOwner), FCodUsua(AUsua) {}

int TZDatasetLogList::Add(cnm::DataSet& Dataset) {
    const int existing = IndexOf(Dataset);
    if (existing >= 0) {
        TZDatasetLog* log = FItems[existing];
        log->setUsuario(FCodUsua);
        log->setEnabled(true);
        return existing;
    }
    // The fallback owner is kept in FOwner, so later logs go to the same application object.
    if (!FOwner)
        FOwner = QCoreApplication::instance();
    auto* log = new TZDatasetLog(FOwner ? FOwner : &FUnownedLogs);
    log->setUsuario(FCodUsua);
    log->setEnabled(true);
    log->SetDataSet(&Dataset);
    FItems.append(log);
    return Count() - 1;
}

int TZDatasetLogList::IndexOf(const cnm::DataSet& Dataset) const {
    for (int i = 0; i < Count(); ++i) {
        const TZDatasetLog* log = FItems[i];
        // A log freed by its owner leaves a null entry that still takes up a position, so the
        // other positions do not shift.
        if (log && log->DataSet() == &Dataset)
            return i;
    }
    return -1;
}

int TZDatasetLogList::Remove(const cnm::DataSet& Dataset) {
    const int index = IndexOf(Dataset);
    if (index >= 0)
        FItems.removeAt(index);
    return index;
}

void TZDatasetLogList::SetUsua(const QString& pStCodUsua) {
    for (TZDatasetLog* log : FItems)
        if (log)
            log->setUsuario(pStCodUsua);
}

} // namespace cnm
