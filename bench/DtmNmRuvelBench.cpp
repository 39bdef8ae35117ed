// Opening the PTU records of a company with 50,000 of them and showing the first 100 with every
// display field filled, against the same open and rows without the display fields.

#include "bench/BenchConnection.h"
#include "forms/master/SessionCompany.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/FrmNmRuvel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int shownRows = 100;
const QString companyRecords = QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1");

void showFirstRows(cnm::DataSet& dataSet) {
    for (int row = 0; row < shownRows && row < dataSet.visibleRowCount(); ++row)
        for (int field = 0; field < dataSet.FieldCount(); ++field)
            benchmark::DoNotOptimize(dataSet.rowValue(row, field));
}

// The names, city and position the form shows beside a record, looked up for the last row shown.
bool displayFieldsFilled(cnm::DataSet& dataSet) {
    for (const char* name : {"DtfNomEmpleado", "DtfNmbMpiResi", "DtfNmbCargo"}) {
        const int field = dataSet.FieldByName(QString::fromLatin1(name)).Index();
        if (dataSet.rowValue(shownRows - 1, field).toString().isEmpty())
            return false;
    }
    return true;
}

void BM_OpenAndShowWithDisplayFields(benchmark::State& state) {
    cnm::setSessionCompany(1);
    cnm::TFrmNmRuvel form;
    cnm::TDtmNmRuvel data;
    data.bind(form.dataModuleContext());
    cnm::bench::logIn(form.DCOMCnction);
    data.QryNmRuvel.setCommandText(companyRecords);
    for (auto _ : state) {
        data.QryNmRuvel.Open();
        showFirstRows(data.QryNmRuvel);
        if (!displayFieldsFilled(data.QryNmRuvel))
            state.SkipWithError("the display fields stayed empty");
        data.QryNmRuvel.Close();
    }
}
BENCHMARK(BM_OpenAndShowWithDisplayFields)->Unit(benchmark::kMillisecond);

void BM_OpenAndShowWithoutDisplayFields(benchmark::State& state) {
    cnm::SClientDataSet records;
    records.setRemoteServer(&cnm::bench::connection());
    records.setProviderName(QStringLiteral("DtsPNmRuvel"));
    records.setCommandText(companyRecords);
    for (auto _ : state) {
        records.Open();
        showFirstRows(records);
        records.Close();
    }
}
BENCHMARK(BM_OpenAndShowWithoutDisplayFields)->Unit(benchmark::kMillisecond);

} // namespace
