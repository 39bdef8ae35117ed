// The application server over loopback, in plain text and over TLS as every multi-client set-up
// runs it, against the same server in-process: a Generic round trip of the cheapest real remote
// function (GetFile of a small file), and GetRecords of 50,000 NM_RUVEL rows (target: at most
// 3x in-process).

#include "bench/BenchLogin.h"
#include "bench/LoopbackServer.h"
#include "bench/RecordReads.h"
#include "bench/SeededPtuDatabase.h"
#include "contract/WireCodec.h"
#include "server/ServerSession.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using cnm::bench::LoopbackServer;
using cnm::bench::SeededPtuDatabase;

// The class that both network servers offer and both network clients ask for; the in-process
// session needs none.
const cnm::Guid benchClass =
    cnm::Guid::fromString(QStringLiteral("{0BE7C0DE-0000-4000-8000-00000000BE7D}"));

void logIn(cnm::AppServer& server) {
    cnm::bench::logIn(server, SeededPtuDatabase::administrator, SeededPtuDatabase::password);
}

// One server core on the seeded database, served in-process, in plain text on a loopback port
// and over TLS on another, with a logged-in client of each.
struct Servers {
    std::shared_ptr<cnm::server::ServerCore> core;
    LoopbackServer plainServer;
    LoopbackServer tlsServer;
    std::unique_ptr<cnm::AppServer> embedded;
    std::unique_ptr<cnm::AppServer> plain;
    std::unique_ptr<cnm::AppServer> tls;

    // Built on first use, with all three set-ups at once, even if only one of the benchmarks is
    // selected. The building happens before the timed loops.
    static Servers& instance() {
        static Servers servers;
        return servers;
    }

private:
    Servers()
        : core(std::make_shared<cnm::server::ServerCore>(settings())),
          plainServer(core, benchClass, LoopbackServer::Transport::PlainText),
          tlsServer(core, benchClass, LoopbackServer::Transport::Tls),
          embedded(std::make_unique<cnm::server::ServerSession>(core)),
          plain(plainServer.connect()), tls(tlsServer.connect()) {
        logIn(*embedded);
        logIn(*plain);
        logIn(*tls);
    }

    static cnm::server::ServerSettings settings() {
        SeededPtuDatabase& seeded = SeededPtuDatabase::instance();
        cnm::server::ServerSettings settings;
        settings.database = seeded.url();
        settings.fileFolder = seeded.folder();
        return settings;
    }
};

// Shared by the three transports, so that they time the same work. Building the request is part of
// the time, as is checking the reply.
void roundTrip(benchmark::State& state, cnm::AppServer& server) {
    for (auto _ : state) {
        cnm::Variant request =
            cnm::VarArrayOf({QStringLiteral("GetFile"), SeededPtuDatabase::signatureFile});
        cnm::Variant reply;
        const int status = server.Generic(request, reply);
        // The count is tested before the second element is read, and its type before its size, so
        // a short or odd reply ends in the error below. Comparing the size shows that the whole
        // file came back.
        if (status != 0 || reply.count() != 2 || !reply[1].isByteArray() ||
            reply[1].toBytes().size() != SeededPtuDatabase::signatureBytes)
            state.SkipWithError("GetFile did not return the file");
    }
}

void BM_GenericRoundTripNetwork(benchmark::State& state) {
    roundTrip(state, *Servers::instance().plain);
}
BENCHMARK(BM_GenericRoundTripNetwork)->Unit(benchmark::kMicrosecond);

// Compared with the plain text round trip, this shows what encryption adds to a small call.
void BM_GenericRoundTripNetworkTls(benchmark::State& state) {
    roundTrip(state, *Servers::instance().tls);
}
BENCHMARK(BM_GenericRoundTripNetworkTls)->Unit(benchmark::kMicrosecond);

// The baseline: a direct call of the session object, with no socket between.
void BM_GenericRoundTripEmbedded(benchmark::State& state) {
    roundTrip(state, *Servers::instance().embedded);
}
BENCHMARK(BM_GenericRoundTripEmbedded)->Unit(benchmark::kMicrosecond);

void BM_GetRecordsNetwork(benchmark::State& state) {
    cnm::bench::getAllRecords(state, *Servers::instance().plain, SeededPtuDatabase::recordCount);
}
BENCHMARK(BM_GetRecordsNetwork)->Unit(benchmark::kMillisecond);

void BM_GetRecordsNetworkTls(benchmark::State& state) {
    cnm::bench::getAllRecords(state, *Servers::instance().tls, SeededPtuDatabase::recordCount);
}
BENCHMARK(BM_GetRecordsNetworkTls)->Unit(benchmark::kMillisecond);

void BM_GetRecordsEmbedded(benchmark::State& state) {
    cnm::bench::getAllRecords(state, *Servers::instance().embedded, SeededPtuDatabase::recordCount);
}
BENCHMARK(BM_GetRecordsEmbedded)->Unit(benchmark::kMillisecond);

// The two halves of the wire cost of a packet.
void BM_EncodePacket(benchmark::State& state) {
    // Read once, outside the loop, so that no database work is timed.
    const cnm::DataPacket packet =
        Servers::instance().embedded->GetRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, -1);
    for (auto _ : state) {
        // A fresh message in each iteration, so the time covers filling it as well as turning it
        // into bytes.
        cnmruvel::wire::DataPacket wire;
        cnm::wire::encode(packet, wire);
        benchmark::DoNotOptimize(wire.SerializeAsString());
    }
}
BENCHMARK(BM_EncodePacket)->Unit(benchmark::kMillisecond);

void BM_DecodePacket(benchmark::State& state) {
    cnmruvel::wire::DataPacket wire;
    cnm::wire::encode(
        Servers::instance().embedded->GetRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, -1), wire);
    // Encoding is done before the loop; only the way back from these bytes is timed.
    const std::string bytes = wire.SerializeAsString();
    // The size of the serialized packet, so that the time can be related to the data moved.
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        cnmruvel::wire::DataPacket parsed;
        // Decoding runs only if parsing succeeded, and the row count shows that no record was
        // lost.
        if (!parsed.ParseFromString(bytes) ||
            cnm::wire::decode(parsed).rows.size() != SeededPtuDatabase::recordCount)
            state.SkipWithError("the packet did not decode");
    }
}
BENCHMARK(BM_DecodePacket)->Unit(benchmark::kMillisecond);

} // namespace
