// Reading the PTU records of a large company: GetRecords through the provider engine against a
// plain Qt SQL read of the same rows, on an SQLite file. The engine converts every value to the
// clients' variants and describes the fields; it should cost at most twice the plain read.

#include "server/Database.h"
#include "server/ProviderEngine.h"
#include "server/Schema.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

using cnm::server::Database;
using cnm::server::DatabaseUrl;
using cnm::server::Engine;

constexpr int recordCount = 50000;
const QString readAll = QStringLiteral("SELECT * FROM NM_RUVEL");

void require(bool ok, const QSqlQuery& query) {
    if (!ok)
        throw std::runtime_error(query.lastError().text().toStdString());
}

// One temporary database with the synthetic records, built on first use and kept for every
// benchmark of the run.
class SeededDatabase {
public:
    static SeededDatabase& instance() {
        static SeededDatabase seeded;
        return seeded;
    }

    Database& database() { return *database_; }

private:
    SeededDatabase() {
        DatabaseUrl url;
        url.engine = Engine::SQLite;
        url.sqliteFile = folder_.filePath(QStringLiteral("bench.db"));
        database_ = std::make_unique<Database>(url);
        cnm::server::ensureSchema(*database_);
        QSqlDatabase db = database_->connection();
        db.transaction();
        QSqlQuery insert(db);
        require(insert.prepare(QStringLiteral(
                    "INSERT INTO NM_RUVEL (ACT_USUA, ACT_ESTA, ACT_HORA, COD_EMPR, ANO_PROC, "
                    "COD_EMPL, NRO_CONT, SAL_ANUA, DIA_LABO, DIA_NOLA, FAC_DIAS, PTU_DIAS, "
                    "FAC_SALA, PTU_SALA, FEC_PAGO, CAS_CONT, ADJ_GUID, TIP_LIQU, SEC_LIQU, "
                    "EST_LIQU) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?)")),
                insert);
        for (int i = 0; i < recordCount; ++i) {
            const QList<QVariant> values{
                QStringLiteral("NOMINA"),
                QStringLiteral("A"),
                QStringLiteral("2024-03-%1 10:%2:12.345")
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0')),
                1 + i % 2,
                2023,
                100000.0 + i,
                QStringLiteral("C-%1").arg(i),
                12000.5 + i,
                300 - i % 30,
                i % 30,
                0.00123456 * (i % 100),
                1500.25 + i % 1000,
                0.00098765 * (i % 100),
                2100.75 + i % 1000,
                QStringLiteral("2024-04-30 00:00:00.000"),
                i,
                QStringLiteral("0b5f6f4e-7d2a-4c1e-9a3b-%1").arg(i, 12, 10, QLatin1Char('0')),
                QStringLiteral("N"),
                1,
                QStringLiteral("S")};
            for (const QVariant& value : values)
                insert.addBindValue(value);
            require(insert.exec(), insert);
        }
        db.commit();
    }

    QTemporaryDir folder_;
    std::unique_ptr<Database> database_;
};

void BM_GetRecordsThroughProviderEngine(benchmark::State& state) {
    Database& database = SeededDatabase::instance().database();
    cnm::server::ProviderEngine engine(database);
    for (auto _ : state) {
        cnm::DataPacket packet = engine.getRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, -1);
        if (packet.rows.size() != recordCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(packet);
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}
BENCHMARK(BM_GetRecordsThroughProviderEngine)->Unit(benchmark::kMillisecond);

void BM_GetRecordsPlainQuery(benchmark::State& state) {
    Database& database = SeededDatabase::instance().database();
    for (auto _ : state) {
        QSqlQuery query(database.connection());
        query.setForwardOnly(true);
        require(query.exec(readAll), query);
        const int count = query.record().count();
        QList<QList<QVariant>> rows;
        while (query.next()) {
            QList<QVariant> row;
            row.reserve(count);
            for (int i = 0; i < count; ++i)
                row.append(query.value(i));
            rows.append(std::move(row));
        }
        if (rows.size() != recordCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}
BENCHMARK(BM_GetRecordsPlainQuery)->Unit(benchmark::kMillisecond);

} // namespace
