#pragma once

#include "forms/master/DataModuleContext.h"
#include "ptu/DtmNmRuvel.h"
#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"
#include "tests/support/EmbeddedSession.h"

namespace cnm::test {

// A connection that counts the reads it sends to the server.
class CountingConnection : public SDCOMConnection {
public:
    DataPacket GetRecords(const QString& provider, const QString& commandText,
                          const QList<ProviderParam>& params, int maxRows) override;
    int reads() const { return reads_; }

private:
    int reads_ = 0;
};

// The PTU data module bound as the master form binds it, with no form: a connection logged in
// as the session's user, the scratch dataset on it, the user code and the engine.
struct BoundDataModule {
    explicit BoundDataModule(const EmbeddedSession& session,
                             const QString& user = QStringLiteral("ADMIN"),
                             const QString& engine = QStringLiteral("SQLITE"));

    CountingConnection connection;
    SClientDataSet scratch;
    DataModuleContext context{connection, scratch, {}, {}};
    TDtmNmRuvel data;
};

} // namespace cnm::test
