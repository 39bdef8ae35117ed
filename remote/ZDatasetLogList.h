#pragma once

#include "remote/ZDatasetLog.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace cnm {

// One change log per watched dataset, all for the same user. The logs belong to the owner
// given here (or, without one, to the application); the list only keeps track of them.
class TZDatasetLogList {
public:
    TZDatasetLogList(QObject* AOwner, const QString& AUsua);

    // Watches the dataset; a dataset already watched only gets its log re-enabled and the
    // user of the list back. Returns the log's position.
    int Add(cnm::DataSet& Dataset);
    // -1 when the dataset has no log here.
    int IndexOf(const cnm::DataSet& Dataset) const;
    bool Contains(const cnm::DataSet& Dataset) const { return IndexOf(Dataset) >= 0; }
    // Forgets the dataset's log, which stays alive and chained; returns its former position.
    int Remove(const cnm::DataSet& Dataset);
    // Sets the user of every log; logs added later still get the user given at creation.
    void SetUsua(const QString& pStCodUsua);

    int Count() const { return static_cast<int>(FItems.size()); }
    // Null when the owner has freed that log.
    TZDatasetLog* operator[](int index) const { return FItems.at(index); }

private:
    QObject* FOwner;
    QString FCodUsua;
    QList<QPointer<TZDatasetLog>> FItems;
    // Owner of last resort, when there is neither an owner nor an application object.
    QObject FUnownedLogs;
};

} // namespace cnm
