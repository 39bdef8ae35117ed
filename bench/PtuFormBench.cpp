// The PTU form on the seeded database, offscreen at 1024 x 768, as the entry export makes it:
// from the start-up (connect, log in, rights, companies, the first company) to the first
// painted form; a company change painted; and a query of all 50,000 records with the grid's
// first page painted, to compare with the dataset's own open of them.

#include "bench/BenchConnection.h"
#include "bench/SeededPtuDatabase.h"
#include "components/TZSDBQbe.h"
#include "components/TZuveraDBgrid.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/FrmNmRuvel.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using cnm::bench::SeededPtuDatabase;

// The data module and the form of one entry, freed in the order the unload frees them.
class PtuModule {
public:
    PtuModule() {
        cnm::bench::registerModuleServer();
        cnm::DtmNmRuvel = new cnm::TDtmNmRuvel();
        cnm::FrmNmRuvel = new cnm::TFrmNmRuvel();
        form().resize(1024, 768);
    }
    ~PtuModule() {
        delete cnm::FrmNmRuvel;
        cnm::FrmNmRuvel = nullptr;
        delete cnm::DtmNmRuvel;
        cnm::DtmNmRuvel = nullptr;
    }

    cnm::TFrmNmRuvel& form() { return *cnm::FrmNmRuvel; }

    void start() {
        form().FormCreate({QStringLiteral("DCOM"),
                           {},
                           SeededPtuDatabase::administrator,
                           SeededPtuDatabase::password,
                           {},
                           {},
                           {},
                           {}});
        form().show();
        paint();
    }
    void paint() {
        form().repaint();
        QCoreApplication::processEvents();
    }
    void selectCompany(int index) {
        form().cmbEmpresa->setCurrentIndex(index);
        form().cmbEmpresaChange();
        paint();
    }
};

void BM_FormStartUp(benchmark::State& state) {
    for (auto _ : state) {
        auto module = std::make_unique<PtuModule>();
        module->start();
        state.PauseTiming();
        module.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormStartUp)->Unit(benchmark::kMillisecond);

void BM_FormCompanyChange(benchmark::State& state) {
    PtuModule module;
    module.start();
    // Companies 1 and 2, after "all companies".
    int index = 1;
    for (auto _ : state) {
        index = index == 1 ? 2 : 1;
        module.selectCompany(index);
    }
}
BENCHMARK(BM_FormCompanyChange)->Unit(benchmark::kMillisecond);

void BM_FormQueryFiftyThousandRows(benchmark::State& state) {
    PtuModule module;
    module.start();
    module.selectCompany(0);
    cnm::SClientDataSet& records = cnm::DtmNmRuvel->QryNmRuvel;
    for (auto _ : state) {
        module.form().DBQbe1->Kquery(QString());
        module.form().DBGFrm->repaint();
        QCoreApplication::processEvents();
        if (records.RecordCount() != SeededPtuDatabase::recordCount)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        records.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SeededPtuDatabase::recordCount);
}
BENCHMARK(BM_FormQueryFiftyThousandRows)->Unit(benchmark::kMillisecond);

} // namespace
