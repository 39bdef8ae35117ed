#include "bench/RecordReads.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace cnm::bench {
namespace {

const QString recordsProvider = QStringLiteral("DtsPNmRuvel");

void countRecords(benchmark::State& state, qsizetype read, int recordCount) {
    if (read != recordCount)
        state.SkipWithError("wrong row count");
}

} // namespace

void getAllRecords(benchmark::State& state, AppServer& server, int recordCount) {
    for (auto _ : state) {
        DataPacket packet = server.GetRecords(recordsProvider, {}, {}, -1);
        countRecords(state, packet.rows.size(), recordCount);
        benchmark::DoNotOptimize(packet);
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void readWithQtSql(benchmark::State& state, const QSqlDatabase& db, int recordCount) {
    for (auto _ : state) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM NM_RUVEL"))) {
            state.SkipWithError(query.lastError().text().toStdString().c_str());
            break;
        }
        const int count = query.record().count();
        QList<QList<QVariant>> rows;
        while (query.next()) {
            QList<QVariant> row;
            row.reserve(count);
            for (int i = 0; i < count; ++i)
                row.append(query.value(i));
            rows.append(std::move(row));
        }
        countRecords(state, rows.size(), recordCount);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void openAndScroll(benchmark::State& state, SDCOMConnection& connection, int recordCount) {
    SClientDataSet dataSet;
    prepareRecords(dataSet, connection);
    for (auto _ : state) {
        dataSet.Open();
        Field& employee = dataSet.FieldByName(QStringLiteral("COD_EMPL"));
        Field& salary = dataSet.FieldByName(QStringLiteral("SAL_ANUA"));
        Field& contract = dataSet.FieldByName(QStringLiteral("NRO_CONT"));
        double sum = 0;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            sum += employee.AsFloat() + salary.AsFloat();
            benchmark::DoNotOptimize(contract.Value());
        }
        countRecords(state, dataSet.RecordCount(), recordCount);
        benchmark::DoNotOptimize(sum);
        dataSet.Close();
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void prepareRecords(SClientDataSet& dataSet, SDCOMConnection& connection) {
    dataSet.setName(QStringLiteral("QryNmRuvel"));
    dataSet.setRemoteServer(&connection);
    dataSet.setProviderName(recordsProvider);
}

} // namespace cnm::bench
