#include "bench/RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace cnm::bench {

// The display reporter is held by reference and not owned, so it must outlive this object.
RatioReporter::RatioReporter(benchmark::BenchmarkReporter& display, std::vector<Ratio> ratios)
    : display_(display), ratios_(std::move(ratios)) {}

bool RatioReporter::ReportContext(const Context& context) {
    return display_.ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    display_.ReportRuns(runs);
    for (const Run& run : runs)
        record(run);
}

void RatioReporter::Finalize() {
    display_.Finalize();
    // Only a console reporter, or a class derived from it, gets the ratios on its own output
    // stream.
    const bool console = dynamic_cast<benchmark::ConsoleReporter*>(&display_) != nullptr;
    printRatios(console ? GetOutputStream() : GetErrorStream());
}

// Repetitions and their aggregates share one run name. A single failed repetition excludes the
// name for good, whatever times were stored, and aggregates other than the median are ignored.
void RatioReporter::record(const Run& run) {
    const std::string name = run.run_name.str();
    if (run.error_occurred) {
        failed_.insert(name);
        return;
    }
    const bool median = run.run_type == Run::RT_Aggregate;
    if (median && run.aggregate_name != "median")
        return;
    // Times are stored in seconds, so that benchmarks reported in different units can be divided:
    // 12 ms becomes 12 / 1000 = 0.012.
    Measurement& measurement = measurements_[name];
    // A repeated benchmark's median stands for it rather than its last repetition.
    if (median || !measurement.median)
        measurement = {run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit),
                       median};
}

void RatioReporter::printRatios(std::ostream& out) const {
    auto measured = [this](const std::string& name) -> const Measurement* {
        if (failed_.contains(name))
            return nullptr;
        // A lookup that adds nothing: a benchmark that was filtered out gives null instead of a
        // time of zero.
        auto found = measurements_.find(name);
        return found == measurements_.end() ? nullptr : &found->second;
    };
    std::size_t width = 0;
    for (const Ratio& ratio : ratios_)
        width = std::max(width, ratio.what.size());
    bool header = false;
    for (const Ratio& ratio : ratios_) {
        const Measurement* part = measured(ratio.measured);
        const Measurement* whole = measured(ratio.baseline);
        // Also keeps the division below from having a zero baseline.
        if (!part || !whole || whole->seconds <= 0)
            continue;
        // The heading waits for the first ratio that can be printed, so a run without any prints
        // nothing.
        if (!header) {
            out << "\nRatios of real time per iteration (medians of repeated benchmarks):\n";
            header = true;
        }
        char times[32];
        // For 0.5 s against 0.2 s this gives 2.50x, right-aligned.
        std::snprintf(times, sizeof times, "%6.2fx", part->seconds / whole->seconds);
        out << "  " << ratio.what << std::string(width - ratio.what.size(), ' ') << "  " << times
            << "  " << ratio.measured << " / " << ratio.baseline << '\n';
    }
    out.flush();
}

int runBenchmarks(int& argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The library keeps the display reporter it makes for the chosen format.
    RatioReporter reporter(*benchmark::CreateDefaultDisplayReporter(), std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace cnm::bench
