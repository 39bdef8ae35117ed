// The PTU dataset as the module uses it: an SClientDataSet of 50,000 records opened through the
// in-process server and scrolled from first to last, against a plain Qt SQL read of the same
// rows (GetRecordsBench); and one edited record posted, its apply to the server included.

#include "bench/SeededPtuDatabase.h"
#include "remote/ClassRegistry.h"
#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"
#include "server/ServerCore.h"
#include "server/ServerSession.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

using cnm::bench::SeededPtuDatabase;

const QString benchClass = QStringLiteral("{0BE7C0DE-0000-4000-8000-00000000BE7C}");

// A logged-in connection to an in-process server on the seeded database.
class BenchConnection {
public:
    static BenchConnection& instance() {
        static BenchConnection connection;
        return connection;
    }
    cnm::SDCOMConnection& connection() { return connection_; }

private:
    BenchConnection() {
        SeededPtuDatabase& seeded = SeededPtuDatabase::instance();
        cnm::server::ServerSettings settings;
        settings.database = seeded.url();
        settings.fileFolder = seeded.folder();
        auto core = std::make_shared<cnm::server::ServerCore>(settings);
        cnm::ClassRegistry::instance().registerClass(
            cnm::Guid::fromString(benchClass), QStringLiteral("Bench.Server"),
            [core] { return std::make_unique<cnm::server::ServerSession>(core); });
        connection_.setServerGUID(benchClass);
        connection_.setConnected(true);
        cnm::Variant login = cnm::VarArrayOf({QString(), SeededPtuDatabase::administrator,
                                              SeededPtuDatabase::password, QStringLiteral("C"), 1,
                                              QStringLiteral("ZNmRuvel"),
                                              QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
        cnm::Variant reply;
        QString error;
        if (connection_.appServer().ProgramLogin(login, reply, error) != 2)
            throw std::runtime_error(error.toStdString());
    }

    cnm::SDCOMConnection connection_;
};

void prepare(cnm::SClientDataSet& dataSet) {
    dataSet.setName(QStringLiteral("QryNmRuvel"));
    dataSet.setRemoteServer(&BenchConnection::instance().connection());
    dataSet.setProviderName(QStringLiteral("DtsPNmRuvel"));
}

void BM_OpenAndScrollClientDataSet(benchmark::State& state) {
    cnm::SClientDataSet dataSet;
    prepare(dataSet);
    for (auto _ : state) {
        dataSet.Open();
        cnm::Field& employee = dataSet.FieldByName(QStringLiteral("COD_EMPL"));
        cnm::Field& salary = dataSet.FieldByName(QStringLiteral("SAL_ANUA"));
        cnm::Field& contract = dataSet.FieldByName(QStringLiteral("NRO_CONT"));
        double sum = 0;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            sum += employee.AsFloat() + salary.AsFloat();
            benchmark::DoNotOptimize(contract.Value());
        }
        if (dataSet.RecordCount() != SeededPtuDatabase::recordCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        dataSet.Close();
    }
    state.SetItemsProcessed(state.iterations() * SeededPtuDatabase::recordCount);
}
BENCHMARK(BM_OpenAndScrollClientDataSet)->Unit(benchmark::kMillisecond);

void BM_PostOneEditedRecord(benchmark::State& state) {
    cnm::SClientDataSet dataSet;
    prepare(dataSet);
    dataSet.Open();
    dataSet.setRecNo(SeededPtuDatabase::recordCount / 2);
    cnm::Field& days = dataSet.FieldByName(QStringLiteral("DIA_LABO"));
    int value = 0;
    for (auto _ : state) {
        dataSet.Edit();
        days.setAsInteger(100 + (++value % 200));
        dataSet.Post();
        if (dataSet.ChangeCount() != 0)
            state.SkipWithError("the edit was not applied");
    }
}
BENCHMARK(BM_PostOneEditedRecord)->Unit(benchmark::kMillisecond);

} // namespace
