// The application server over loopback against the same server in-process: a Generic round
// trip, and GetRecords of 50,000 NM_RUVEL rows (target: at most 3x in-process).

#include "bench/SeededPtuDatabase.h"
#include "contract/WireCodec.h"
#include "remote/NetworkTransport.h"
#include "server/ServerSession.h"
#include "server/network/NetworkServer.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

using cnm::bench::SeededPtuDatabase;

const QString benchClass = QStringLiteral("{0BE7C0DE-0000-4000-8000-00000000BE7D}");

void logIn(cnm::AppServer& server) {
    cnm::Variant login =
        cnm::VarArrayOf({QString(), SeededPtuDatabase::administrator, SeededPtuDatabase::password,
                         QStringLiteral("C"), 1, QStringLiteral("ZNmRuvel"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
    cnm::Variant reply;
    QString error;
    if (server.ProgramLogin(login, reply, error) != 2)
        throw std::runtime_error(error.toStdString());
}

// One server core on the seeded database, served in-process and on a loopback port.
struct Servers {
    std::shared_ptr<cnm::server::ServerCore> core;
    std::unique_ptr<cnm::server::network::NetworkServer> network;
    std::unique_ptr<cnm::AppServer> embedded;
    std::unique_ptr<cnm::AppServer> remote;

    static Servers& instance() {
        static Servers servers;
        return servers;
    }

private:
    Servers() {
        SeededPtuDatabase& seeded = SeededPtuDatabase::instance();
        cnm::server::ServerSettings settings;
        settings.database = seeded.url();
        settings.fileFolder = seeded.folder();
        core = std::make_shared<cnm::server::ServerCore>(settings);
        cnm::server::network::NetworkServerOptions options;
        options.address = cnm::server::network::ListenAddress::parse(QStringLiteral("127.0.0.1:0"));
        network = std::make_unique<cnm::server::network::NetworkServer>(
            core, options, QList<cnm::Guid>{cnm::Guid::fromString(benchClass)});
        const int port = network->start();
        qputenv("CNMRUVEL_SERVER_PLAINTEXT", "1");
        remote = cnm::connectToServer(QStringLiteral("127.0.0.1:%1").arg(port),
                                      cnm::Guid::fromString(benchClass));
        embedded = std::make_unique<cnm::server::ServerSession>(core);
        logIn(*remote);
        logIn(*embedded);
    }
};

void roundTrip(benchmark::State& state, cnm::AppServer& server) {
    for (auto _ : state) {
        cnm::Variant request = cnm::VarArrayOf({QStringLiteral("NoSuchFunction"), 1});
        cnm::Variant reply;
        benchmark::DoNotOptimize(server.Generic(request, reply));
    }
}

void getRecords(benchmark::State& state, cnm::AppServer& server) {
    for (auto _ : state) {
        cnm::DataPacket packet = server.GetRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, -1);
        if (packet.rows.size() != SeededPtuDatabase::recordCount)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(packet);
    }
    state.SetItemsProcessed(state.iterations() * SeededPtuDatabase::recordCount);
}

void BM_GenericRoundTripNetwork(benchmark::State& state) {
    roundTrip(state, *Servers::instance().remote);
}
BENCHMARK(BM_GenericRoundTripNetwork)->Unit(benchmark::kMicrosecond);

void BM_GenericRoundTripEmbedded(benchmark::State& state) {
    roundTrip(state, *Servers::instance().embedded);
}
BENCHMARK(BM_GenericRoundTripEmbedded)->Unit(benchmark::kMicrosecond);

void BM_GetRecordsNetwork(benchmark::State& state) {
    getRecords(state, *Servers::instance().remote);
}
BENCHMARK(BM_GetRecordsNetwork)->Unit(benchmark::kMillisecond);

void BM_GetRecordsEmbedded(benchmark::State& state) {
    getRecords(state, *Servers::instance().embedded);
}
BENCHMARK(BM_GetRecordsEmbedded)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The two halves of the wire cost of a packet.
void BM_EncodePacket(benchmark::State& state) {
    const cnm::DataPacket packet =
        Servers::instance().embedded->GetRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, -1);
    for (auto _ : state) {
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
    const std::string bytes = wire.SerializeAsString();
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        cnmruvel::wire::DataPacket parsed;
        parsed.ParseFromString(bytes);
        benchmark::DoNotOptimize(cnm::wire::decode(parsed));
    }
}
BENCHMARK(BM_DecodePacket)->Unit(benchmark::kMillisecond);

} // namespace
