#pragma once

#include "platform/DataPacket.h"
#include "server/Catalogue.h"
#include "server/Database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace cnm::server {

// One row of a delta as it is about to be written, by column name of `table` (only the table's
// columns, upper case). newValues holds the values to write (non-Empty ones); originalValues
// the values the client read (non-Empty ones; none for an insert).
struct RowChange {
    const TableDef& table;
    UpdateKind kind;
    QHash<QString, Variant> newValues;
    QHash<QString, Variant> originalValues;
};

// Raises Exception to refuse a row; the message becomes that row's reconcile error.
using RowCheck = std::function<void(const RowChange&)>;

// The dataset providers on one database: reads with their field descriptors, deltas resolved
// into INSERT / UPDATE / DELETE, and the guarded change statements of EjecutarSQL. Thread-safe:
// every call works on the calling thread's connection.
class ProviderEngine {
public:
    explicit ProviderEngine(Database& database);

    // Runs the provider's statement, or the client's command text where the provider accepts
    // it, always as a single read in a read-only transaction. Parameters bind by name (case
    // does not matter, extra ones are ignored); maxRows < 0 reads every row.
    DataPacket getRecords(const QString& provider, const QString& commandText,
                          const QList<ProviderParam>& params, int maxRows);

    // Applies a delta in one transaction, each row under a savepoint of its own; only the
    // columns of the provider's table are written. A row that fails, or that `check` refuses,
    // gives a reconcile error. When more than maxErrors rows fail (maxErrors < 0: no limit) the
    // work stops there and nothing is kept. `commandText` is the statement the rows were read
    // with: providers that write to the table of the client's statement (DtsPTemporal) need it.
    QList<ReconcileError> applyUpdates(const QString& provider, const Delta& delta, int maxErrors,
                                       const RowCheck& check = {}, const QString& commandText = {});

    // One guarded UPDATE or DELETE in a transaction; returns the rows it changed. Each "?" takes
    // the next value, each named parameter the value of its first appearance.
    int executeChange(const QString& sql, const QList<Variant>& values);

private:
    Database& database_;
};

} // namespace cnm::server
