#pragma once

#include "platform/DataPacket.h"
#include "server/Catalogue.h"
#include "server/Database.h"
#include "server/access/ClientContext.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace cnm::server {

// The dataset providers on one database: reads with their field definitions, deltas resolved
// into INSERT / UPDATE / DELETE, and the change statements of EjecutarSQL. Every call runs for
// one client on the calling thread's client connection, where the engine keeps it to the
// client's tables, columns, companies and writes; before that, the token guard and the rights
// of every table give a clear message for what the engine would refuse (both can be turned
// off, to prove the engine's own enforcement).
// Whether the token guard and the rights checks run in front of the engine's own enforcement;
// EngineOnly only proves that the engine alone refuses what they refuse.
enum class ClientChecks : quint8 { BeforeEngine, EngineOnly };

class ProviderEngine {
public:
    explicit ProviderEngine(Database& database, ClientChecks checks = ClientChecks::BeforeEngine);

    // Runs the provider's statement, or the client's command text where the provider accepts
    // it, always as a single read in a read-only transaction. Parameters bind by name (case
    // does not matter, extra ones are ignored); maxRows < 0 reads every row. A reply of more
    // rows or bytes than the limits allow is refused whole.
    DataPacket getRecords(const ClientContext& client, const QString& provider,
                          const QString& commandText, const QList<ProviderParam>& params,
                          int maxRows);

    // Applies a delta in one transaction, each row under a savepoint of its own; only the
    // columns of the provider's table are written. A row that fails, or that the client's
    // rights refuse, gives a reconcile error. When more than maxErrors rows fail (maxErrors
    // < 0: no limit) the work stops there and nothing is kept. A delta that names a field
    // twice or a field that is not a column of the table is refused whole. `commandText` is
    // the statement the rows were read with: providers that write to the table of the
    // client's statement (DtsPTemporal) need it.
    QList<ReconcileError> applyUpdates(const ClientContext& client, const QString& provider,
                                       const Delta& delta, int maxErrors,
                                       const QString& commandText = {});

    // One UPDATE or DELETE in a transaction; returns the rows it changed. Each "?" takes the
    // next value, each named parameter the value of its first appearance.
    int executeChange(const ClientContext& client, const QString& sql,
                      const QList<Variant>& values);

private:
    Database& database_;
    bool checkBeforeEngine_;
};

} // namespace cnm::server
