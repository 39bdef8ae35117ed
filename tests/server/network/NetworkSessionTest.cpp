// A client session over the network against the real server program, on both engines.
#include "server/DemoData.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/RuvelEdits.h"

#include <QDeadlineTimer>
#include <QThread>
#include <future>

namespace cnm::test {
namespace {

using NetworkSessionTest = DemoServerTest;

// The edit goes through one session and is read back through a second, so the new values must have
// reached the server and cannot come from the first client's own packet. The size check also
// guarantees that rows[3] exists.
TEST_P(NetworkSessionTest, LogsInReadsAndStoresAnEditThatAnotherClientSees) {
    auto clerk = loggedInSession(server.port());
    const DataPacket packet = clerk->GetRecords(ruvelProvider, {}, {}, -1);
    ASSERT_GT(packet.rows.size(), 20);
    const DeltaRow edit = ruvelEdit(packet, packet.rows[3], 4321.5, auditStamp(1));
    const QList<ReconcileError> errors =
        clerk->ApplyUpdates(ruvelProvider, {}, Delta{packet.fields, {edit}}, 0);
    ASSERT_TRUE(errors.isEmpty()) << errors[0].message.toStdString();

    auto other = loggedInSession(server.port());
    const DataPacket seen = other->GetRecords(ruvelProvider, {}, {}, -1);
    const QList<Variant>* row = findRow(seen, packet.rows[3]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((*row)[fieldIndex(seen, QStringLiteral("SAL_ANUA"))].toDouble(), 4321.5);
    EXPECT_EQ((*row)[fieldIndex(seen, QStringLiteral("ACT_HORA"))].toDateTime(), auditStamp(1));

    // A method called by name answers its result.
    EXPECT_GT(other->BuscarFechaServidor().toDateTime().days(), 40000);
}

// The log is read once, after a login and a GetRecords have both been answered, so it must show
// traces of the two while the password sent in that login stays out.
TEST_P(NetworkSessionTest, TheLogNamesTheUserAndTheCallButNeverThePassword) {
    auto clerk = loggedInSession(server.port());
    clerk->GetRecords(ruvelProvider, {}, {}, 1);
    const QString log = server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("ADMIN"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("GetRecords"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringView(server::DemoAdministratorPassword))) << log.toStdString();
}

TEST_P(NetworkSessionTest, SigtermLetsTheRunningApplyFinishWholeAndExitsCleanly) {
    auto clerk = loggedInSession(server.port());
    const DataPacket packet = clerk->GetRecords(ruvelProvider, {}, {}, -1);
    // Every row gets the same salary, 777.0, so an apply cut off halfway would show after the
    // restart as rows with another value.
    Delta delta{packet.fields, {}};
    for (int i = 0; i < packet.rows.size(); ++i)
        delta.rows.append(ruvelEdit(packet, packet.rows[i], 777.0, auditStamp(i)));

    // The apply runs on another thread; the stop comes once the server has started it.
    auto applied = std::async(std::launch::async, [&] {
        // The apply logs in on a session of its own, so `clerk` is not shared between threads.
        return loggedInSession(server.port())->ApplyUpdates(ruvelProvider, {}, delta, 0);
    });
    // The limit of 20 seconds keeps a log line that never comes from hanging the test.
    const QDeadlineTimer deadline(20000);
    while (!server.log().contains(QStringLiteral("ApplyUpdates")) && !deadline.hasExpired())
        QThread::msleep(5);
    // The stop is asked for before applied.get(), while the apply may still be running; get() then
    // waits for its answer and rethrows what the thread threw.
    EXPECT_EQ(server.terminate(), 0) << server.log().toStdString();
    const QList<ReconcileError> errors = applied.get();
    EXPECT_TRUE(errors.isEmpty());

    // A new server process on the same database and files reads the rows back, so the check sees
    // what was stored and not what the stopped process held in memory.
    ASSERT_TRUE(server.listen(database.urlText(), files())) << server.log().toStdString();
    const DataPacket after = loggedInSession(server.port())->GetRecords(ruvelProvider, {}, {}, -1);
    const int salary = fieldIndex(after, QStringLiteral("SAL_ANUA"));
    for (const QList<Variant>& row : after.rows)
        EXPECT_EQ(row[salary].toDouble(), 777.0);
}

CNM_FOR_BOTH_ENGINES(NetworkSessionTest);

class ShortIdleServerTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--session-idle"), QStringLiteral("1")};
    }
};

TEST_P(ShortIdleServerTest, AnIdleSessionExpiresAndABusyOneDoesNot) {
    RawClient client(plainChannel(server.port()));
    const std::string idle = client.openLoggedIn();
    const std::string busy = client.openLoggedIn();
    // Six rounds of 400 ms leave `idle` unused for at least 2.4 seconds, past the limit, while
    // `busy` is used again after each pause of 400 ms. Shorter rounds or fewer of them could end
    // before `idle` expires.
    for (int i = 0; i < 6; ++i) {
        QThread::msleep(400);
        ASSERT_TRUE(client.getRecords(busy, ruvelProvider).ok());
    }
    const grpc::Status expired = client.getRecords(idle, ruvelProvider);
    EXPECT_EQ(expired.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(expired.error_message(), "Sesión no válida o vencida");
}

INSTANTIATE_TEST_SUITE_P(Engines, ShortIdleServerTest, testing::Values(server::Engine::SQLite),
                         engineName);

} // namespace
} // namespace cnm::test
