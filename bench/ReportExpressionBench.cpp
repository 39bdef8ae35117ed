// Throughput of the memo texts a listing expands for every row: field references, arithmetic,
// FormatFloat and text joins over a 50,000-row in-memory table, parsed once.
#include "platform/ClientDataSet.h"
#include "reports/ReportData.h"
#include "reports/ReportExpression.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int rowCount = 50'000;

// The listing's row band: an employee line, a date and amounts with their display format.
const std::vector<std::pair<QString, QString>>& listingMemos() {
    static const std::vector<std::pair<QString, QString>> memos = {
        {QStringLiteral("Empleado: [FloatToStr(<QryNmRuvel.\"COD_EMPL\">)] - "
                        "[Trim(QryNmRuvel.\"DtfNomEmpleado\") + ' ' + "
                        "Trim(QryNmRuvel.\"DtfApeEmpleado\")]"),
         QString()},
        {QStringLiteral("Fecha Pago: [DateToStr(QryNmRuvel.\"FEC_PAGO\")]"), QString()},
        {QStringLiteral("[QryNmRuvel.\"SAL_ANUA\"]"), QStringLiteral("#,##0.00")},
        {QStringLiteral("[QryNmRuvel.\"PTU_DIAS\"]"), QStringLiteral("#,##0.00")},
        {QStringLiteral("[QryNmRuvel.\"PTU_SALA\"]"), QStringLiteral("#,##0.00")},
        {QStringLiteral("[QryNmRuvel.\"PTU_DIAS\" + QryNmRuvel.\"PTU_SALA\"]"),
         QStringLiteral("#,##0.00")},
    };
    return memos;
}

void fillRuvel(cnm::ClientDataSet& ruvel) {
    using cnm::FieldType;
    ruvel.FieldDefs().Add(QStringLiteral("COD_EMPL"), FieldType::Float);
    ruvel.FieldDefs().Add(QStringLiteral("DtfNomEmpleado"), FieldType::String, 40);
    ruvel.FieldDefs().Add(QStringLiteral("DtfApeEmpleado"), FieldType::String, 40);
    ruvel.FieldDefs().Add(QStringLiteral("FEC_PAGO"), FieldType::DateTime);
    ruvel.FieldDefs().Add(QStringLiteral("SAL_ANUA"), FieldType::Float);
    ruvel.FieldDefs().Add(QStringLiteral("PTU_DIAS"), FieldType::Float);
    ruvel.FieldDefs().Add(QStringLiteral("PTU_SALA"), FieldType::Float);
    ruvel.CreateDataSet();
    for (int row = 0; row < rowCount; ++row) {
        ruvel.Append();
        ruvel.FieldByName(QStringLiteral("COD_EMPL")).setAsFloat(1000 + row);
        ruvel.FieldByName(QStringLiteral("DtfNomEmpleado")).setAsString(QStringLiteral("ANA "));
        ruvel.FieldByName(QStringLiteral("DtfApeEmpleado")).setAsString(QStringLiteral("PÉREZ"));
        ruvel.FieldByName(QStringLiteral("FEC_PAGO"))
            .setAsDateTime(cnm::DateTime::fromDate({2024, 4, 30}));
        ruvel.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(24000.5 + row);
        ruvel.FieldByName(QStringLiteral("PTU_DIAS")).setAsFloat(1520.25);
        ruvel.FieldByName(QStringLiteral("PTU_SALA")).setAsFloat(980.75);
        ruvel.Post();
    }
}

// One iteration expands the row band's memos for every row of the table.
void BM_ExpandListingMemosFiftyThousandRows(benchmark::State& state) {
    cnm::ClientDataSet ruvel;
    fillRuvel(ruvel);
    cnm::ReportData data;
    data.addDataSet(QStringLiteral("QryNmRuvel"), ruvel);
    std::vector<std::pair<cnm::ReportMemoText, QString>> memos;
    for (const auto& [text, format] : listingMemos())
        memos.emplace_back(cnm::ReportMemoText::parse(text, QStringLiteral("Memo")), format);
    cnm::ReportState reportState;
    for (auto _ : state) {
        for (ruvel.First(); !ruvel.Eof(); ruvel.Next()) {
            ++reportState.line;
            for (const auto& [memo, format] : memos) {
                QString text = memo.expand(data, reportState, format);
                benchmark::DoNotOptimize(text);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_ExpandListingMemosFiftyThousandRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
