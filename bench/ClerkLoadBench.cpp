// How the network server meets a crowd of clerks at once over TLS, on SQLite and on PostgreSQL:
// one benchmark per engine and crowd, one iteration per round of the whole crowd. After the
// run comes a table, per call kind, of the latency of the calls served (p50, p99), their
// throughput and the calls refused, by status. PostgreSQL needs CNM_TEST_POSTGRES.
#include "bench/ClerkLoadRound.h"
#include "bench/ClerkLoadServer.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using cnm::bench::ClerkCall;
using cnm::bench::ClerkLoad;
using cnm::bench::ClerkLoadServer;
using cnm::bench::LoadFigures;
using cnm::server::Engine;

constexpr int crowds[] = {50, 200, 500};
constexpr int roundsPerCrowd = 3;

const char* engineName(Engine engine) {
    return engine == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

struct Measured {
    Engine engine;
    int clerks = 0;
    LoadFigures figures;
};

// Every clerk holds a connection, and the server a socket for each: hundreds of descriptors.
void raiseOpenFileLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Each crowd meets a server of its own, so that no crowd finds the sessions another left.
void runCrowd(benchmark::State& state, Engine engine, int clerks, std::vector<Measured>& results) {
    try {
        const std::unique_ptr<ClerkLoadServer> server = ClerkLoadServer::start(engine);
        if (!server) {
            state.SkipWithError("CNM_TEST_POSTGRES is not set");
            return;
        }
        ClerkLoad load(server->port(), server->authority());
        // Each worker's first statement on its connections loads the engine's schema or
        // catalogue (50 to 250 ms here): a round first, not measured, meets the server as it
        // runs on a working day.
        load.round(clerks);
        Measured measured{engine, clerks, {}};
        for (auto _ : state) {
            const LoadFigures round = load.round(clerks);
            state.SetIterationTime(round.seconds);
            measured.figures.add(round);
        }
        state.counters["refused"] = measured.figures.refused();
        state.counters["served_clerks_per_s"] =
            measured.figures.clerksServed / measured.figures.seconds;
        results.push_back(std::move(measured));
    } catch (const cnm::Exception& error) {
        state.SkipWithError(qPrintable(error.message()));
    }
}

QString refusalText(const cnm::bench::CallFigures& figures) {
    QStringList parts;
    for (const auto& [status, calls] : figures.refusals)
        parts.append(QStringLiteral("%1 %2").arg(calls).arg(status));
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QStringLiteral(", "));
}

void printTable(const std::vector<Measured>& results) {
    if (results.empty())
        return;
    std::printf("\nClerks at once on the server program over TLS (its default options), %d "
                "rounds each; latency of the calls served\n",
                roundsPerCrowd);
    std::printf("%-10s %6s  %-14s %7s %9s %9s %10s  %s\n", "engine", "clerks", "call", "served",
                "p50 ms", "p99 ms", "served/s", "refused");
    for (const Measured& measured : results) {
        for (int call = 0; call < cnm::bench::clerkCallCount; ++call) {
            const cnm::bench::CallFigures& figures = measured.figures.calls[call];
            const bool first = call == 0;
            std::printf("%-10s %6s  %-14s %7zu %9.2f %9.2f %10.1f  %s\n",
                        first ? engineName(measured.engine) : "",
                        first ? qPrintable(QString::number(measured.clerks)) : "",
                        qPrintable(cnm::bench::clerkCallName(static_cast<ClerkCall>(call))),
                        figures.milliseconds.size(), figures.percentile(0.5),
                        figures.percentile(0.99),
                        static_cast<double>(figures.milliseconds.size()) / measured.figures.seconds,
                        qPrintable(refusalText(figures)));
        }
        std::printf("%-10s %6s  %-14s %7d of %d in %.2f s\n", "", "", "whole clerks",
                    measured.figures.clerksServed, measured.clerks * roundsPerCrowd,
                    measured.figures.seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    raiseOpenFileLimit();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    std::vector<Measured> results;
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        if (engine == Engine::PostgreSQL && qEnvironmentVariableIsEmpty("CNM_TEST_POSTGRES")) {
            std::printf("PostgreSQL skipped: CNM_TEST_POSTGRES is not set\n");
            continue;
        }
        for (int clerks : crowds) {
            benchmark::RegisterBenchmark(QStringLiteral("BM_ClerkLoad/%1/%2")
                                             .arg(engineName(engine))
                                             .arg(clerks)
                                             .toStdString()
                                             .c_str(),
                                         [&, engine, clerks](benchmark::State& state) {
                                             runCrowd(state, engine, clerks, results);
                                         })
                ->UseManualTime()
                ->Iterations(roundsPerCrowd)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable(results);
    return 0;
}
