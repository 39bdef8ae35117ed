// What one client call may spend, and a connection the engine ended, on both engines: the
// providers over a database with small limits.
#include "platform/Exceptions.h"
#include "server/ProviderEngine.h"
#include "server/Schema.h"
#include "server/SqlQuery.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <atomic>
#include <optional>
#include <thread>

namespace cnm::server {
namespace {

// The recursion has no stop condition, so the statement cannot finish by itself. Since COUNT(*)
// would answer only at the end, no rows reach the reply limits, and the tests see just the time
// limit or an interruption.
const QString endlessRead = QStringLiteral(
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r");

// One record per employee of company 1.
QString recordsStatement(int count) {
    // Each n becomes an employee code: a count of 150 gives COD_EMPL 1 to 150, one record each. A
    // count below 1 still inserts one row, because the recursion starts from an unconditional 1.
    return QStringLiteral("INSERT INTO NM_RUVEL (ACT_HORA, COD_EMPR, ANO_PROC, COD_EMPL, NRO_CONT, "
                          "TIP_LIQU, SEC_LIQU, EST_LIQU) SELECT '2024-01-01 00:00:00.000', 1, "
                          "2023, n, 'C', 'N', 1, 'S' FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION "
                          "ALL SELECT n + 1 FROM s WHERE n < %1) SELECT n FROM s) AS employees")
        .arg(count);
}

class ClientLimitsTest : public testing::TestWithParam<Engine> {
protected:
    // The limits are filled in before the database is constructed with them, and the schema must
    // exist before the inserts.
    void SetUp() override {
        CNM_REQUIRE_DATABASE(testDatabase);
        limits.statementTime = std::chrono::milliseconds(500);
        limits.replyRows = 100;
        limits.replyBytes = 64 * 1024;
        limits.statementCharacters = 2000;
        database.emplace(testDatabase.url(), limits);
        ensureSchema(*database);
        runQuery(database->connection(),
                 QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Uno')"));
        // 150 records are more than the 100 rows a reply may hold, and the tests compare count()
        // with this number.
        runQuery(database->connection(), recordsStatement(150));
        engine.emplace(*database);
    }

    // Returns the message of the refusal, or a marker that contains none of the expected texts, so
    // a call that was served fails the test with a readable value.
    QString refusal(const QString& sql, int maxRows = -1) {
        try {
            engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPTemporal"), sql, {},
                               maxRows);
        } catch (const Exception& error) {
            return error.message();
        }
        return QStringLiteral("(not refused)");
    }

    // Reads through the engine and not through the fixture's own connection, so a right answer
    // also shows that client calls are still served.
    int count() {
        const DataPacket packet =
            engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPTemporal"),
                               QStringLiteral("SELECT COUNT(*) AS N FROM NM_RUVEL"), {}, -1);
        return packet.rows[0][0].toInt();
    }

    // Members are destroyed in reverse order: the engine goes before the database it was built on,
    // and that before the test database.
    test::TestDatabase testDatabase{GetParam()};
    ClientLimits limits;
    std::optional<Database> database;
    std::optional<ProviderEngine> engine;
};

TEST_P(ClientLimitsTest, AStatementPastItsTimeIsCancelledAndTheConnectionServesOn) {
    QElapsedTimer timer;
    timer.start();
    const QString message = refusal(endlessRead);
    // The statement may take 500 ms; the wide margin allows for slow machines.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(message.contains(QStringLiteral("CNMRUVEL_STATEMENT_TIMEOUT_MS")))
        << qPrintable(message);
    EXPECT_EQ(count(), 150);
}

TEST_P(ClientLimitsTest, AReplyOverItsLimitsIsRefusedWhole) {
    EXPECT_TRUE(refusal(QStringLiteral("SELECT COD_EMPL FROM NM_RUVEL"))
                    .contains(QStringLiteral("CNMRUVEL_REPLY_MAX_ROWS")));
    // 90 rows stay under the row limit, but 90 fills of 1000 characters make 90,000 bytes, over
    // the 65,536 allowed.
    EXPECT_TRUE(refusal(QStringLiteral("SELECT COD_EMPL, '%1' AS FILL FROM NM_RUVEL WHERE "
                                       "COD_EMPL <= 90")
                            .arg(QString(1000, u'x')))
                    .contains(QStringLiteral("CNMRUVEL_REPLY_MAX_BYTES")));
    // What the client asks for within the limits is served.
    EXPECT_EQ(engine
                  ->getRecords(test::fullRightsClient(), QStringLiteral("DtsPTemporal"),
                               QStringLiteral("SELECT COD_EMPL FROM NM_RUVEL"), {}, 100)
                  .rows.size(),
              100);
}

TEST_P(ClientLimitsTest, AStatementOverItsLengthIsRefusedBeforeItRuns) {
    // 1200 ones and 1199 commas make 2399 characters, already over the limit of 2000.
    const QString longRead = QStringLiteral("SELECT COD_EMPL FROM NM_RUVEL WHERE COD_EMPL IN (%1)")
                                 .arg(QStringList(1200, QStringLiteral("1")).join(u','));
    EXPECT_TRUE(refusal(longRead).contains(QStringLiteral("CNMRUVEL_STATEMENT_MAX_CHARS")));
    // Employee 1 has a record, so a delete that ran would leave 149.
    EXPECT_THROW(engine->executeChange(test::fullRightsClient(),
                                       QStringLiteral("DELETE FROM NM_RUVEL WHERE COD_EMPL IN "
                                                      "(%1)")
                                           .arg(QStringList(1200, QStringLiteral("1")).join(u',')),
                                       {}),
                 Exception);
    EXPECT_EQ(count(), 150);
}

TEST_P(ClientLimitsTest, InterruptingEndsTheRunningStatement) {
    // The loop polls this flag while the reader sets it; the plain message is read only after
    // join().
    std::atomic<bool> done = false;
    QString message;
    std::thread reader([&] {
        message = refusal(endlessRead);
        done = true;
    });
    // Until it lands while the statement runs (the server stopping), well within its time.
    while (!done) {
        // Repeated because an interruption may come before the statement has started.
        database->interruptAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    EXPECT_TRUE(message.contains(QStringLiteral("the server is stopping"))) << qPrintable(message);
}

TEST_P(ClientLimitsTest, AConnectionTheEngineEndedIsOpenedAgain) {
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "only a PostgreSQL server ends connections";
    // A served call first, so that the client connection has been in use before it is ended.
    ASSERT_EQ(count(), 150);
    // The database administrator ends every client backend of the database.
    runQuery(database->connection(),
             QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                            "usename = ? AND pid <> pg_backend_pid()"),
             {testDatabase.url().clientRole()});
    // The call that finds its connection gone fails; the next one is served.
    try {
        // Nothing is asserted about this call; only the next one has to succeed.
        count();
    } catch (const Exception&) {
    }
    EXPECT_EQ(count(), 150);
}

CNM_FOR_BOTH_ENGINES(ClientLimitsTest);

} // namespace
} // namespace cnm::server
