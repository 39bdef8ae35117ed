// The server killed in the middle of a stream of applies, then started again on its database.
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/RuvelEdits.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <thread>

namespace cnm::test {
namespace {

constexpr int clientCount = 4;
constexpr int rowsPerDelta = 5;

using CrashRecoveryTest = DemoServerTest;

// The rows client `client` edits, all of them in every delta it sends.
QList<QList<Variant>> rowsOf(const DataPacket& packet, int client) {
    return packet.rows.mid(client * rowsPerDelta, rowsPerDelta);
}

// One delta: every row gets the delta's number as its salary.
Delta numberedDelta(const DataPacket& packet, QList<QList<Variant>>& rows, int client, int number) {
    Delta delta{packet.fields, {}};
    for (int i = 0; i < rows.size(); ++i)
        delta.rows.append(ruvelEdit(packet, rows[i], number,
                                    auditStamp((client * 100000 + number) * rowsPerDelta + i)));
    return delta;
}

TEST_P(CrashRecoveryTest, EveryDeltaIsWhollyStoredOrWhollyAbsent) {
    const DataPacket initial =
        loggedInSession(server.port())->GetRecords(ruvelProvider, {}, {}, -1);
    std::atomic<int> applied = 0;
    std::array<int, clientCount> lastAcknowledged{};
    std::array<QString, clientCount> stoppedBy; // what ended each client's stream
    std::vector<std::thread> clients;
    for (int client = 0; client < clientCount; ++client) {
        clients.emplace_back([&, client] {
            auto session = loggedInSession(server.port());
            QList<QList<Variant>> rows = rowsOf(initial, client);
            // Sends until the server goes away under it.
            for (int number = 1;; ++number) {
                Delta delta = numberedDelta(initial, rows, client, number);
                try {
                    const QList<ReconcileError> errors =
                        session->ApplyUpdates(ruvelProvider, {}, delta, 0);
                    if (!errors.isEmpty()) {
                        stoppedBy[client] = errors[0].message;
                        return;
                    }
                } catch (const Exception& error) {
                    stoppedBy[client] = error.message();
                    return;
                }
                for (int i = 0; i < rows.size(); ++i)
                    storeEdit(rows[i], delta.rows[i]);
                lastAcknowledged[client] = number;
                ++applied;
            }
        });
    }
    const QDeadlineTimer deadline(20000);
    while (applied < 40 && !deadline.hasExpired())
        QThread::msleep(2);
    server.kill();
    for (std::thread& client : clients)
        client.join();
    ASSERT_GE(applied, 40);

    if (GetParam() == server::Engine::SQLite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "integrity");
        db.setDatabaseName(database.url().sqliteFile);
        ASSERT_TRUE(db.open());
        {
            QSqlQuery check(db);
            ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    }

    ASSERT_TRUE(server.listen(database.urlText(), files())) << server.log().toStdString();
    auto session = loggedInSession(server.port());
    const DataPacket after = session->GetRecords(ruvelProvider, {}, {}, -1);
    const int salary = fieldIndex(after, QStringLiteral("SAL_ANUA"));
    for (int client = 0; client < clientCount; ++client) {
        const QList<QList<Variant>> before = rowsOf(initial, client);
        QList<QList<Variant>> rows;
        for (const QList<Variant>& row : before)
            rows.append(*findRow(after, row));
        // A client whose first delta was cut off may have stored nothing: its rows are as they
        // were read, every one of them.
        bool untouched = true;
        for (int i = 0; i < rows.size(); ++i)
            untouched = untouched && rows[i][salary] == before[i][salary];
        const int stored = untouched ? 0 : rows[0][salary].toInt();
        // The last delta acknowledged is there; the one cut off is there or not, but whole.
        EXPECT_GE(stored, lastAcknowledged[client]);
        EXPECT_LE(stored, lastAcknowledged[client] + 1) << stoppedBy[client].toStdString();
        if (!untouched) {
            for (const QList<Variant>& row : rows)
                EXPECT_EQ(row[salary].toInt(), stored) << "client " << client;
        }
        // A client that saw the error applies again on what it reads now.
        const QList<ReconcileError> errors = session->ApplyUpdates(
            ruvelProvider, {}, numberedDelta(after, rows, client, stored + 1000), 0);
        EXPECT_TRUE(errors.isEmpty());
    }
}

CNM_FOR_BOTH_ENGINES(CrashRecoveryTest);

} // namespace
} // namespace cnm::test
