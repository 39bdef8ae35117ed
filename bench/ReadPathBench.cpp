// The reads of 50,000 PTU records on SQLite and on PostgreSQL, each engine's timed side by side
// in one run with their anchors, so that the ratios hold whatever read path the server has:
//   EngineCRead           the engine's own C interface, each value copied (sqlite3 step; libpq
//                         in single-row mode)
//   QtSqlRead             a plain Qt SQL QSqlQuery into QVariant rows
//   GetRecordsInProcess   our GetRecords on the session the in-process server gives
//   GetRecordsNetworkTls  the same call to the network server over TLS on 127.0.0.1
//   OpenAndScroll         the suite's client dataset over the in-process server, opened and
//                         walked to the end
// The targets of the ratios printed after the table: GetRecords in-process at most 1.5x the C
// read, over the network at most 1.3x in-process, and the dataset's open and scroll at most 2x
// the C read, on both engines. PostgreSQL is measured in the cluster CNM_TEST_POSTGRES names
// (scripts/lib/postgres.sh starts one as the tests do); without it its rows are skipped.
#include "bench/EngineCReads.h"
#include "bench/RatioReporter.h"
#include "bench/ReadBenchServer.h"
#include "bench/RecordReads.h"

#include <QCoreApplication>
#include <array>
#include <exception>
#include <string>

namespace {

using cnm::bench::Ratio;
using cnm::bench::ReadBenchServer;
using cnm::server::Engine;

constexpr int recordCount = ReadBenchServer::recordCount;
constexpr std::array engines{Engine::SQLite, Engine::PostgreSQL};

std::string engineName(Engine engine) {
    return engine == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// Each engine's server, started by the first benchmark that needs it and stopped, its database
// dropped, when the program ends.
class EngineServers {
public:
    // Null, the benchmark skipped with the reason, when the engine cannot be measured here.
    ReadBenchServer* serverFor(benchmark::State& state, Engine engine) {
        Started& started = started_[engine == Engine::SQLite ? 0 : 1];
        if (!started.tried) {
            started.tried = true;
            try {
                started.server = ReadBenchServer::start(engine);
                if (!started.server)
                    started.failure = "CNM_TEST_POSTGRES is not set: PostgreSQL not measured "
                                      "(start one with scripts/lib/postgres.sh)";
            } catch (const std::exception& failure) {
                started.failure = engineName(engine) + " could not be set up: " + failure.what();
            }
        }
        if (!started.server)
            state.SkipWithError(started.failure.c_str());
        return started.server.get();
    }

private:
    struct Started {
        bool tried = false;
        std::unique_ptr<ReadBenchServer> server;
        std::string failure;
    };
    std::array<Started, 2> started_;
};

void engineCRead(benchmark::State& state, ReadBenchServer& server) {
    const std::unique_ptr<cnm::bench::EngineCRead> reader =
        cnm::bench::openEngineCRead(server.url());
    for (auto _ : state) {
        cnm::bench::EngineRows rows = reader->read("SELECT * FROM NM_RUVEL");
        if (rows.size() != static_cast<std::size_t>(recordCount))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

struct Read {
    const char* name;
    void (*run)(benchmark::State&, ReadBenchServer&);
};

const Read reads[] = {
    {"EngineCRead", engineCRead},
    {"QtSqlRead",
     [](benchmark::State& state, ReadBenchServer& server) {
         cnm::bench::readWithQtSql(state, server.serverConnection(), recordCount);
     }},
    {"GetRecordsInProcess",
     [](benchmark::State& state, ReadBenchServer& server) {
         cnm::bench::getAllRecords(state, server.inProcess(), recordCount);
     }},
    {"GetRecordsNetworkTls",
     [](benchmark::State& state, ReadBenchServer& server) {
         cnm::bench::getAllRecords(state, server.network(), recordCount);
     }},
    {"OpenAndScroll",
     [](benchmark::State& state, ReadBenchServer& server) {
         cnm::bench::openAndScroll(state, server.connection(), recordCount);
     }},
};

std::string benchmarkName(const char* read, Engine engine) {
    return std::string("BM_") + read + '/' + engineName(engine);
}

// As the library reports a benchmark timed by real time: the network reads wait for the
// server's threads, which a CPU time of the caller would leave out.
std::string reportedName(const char* read, Engine engine) {
    return benchmarkName(read, engine) + "/real_time";
}

void registerReads(EngineServers& servers) {
    for (Engine engine : engines)
        for (const Read& read : reads)
            benchmark::RegisterBenchmark(
                benchmarkName(read.name, engine).c_str(),
                [&servers, engine, run = read.run](benchmark::State& state) {
                    ReadBenchServer* server = servers.serverFor(state, engine);
                    if (!server)
                        return;
                    try {
                        run(state, *server);
                    } catch (const std::exception& failure) {
                        state.SkipWithError(failure.what());
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}

std::vector<Ratio> targetRatios() {
    std::vector<Ratio> ratios;
    for (Engine engine : engines) {
        const std::string name = engineName(engine);
        ratios.push_back({name + ": GetRecords in-process vs the C read (target <= 1.5x)",
                          reportedName("GetRecordsInProcess", engine),
                          reportedName("EngineCRead", engine)});
        ratios.push_back({name + ": GetRecords network TLS vs in-process (target <= 1.3x)",
                          reportedName("GetRecordsNetworkTls", engine),
                          reportedName("GetRecordsInProcess", engine)});
        ratios.push_back({name + ": dataset open and scroll vs the C read (target <= 2x)",
                          reportedName("OpenAndScroll", engine),
                          reportedName("EngineCRead", engine)});
        ratios.push_back({name + ": plain Qt SQL read vs the C read",
                          reportedName("QtSqlRead", engine), reportedName("EngineCRead", engine)});
    }
    return ratios;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    EngineServers servers; // stopped before the application goes
    registerReads(servers);
    return cnm::bench::runBenchmarks(argc, argv, targetRatios());
}
