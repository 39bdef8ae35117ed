// The suite's grid over the 50,000 PTU records with their display fields, at 1280 x 800
// offscreen: building it and painting its first page, the cells of a page as the view asks for
// them, and jumping to the last record.

#include "bench/BenchConnection.h"
#include "components/TZuveraDBgrid.h"
#include "forms/master/SessionCompany.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/FrmNmRuvel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The 17 columns of the grid, in the order in which they are shown.
const QStringList ptuColumns{"ANO_PROC", "COD_EMPL", "DtfNomEmpleado", "DtfApeEmpleado", "NRO_CONT",
                             "SAL_ANUA", "DIA_LABO", "DIA_NOLA",       "FAC_DIAS",       "PTU_DIAS",
                             "FAC_SALA", "PTU_SALA", "DtfTotalPtu",    "FEC_PAGO",       "TIP_LIQU",
                             "SEC_LIQU", "EST_LIQU"};

// Every PTU record of the seeded database, opened once for the whole run.
struct PtuRecords {
    // The order matters: the company and the login come first, because opening the query needs a
    // connection that is logged in, and the data source is attached once the records are there.
    PtuRecords() {
        cnm::setSessionCompany(1);
        data.bind(form.dataModuleContext());
        cnm::bench::logIn(form.DCOMCnction);
        data.QryNmRuvel.setCommandText(QStringLiteral("SELECT * FROM NM_RUVEL"));
        data.QryNmRuvel.Open();
        source.setDataSet(&data.QryNmRuvel);
    }

    // Freed with the application, before the exit handlers: its widgets cannot outlive it.
    static PtuRecords& instance() {
        static std::unique_ptr<PtuRecords> records;
        if (!records) {
            records = std::make_unique<PtuRecords>();
            qAddPostRoutine([] { records.reset(); });
        }
        return *records;
    }

    // Forgets the calculated values, so that the next paint computes its display fields again.
    void forgetCalculations() { data.QryNmRuvel.invalidateCalculatedFields(); }

    // Members are destroyed in reverse order: the source goes before the dataset it points to, and
    // the data module before the form whose context it was bound to.
    cnm::TFrmNmRuvel form;
    cnm::TDtmNmRuvel data;
    cnm::DataSource source;
};

// Guards against timing a grid over the wrong data. On false the run is already marked as failed,
// and the caller must return without entering its loop.
bool checkRecords(benchmark::State& state, PtuRecords& records) {
    if (records.data.QryNmRuvel.visibleRowCount() != 50000) {
        state.SkipWithError("the seeded database does not hold 50,000 PTU records");
        return false;
    }
    return true;
}

void showGrid(cnm::TZuveraDBgrid& grid, PtuRecords& records) {
    grid.tableModel().setColumnFields(ptuColumns);
    grid.setDataSource(&records.source);
    grid.resize(1280, 800);
    grid.show();
}

// Rows needed to fill the viewport; the extra one stands for a row cut off at the bottom edge. A
// viewport 770 pixels high with rows of 20 gives 38 + 1 = 39.
int pageRows(const cnm::TZuveraDBgrid& grid) {
    return grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 1;
}

void BM_GridBuildAndPaintFirstPage(benchmark::State& state) {
    PtuRecords& records = PtuRecords::instance();
    if (!checkRecords(state, records))
        return;
    records.data.QryNmRuvel.First();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, iterations after the first would paint display values that are already
        // computed. It is not part of the timing.
        records.forgetCalculations();
        state.ResumeTiming();
        // The grid is local to the iteration, so its destruction is timed along with its building
        // and painting.
        cnm::TZuveraDBgrid grid;
        showGrid(grid, records);
        // Rendering into a pixmap forces the paint at once, without waiting for the event loop.
        benchmark::DoNotOptimize(grid.grab());
    }
}
BENCHMARK(BM_GridBuildAndPaintFirstPage)->Unit(benchmark::kMillisecond);

// The first page right after the records were read, when its display values come from the
// server.
void BM_GridFirstPageAfterOpen(benchmark::State& state) {
    PtuRecords& records = PtuRecords::instance();
    if (!checkRecords(state, records))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // Reading the records again is left out of the timing; only the grid's work on the freshly
        // opened dataset counts.
        records.data.QryNmRuvel.Close();
        records.data.QryNmRuvel.Open();
        state.ResumeTiming();
        cnm::TZuveraDBgrid grid;
        showGrid(grid, records);
        benchmark::DoNotOptimize(grid.grab());
    }
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// each iteration also reopens 50,000 records untimed.
BENCHMARK(BM_GridFirstPageAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GridPageOfData(benchmark::State& state) {
    PtuRecords& records = PtuRecords::instance();
    if (!checkRecords(state, records))
        return;
    cnm::TZuveraDBgrid grid;
    showGrid(grid, records);
    // One paint before the loop, so that work done only for the first display does not fall into
    // the timing.
    grid.grab();
    const QAbstractItemModel& model = *grid.model();
    const int rows = pageRows(grid);
    for (auto _ : state)
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
    // Cells read per iteration, to relate the time to: 39 rows of 17 columns make 663.
    state.counters["cells"] = rows * model.columnCount();
}
BENCHMARK(BM_GridPageOfData)->Unit(benchmark::kMicrosecond);

void BM_GridJumpToLastRecord(benchmark::State& state) {
    PtuRecords& records = PtuRecords::instance();
    if (!checkRecords(state, records))
        return;
    cnm::TZuveraDBgrid grid;
    showGrid(grid, records);
    grid.setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        // Goes back to the first record and paints it before the values are forgotten. The other
        // way round, this untimed paint would compute the first page again, and the last page must
        // be the one left to compute in the timed part.
        records.data.QryNmRuvel.First();
        grid.grab();
        records.forgetCalculations();
        state.ResumeTiming();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        // Delivered synchronously, so the jump is complete when the grid is painted on the next
        // line.
        QApplication::sendEvent(&grid, &end);
        benchmark::DoNotOptimize(grid.grab());
    }
    // Checks the dataset's own record number, so a grid that merely scrolled to the end without
    // moving the current record counts as a failure.
    if (records.data.QryNmRuvel.RecNo() != 50000)
        state.SkipWithError("the grid did not reach the last record");
}
BENCHMARK(BM_GridJumpToLastRecord)->Unit(benchmark::kMillisecond);

} // namespace
