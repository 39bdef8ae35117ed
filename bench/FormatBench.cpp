// Throughput of the number texts the grids and reports produce and read most:
// FormatFloat("#,##0.00") and StrToFloat, plus FloatToStr and a date text for comparison.

#include "platform/FormatSettings.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstddef>

namespace {

// Amounts of every size, with cents, both signs and a zero.
const std::array<double, 8> amounts = {0.0,    1234567.891, -1234.5,         0.005,
                                       987.65, -42.0,       123456789012.34, 15000.0};

// The index runs on across iterations and wraps at 8, so the time per iteration is an average over
// the whole mix of amounts, not the cost of one size.
void BM_FormatFloatAmounts(benchmark::State& state) {
    const cnm::FormatSettings settings;
    const QString pattern = QStringLiteral("#,##0.00");
    std::size_t i = 0;
    for (auto _ : state) {
        QString text = cnm::FormatFloat(pattern, amounts[i++ % amounts.size()], settings);
        // Keeps the compiler from dropping a text that nothing else reads.
        benchmark::DoNotOptimize(text);
    }
    // One text per iteration, so the items per second reported are texts per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloatAmounts);

void BM_FloatToStr(benchmark::State& state) {
    const cnm::FormatSettings settings;
    std::size_t i = 0;
    for (auto _ : state) {
        QString text = cnm::FloatToStr(amounts[i++ % amounts.size()], settings);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToStr);

void BM_StrToFloat(benchmark::State& state) {
    const cnm::FormatSettings settings;
    // The texts are built before the loop, so that only parsing is timed. They include blanks on
    // both sides of a number and an exponent form.
    const std::array<QString, 8> texts = {
        QStringLiteral("0"),      QStringLiteral("1234567.891"),    QStringLiteral("-1234.5"),
        QStringLiteral("0.005"),  QStringLiteral(" 987.65 "),       QStringLiteral("-42"),
        QStringLiteral("1.5E-7"), QStringLiteral("123456789012.34")};
    std::size_t i = 0;
    for (auto _ : state) {
        double value = cnm::StrToFloat(texts[i++ % texts.size()], settings);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrToFloat);

// Times the path for input that may not be a number. It calls the Try variant and only keeps the
// result alive, so no text stops the loop, whatever comes back.
void BM_TryStrToFloatInvalid(benchmark::State& state) {
    const cnm::FormatSettings settings;
    const std::array<QString, 4> texts = {QStringLiteral("1,5"), QStringLiteral("abc"),
                                          QStringLiteral("1e"), QStringLiteral("")};
    std::size_t i = 0;
    for (auto _ : state) {
        auto value = cnm::TryStrToFloat(texts[i++ % texts.size()], settings);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TryStrToFloatInvalid);

void BM_FormatDateTime(benchmark::State& state) {
    const cnm::FormatSettings settings;
    const QString pattern = QStringLiteral("dd/MM/yyyy hh:nn:ss");
    // The moment, 5 March 2024 at 13:45:30, is the same in each iteration and built once, so the
    // loop times the formatting alone.
    const cnm::DateTime value = cnm::DateTime::fromDateTime(QDate(2024, 3, 5), QTime(13, 45, 30));
    for (auto _ : state) {
        QString text = cnm::FormatDateTime(pattern, value, settings);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatDateTime);

} // namespace
