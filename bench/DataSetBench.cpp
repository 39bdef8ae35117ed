// Cost of the dataset core on a large result of 50,000 rows of 20 fields: scrolling them First
// to Last reading three fields per row, appending rows one by one, filtering them, and looking a
// field up by name. The open of such a result through the server is in ClientDataSetBench.

#include "platform/DataSet.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int rowCount = 50000;
// Four kinds of five fields make the 20 of a row: F0 to F4 are integers, F5 to F9 floats, F10 to
// F14 strings and F15 to F19 dates.
constexpr int fieldsPerKind = 5;

// Opens over a packet built once, as a provider-backed dataset would, for the benchmarks that
// work on an open dataset.
class PacketDataSet : public cnm::DataSet {
public:
    // Both members must be filled before Open, and the values of each row must stand in the order
    // of these definitions.
    cnm::FieldDefs packetDefs;
    QList<QList<cnm::Variant>> packetRows;

protected:
    void InternalOpen() override { loadRows(packetDefs, packetRows); }
};

// The four value loops below follow the order of kinds; changing one without the other would put
// values under fields of another type.
void fillPacket(PacketDataSet& dataSet) {
    const cnm::FieldType kinds[] = {cnm::FieldType::Integer, cnm::FieldType::Float,
                                    cnm::FieldType::String, cnm::FieldType::DateTime};
    for (cnm::FieldType kind : kinds) {
        for (int i = 0; i < fieldsPerKind; ++i) {
            // Count() is read before the field is added, so the names run from F0 to F19 by
            // position.
            QString name = QStringLiteral("F%1").arg(dataSet.packetDefs.Count());
            // A size of 20 holds the longest text made below, "Empleado 49999-4", of 16
            // characters.
            dataSet.packetDefs.Add(name, kind, kind == cnm::FieldType::String ? 20 : 0);
        }
    }
    const cnm::DateTime start = cnm::DateTime::fromDate(QDate(2024, 1, 1));
    dataSet.packetRows.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        QList<cnm::Variant> values;
        values.reserve(fieldsPerKind * 4);
        for (int i = 0; i < fieldsPerKind; ++i) {
            // F0 is therefore ten times the row number, which the filter benchmark relies on.
            values.append(cnm::Variant(row * 10 + i));
        }
        for (int i = 0; i < fieldsPerKind; ++i) {
            values.append(cnm::Variant(row * 1.25 + i));
        }
        for (int i = 0; i < fieldsPerKind; ++i) {
            values.append(cnm::Variant(QStringLiteral("Empleado %1-%2").arg(row).arg(i)));
        }
        for (int i = 0; i < fieldsPerKind; ++i) {
            // Dates repeat every 365 rows. The largest offset is 364 + 4 = 368 days, which reaches
            // 3 January 2025.
            values.append(cnm::Variant(start.addDays(row % 365 + i)));
        }
        dataSet.packetRows.append(values);
    }
}

// Built and opened on the first call, then shared by the benchmarks that call it. They call it
// ahead of their timed loops, so the filling is not measured, and each must leave it open and
// unfiltered for the next.
PacketDataSet& sharedDataSet() {
    static PacketDataSet dataSet;
    [[maybe_unused]] static const bool opened = [] {
        fillPacket(dataSet);
        dataSet.Open();
        return true;
    }();
    return dataSet;
}

void BM_ScrollFirstToLastReadingThreeFields(benchmark::State& state) {
    PacketDataSet& dataSet = sharedDataSet();
    // The first integer, float and string field. They are looked up once, so the loop measures
    // scrolling and reading without the search by name.
    cnm::Field& code = dataSet.FieldByName(QStringLiteral("F0"));
    cnm::Field& amount = dataSet.FieldByName(QStringLiteral("F5"));
    cnm::Field& name = dataSet.FieldByName(QStringLiteral("F10"));
    for (auto _ : state) {
        qint64 sum = 0;
        double total = 0;
        qsizetype characters = 0;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            sum += code.AsInteger();
            total += amount.AsFloat();
            characters += name.AsString().size();
        }
        // The sums are handed to the library so that the compiler cannot drop the reads as unused.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_ScrollFirstToLastReadingThreeFields)->Unit(benchmark::kMillisecond);

void BM_AppendAndPostRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new dataset for each pass keeps the rows of one from piling up in the next; its
        // creation is timed along with the appends.
        cnm::DataSet dataSet;
        dataSet.FieldDefs().Add(QStringLiteral("CODIGO"), cnm::FieldType::Integer);
        dataSet.FieldDefs().Add(QStringLiteral("NOMBRE"), cnm::FieldType::String, 30);
        dataSet.FieldDefs().Add(QStringLiteral("SALARIO"), cnm::FieldType::Float);
        dataSet.CreateDataSet();
        cnm::Field& code = dataSet.FieldByName(QStringLiteral("CODIGO"));
        cnm::Field& name = dataSet.FieldByName(QStringLiteral("NOMBRE"));
        cnm::Field& salary = dataSet.FieldByName(QStringLiteral("SALARIO"));
        for (int row = 0; row < rows; ++row) {
            dataSet.Append();
            code.setAsInteger(row);
            name.setAsString(QStringLiteral("Empleado"));
            salary.setAsFloat(row * 1.5);
            dataSet.Post();
        }
        benchmark::DoNotOptimize(dataSet.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_AppendAndPostRows)->Arg(rowCount)->Unit(benchmark::kMillisecond);

void BM_FilterFiftyThousandRows(benchmark::State& state) {
    PacketDataSet& dataSet = sharedDataSet();
    // From row 25,001 on, the names "Empleado 4…": rows 40,000 to 49,999.
    dataSet.setFilter(QStringLiteral("F0 > 250000 AND F10 = 'Empleado 4*'"));
    // Row 25,000 has F0 equal to 250000 and fails the strict comparison. The name pattern alone
    // would also take rows 4, 40 to 49, 400 to 499 and 4,000 to 4,999, which the condition on F0
    // drops.
    constexpr int matchingRows = 10000;
    for (auto _ : state) {
        dataSet.setFiltered(true);
        // Counting inside the timed part also checks that the filter took effect.
        if (dataSet.RecordCount() != matchingRows)
            state.SkipWithError("the filter kept the wrong rows");
        state.PauseTiming();
        // Switched off untimed, so that the next pass starts again from all the rows.
        dataSet.setFiltered(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_FilterFiftyThousandRows)->Unit(benchmark::kMillisecond);

void BM_FieldByName(benchmark::State& state) {
    PacketDataSet& dataSet = sharedDataSet();
    const QString exact = QStringLiteral("F17");
    const QString otherCase = QStringLiteral("f17");
    for (auto _ : state) {
        benchmark::DoNotOptimize(&dataSet.FieldByName(exact));
        benchmark::DoNotOptimize(&dataSet.FieldByName(otherCase));
    }
    // Each pass makes two lookups, one in the field's own case and one in the other, so the rate
    // is an average over both.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FieldByName);

} // namespace
