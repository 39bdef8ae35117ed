#pragma once

#include "platform/DataPacket.h"

#include <QList>
#include <QObject>
#include <QString>

namespace cnm {

// Where a client dataset reads its rows and sends its changes, by provider name: the dataset
// core needs nothing else of a connection. A source opens itself on demand.
class RecordSource : public QObject {
public:
    using QObject::QObject;

    // An empty command text runs the provider's own statement; maxRows < 0 reads every row.
    virtual DataPacket GetRecords(const QString& provider, const QString& commandText,
                                  const QList<ProviderParam>& params, int maxRows) = 0;
    // Applies the delta in one transaction; returns one error per failed row. When more than
    // maxErrors rows fail (maxErrors < 0: no limit) nothing is kept.
    virtual QList<ReconcileError> ApplyUpdates(const QString& provider, const QString& commandText,
                                               const Delta& delta, int maxErrors) = 0;
};

} // namespace cnm
