// The application server over loopback, in plain text and over TLS as every multi-client set-up
// runs it, against the same server in-process: a Generic round trip of the cheapest real remote
// function (GetFile of a small file), and GetRecords of 50,000 NM_RUVEL rows (target: at most
// 3x in-process).

#include "bench/SeededPtuDatabase.h"
#include "contract/WireCodec.h"
#include "remote/NetworkTransport.h"
#include "server/ServerSession.h"
#include "server/network/NetworkServer.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestCertificates.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

using cnm::bench::SeededPtuDatabase;
using cnm::server::network::NetworkServer;
using cnm::server::network::NetworkServerOptions;
using cnm::test::ScopedSetting;

// The class that both network servers offer and both network clients ask for; the in-process
// session needs none.
const cnm::Guid benchClass =
    cnm::Guid::fromString(QStringLiteral("{0BE7C0DE-0000-4000-8000-00000000BE7D}"));

// Each of the three clients must go through this before its calls are timed. A reply other than 2
// is a refusal and throws with the server's error text, which ends the set-up.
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

// One server core on the seeded database, served in-process, in plain text on a loopback port
// and over TLS on another, with a logged-in client of each.
struct Servers {
    // The order of the members is the order of tear-down in reverse: first the clients, then the
    // servers they talk to, then this owner's hold on the core, and last the folder with the
    // certificates.
    QTemporaryDir certificates;
    std::shared_ptr<cnm::server::ServerCore> core;
    std::unique_ptr<NetworkServer> plainServer;
    std::unique_ptr<NetworkServer> tlsServer;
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
    Servers() {
        // The system's resolver for "localhost", as the tests use it: gRPC's own leaks at exit.
        qputenv("GRPC_DNS_RESOLVER", "native");
        SeededPtuDatabase& seeded = SeededPtuDatabase::instance();
        cnm::server::ServerSettings settings;
        settings.database = seeded.url();
        settings.fileFolder = seeded.folder();
        // All three ways in share this core, so their times differ by the transport and not by the
        // data behind them.
        core = std::make_shared<cnm::server::ServerCore>(settings);
        embedded = std::make_unique<cnm::server::ServerSession>(core);

        // Port 0 lets the system pick a free port; start returns the one chosen, and the client's
        // address is made from it. At this point the options name no certificate, which makes the
        // first server the plain one.
        NetworkServerOptions options;
        options.address = cnm::server::network::ListenAddress::parse(QStringLiteral("127.0.0.1:0"));
        plainServer = std::make_unique<NetworkServer>(core, options, QList<cnm::Guid>{benchClass});
        const int plainPort = plainServer->start();
        {
            // The setting lives in a block of its own, so that it is gone again before the TLS
            // client connects.
            ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QStringLiteral("1"));
            plain = cnm::connectToServer(QStringLiteral("127.0.0.1:%1").arg(plainPort), benchClass);
        }

        // The certificate names "localhost", so the client connects by that name.
        cnm::test::makeLocalhostCertificates(certificates.path());
        // The same options, now with certificate and key, serve for the second server. The files
        // have to be written before it starts.
        options.tlsCertificateFile = certificates.filePath(QStringLiteral("server.pem"));
        options.tlsKeyFile = certificates.filePath(QStringLiteral("server.key"));
        tlsServer = std::make_unique<NetworkServer>(core, options, QList<cnm::Guid>{benchClass});
        const int tlsPort = tlsServer->start();
        {
            ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QString());
            ScopedSetting authority("CNMRUVEL_SERVER_CA",
                                    certificates.filePath(QStringLiteral("ca.pem")));
            tls = cnm::connectToServer(QStringLiteral("localhost:%1").arg(tlsPort), benchClass);
        }

        // Logging in here also means that each client has made a call before any timing, so the
        // cost of the first contact is not measured.
        logIn(*embedded);
        logIn(*plain);
        logIn(*tls);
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

// Fetches all the rows by passing -1. Over the network the time covers encoding, transfer and
// decoding on top of the read that the in-process client times.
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
    getRecords(state, *Servers::instance().plain);
}
BENCHMARK(BM_GetRecordsNetwork)->Unit(benchmark::kMillisecond);

void BM_GetRecordsNetworkTls(benchmark::State& state) {
    getRecords(state, *Servers::instance().tls);
}
BENCHMARK(BM_GetRecordsNetworkTls)->Unit(benchmark::kMillisecond);

void BM_GetRecordsEmbedded(benchmark::State& state) {
    getRecords(state, *Servers::instance().embedded);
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
