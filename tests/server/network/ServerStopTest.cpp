// Stopping the real server program: while every worker runs a read that never ends by itself,
// and again and again after busy traffic.
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/RuvelEdits.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <thread>

namespace cnm::test {
namespace {

// Every worker busy with a read that never ends by itself.
class EndlessReadStopTest : public DemoServerTest {
protected:
    // As many workers as the test has readers, so that no worker is left idle.
    QStringList serverArguments() const override {
        return {QStringLiteral("--workers"), QString::number(workers)};
    }
    // Ten minutes per statement, far longer than the test waits, so a read that ends was ended by
    // the stop and not by the statement timeout. The test:: prefix is needed because this override
    // hides the free function of the same name.
    QProcessEnvironment serverEnvironment() const override {
        QProcessEnvironment environment = test::serverEnvironment();
        environment.insert(QStringLiteral("CNMRUVEL_STATEMENT_TIMEOUT_MS"),
                           QStringLiteral("600000"));
        return environment;
    }
    static constexpr int workers = 2;
};

// Each reader thread logs in and starts one endless read; the main thread waits until the log
// shows them all, sends SIGTERM and expects exit code 0. The stop has to break the reads off,
// since waiting for them would outlast terminate().
TEST_P(EndlessReadStopTest, SigtermInterruptsTheReadsAndExitsCleanly) {
    // Thousands of rows to the fourth power: no engine gets through them.
    const QString endless =
        QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL A, NM_RUVEL B, NM_RUVEL C, NM_RUVEL D");
    std::atomic<int> ended = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < workers; ++i) {
        readers.emplace_back([&] {
            auto session = loggedInSession(server.port());
            try {
                session->GetRecords(QStringLiteral("DtsPTemporal"), endless, {}, -1);
            } catch (const Exception&) {
            }
            // Counted whether the read returned or threw, so the counter tells that a call is
            // over, not how it went.
            ++ended;
        });
    }
    const QDeadlineTimer deadline(20000);
    while (server.log().count(QStringLiteral("GetRecords \"DtsPTemporal\"")) < workers &&
           !deadline.hasExpired())
        QThread::msleep(20);
    // The log shows that the calls arrived; the extra pause gives the engine time to be inside the
    // queries.
    QThread::msleep(200);
    ASSERT_EQ(ended, 0) << "a read ended by itself";

    EXPECT_EQ(server.terminate(), 0) << server.log().toStdString();
    // The joins come before the last check, as a thread raises the counter only after its call has
    // come back.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(ended, workers);
}

CNM_FOR_BOTH_ENGINES(EndlessReadStopTest);

// Every worker has its database connections when the stop comes.
class RepeatedStopTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--workers"), QString::number(workers)};
    }
    static constexpr int workers = 8;
};

// Eight rounds of start, load and stop, because a crash during shutdown may depend on timing and
// show up in only some of them.
TEST_P(RepeatedStopTest, StopsAfterBusyTrafficNeverCrash) {
    for (int round = 0; round < 8; ++round) {
        // Round 0 uses the server that is already running; each later round starts it again on the
        // same database, with the same arguments.
        if (round > 0) {
            ASSERT_TRUE(server.listen(database.urlText(), files(), serverArguments()))
                << server.log().toStdString();
        }
        std::atomic<bool> stopped = false;
        std::atomic<int> reads = 0;
        std::vector<std::thread> clients;
        // Twelve clients for eight workers, so some calls can be waiting for a worker when the
        // signal comes.
        for (int i = 0; i < workers + 4; ++i) {
            clients.emplace_back([&] {
                try {
                    auto session = loggedInSession(server.port());
                    while (!stopped) {
                        session->GetRecords(ruvelProvider, {}, {}, 1);
                        ++reads;
                    }
                } catch (const Exception&) {
                }
            });
        }
        // Waits for 24 reads in total, counted over all the clients; a single client may have
        // contributed more than its share.
        const QDeadlineTimer busy(20000);
        while (reads < 3 * workers && !busy.hasExpired())
            QThread::msleep(5);
        // The flag is still false here, so the clients go on calling while the server shuts down.
        // Setting it earlier would let the traffic fade out before the stop.
        EXPECT_EQ(server.terminate(), 0) << "round " << round << "\n"
                                         << server.log().right(4000).toStdString();
        // A client whose call failed has already left through its exception; the flag ends the
        // loop of one that has not.
        stopped = true;
        for (std::thread& client : clients)
            client.join();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RepeatedStopTest, testing::Values(server::Engine::SQLite),
                         engineName);

} // namespace
} // namespace cnm::test
