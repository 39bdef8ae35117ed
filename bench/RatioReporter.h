#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace cnm::bench {

// A comparison the benchmarks are there to make: how many times the baseline's real time one
// iteration of the measured benchmark takes.
struct Ratio {
    std::string what;
    std::string measured;
    std::string baseline;
};

// Hands every report to the display reporter and, once the run is over, prints each ratio whose
// two benchmarks both ran without error, from their medians when the run repeats them. The
// ratios follow a console table; after another format they go to the error stream, so that the
// output stays readable by machines.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    RatioReporter(benchmark::BenchmarkReporter& display, std::vector<Ratio> ratios);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Measurement {
        double seconds = 0; // real time of one iteration
        bool median = false;
    };

    void record(const Run& run);
    void printRatios(std::ostream& out) const;

    benchmark::BenchmarkReporter& display_;
    std::vector<Ratio> ratios_;
    std::map<std::string, Measurement> measurements_; // by benchmark name
    std::set<std::string> failed_;
};

// Runs the benchmarks the command line chooses through a RatioReporter of the ratios; returns
// the program's exit status.
int runBenchmarks(int& argc, char** argv, std::vector<Ratio> ratios);

} // namespace cnm::bench
