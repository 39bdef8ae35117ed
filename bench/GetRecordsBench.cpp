// Reading the PTU records of a large company: GetRecords through the provider engine against a
// plain Qt SQL read of the same rows, on an SQLite file. The engine converts every value to the
// clients' variants and describes the fields; it should cost at most twice the plain read.

#include "bench/RecordReads.h"
#include "bench/SeededPtuDatabase.h"
#include "server/ProviderEngine.h"

#include <QList>
#include <benchmark/benchmark.h>

namespace {

using cnm::bench::SeededPtuDatabase;
using cnm::server::Database;

constexpr int recordCount = SeededPtuDatabase::recordCount;
const cnm::server::ClientContext administrator{
    QStringLiteral("ADMIN"), cnm::server::UserRights(u'C', QStringLiteral("SSSSSSSSS")), {1, 2}};

void BM_GetRecordsThroughProviderEngine(benchmark::State& state) {
    Database& database = SeededPtuDatabase::instance().database();
    cnm::server::ProviderEngine engine(database);
    for (auto _ : state) {
        // The last argument, -1, asks for all the rows, as the count check below confirms; the
        // edit benchmark passes 1000 there instead.
        cnm::DataPacket packet =
            engine.getRecords(administrator, QStringLiteral("DtsPNmRuvel"), {}, {}, -1);
        if (packet.rows.size() != recordCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(packet);
    }
    // An item is one record, so this rate compares directly with that of the plain query.
    state.SetItemsProcessed(state.iterations() * recordCount);
}
BENCHMARK(BM_GetRecordsThroughProviderEngine)->Unit(benchmark::kMillisecond);

// The clerk's everyday write: one edited record, confined to the user's companies and rights.
void BM_ApplyOneEditedRecord(benchmark::State& state) {
    Database& database = SeededPtuDatabase::instance().database();
    cnm::server::ProviderEngine engine(database);
    cnm::DataPacket packet =
        engine.getRecords(administrator, QStringLiteral("DtsPNmRuvel"), {}, {}, 1000);
    // Looks up the position of the salary once, before the timing starts. The packet must hold a
    // field of this name, because the name is what ends the scan.
    qsizetype salary = 0;
    while (packet.fields[salary].Name != QStringLiteral("SAL_ANUA"))
        ++salary;
    qsizetype next = 0;
    for (auto _ : state) {
        // A reference, so that the new salary written back below stays in the packet. When the
        // index wraps round to this row, the edit then starts from the value last sent: a salary
        // of 100 goes out as 101, and the next time 101 goes out as 102.
        QList<cnm::Variant>& record = packet.rows[next++ % packet.rows.size()];
        cnm::DeltaRow edit{cnm::UpdateKind::Modify, record, {}};
        // The new values need one place per field, as they are addressed by the same position as
        // the record; only the salary gets a value here, the others stay default variants.
        edit.newValues.resize(record.size());
        edit.newValues[salary] = cnm::Variant(record[salary].toDouble() + 1);
        record[salary] = edit.newValues[salary];
        const auto errors = engine.applyUpdates(administrator, QStringLiteral("DtsPNmRuvel"),
                                                cnm::Delta{packet.fields, {edit}}, 0);
        if (!errors.isEmpty())
            state.SkipWithError(errors[0].message.toStdString().c_str());
    }
}
BENCHMARK(BM_ApplyOneEditedRecord)->Unit(benchmark::kMicrosecond);

void BM_GetRecordsPlainQuery(benchmark::State& state) {
    cnm::bench::readWithQtSql(state, SeededPtuDatabase::instance().database().connection(),
                              recordCount);
}
BENCHMARK(BM_GetRecordsPlainQuery)->Unit(benchmark::kMillisecond);

} // namespace
