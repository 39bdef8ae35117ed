// The PTU dataset as the module uses it: an SClientDataSet of 50,000 records opened through the
// in-process server (the provider's read, every value converted, the dataset's rows built),
// alone and scrolled from first to last, against a plain Qt SQL read of the same rows
// (GetRecordsBench); and one edited record posted, its apply to the server included.

#include "bench/BenchConnection.h"
#include "bench/RecordReads.h"
#include "bench/SeededPtuDatabase.h"
#include "remote/SClientDataSet.h"

#include <benchmark/benchmark.h>
namespace {

using cnm::bench::SeededPtuDatabase;

void prepare(cnm::SClientDataSet& dataSet) {
    cnm::bench::prepareRecords(dataSet, cnm::bench::connection());
}

void BM_OpenFiftyThousandRows(benchmark::State& state) {
    cnm::SClientDataSet dataSet;
    prepare(dataSet);
    for (auto _ : state) {
        dataSet.Open();
        if (dataSet.RecordCount() != SeededPtuDatabase::recordCount)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        dataSet.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SeededPtuDatabase::recordCount);
}
BENCHMARK(BM_OpenFiftyThousandRows)->Unit(benchmark::kMillisecond);

void BM_OpenAndScrollClientDataSet(benchmark::State& state) {
    cnm::bench::openAndScroll(state, cnm::bench::connection(), SeededPtuDatabase::recordCount);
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
