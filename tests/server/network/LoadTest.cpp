// A crowd of clients at once against the real server program over TLS, each on a connection of
// its own: none is refused, nothing is lost, every edit is stored once.
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/LoadClient.h"
#include "tests/server/network/OwnerDatabase.h"
#include "tests/server/network/RuvelEdits.h"
#include "tests/support/TestCertificates.h"

#include <QStringList>
#include <barrier>
#include <mutex>
#include <thread>

namespace cnm::test {
namespace {

constexpr int clientCount = 100;
// Above every demo salary, so that the stored edits can be counted.
constexpr double firstSalary = 987650000;

class LoadTest : public TlsDemoServerTest {
protected:
    std::unique_ptr<LoadClient> loggedIn() {
        auto client = std::make_unique<LoadClient>(server.port(), authority());
        client->openSession();
        EXPECT_TRUE(client->logIn());
        return client;
    }

    std::string authority() const { return readPemFile(folder.filePath("ca.pem")); }

    // Every client opens a session, logs in and sets the salary of a record of its own, all of
    // them at the same moments; then the table holds exactly those edits.
    void everyClientIsServedAndEveryEditStoredOnce() {
        const DataPacket before = loggedIn()->server().GetRecords(ruvelProvider, {}, {}, -1);
        ASSERT_GE(before.rows.size(), clientCount);
        OwnerDatabase owner(database.url());
        const QString storedEdits = QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL WHERE "
                                                   "SAL_ANUA BETWEEN %1 AND %2")
                                        .arg(firstSalary, 0, 'f', 0)
                                        .arg(firstSalary + clientCount - 1, 0, 'f', 0);
        ASSERT_EQ(owner.run(storedEdits).toInt(), 0);

        const std::string pem = authority();
        QStringList failures;
        std::mutex failuresMutex;
        std::barrier together(clientCount);
        std::vector<std::thread> clients;
        for (int i = 0; i < clientCount; ++i) {
            clients.emplace_back([&, i] {
                LoadClient client(server.port(), pem);
                QString step = QStringLiteral("opening a session");
                bool pastLogins = false;
                try {
                    together.arrive_and_wait();
                    client.openSession();
                    step = QStringLiteral("logging in");
                    const bool accepted = client.logIn();
                    // The edits go out together too, once every login is done.
                    pastLogins = true;
                    together.arrive_and_wait();
                    if (!accepted)
                        throw Exception(QStringLiteral("the login was refused"));
                    step = QStringLiteral("posting the edit");
                    const QList<ReconcileError> errors =
                        client.postSalary(before, before.rows[i], firstSalary + i);
                    if (!errors.isEmpty())
                        throw Exception(errors.constFirst().message);
                } catch (const Exception& error) {
                    if (!pastLogins)
                        together.arrive_and_drop();
                    std::lock_guard lock(failuresMutex);
                    failures.append(
                        QStringLiteral("client %1, %2: %3").arg(i).arg(step, error.message()));
                }
            });
        }
        for (std::thread& client : clients)
            client.join();
        EXPECT_TRUE(failures.isEmpty())
            << failures.size() << " of " << clientCount << " clients failed:\n"
            << failures.join(u'\n').toStdString();

        // Each edited record carries its client's salary, every other record is as it was.
        const DataPacket after = loggedIn()->server().GetRecords(ruvelProvider, {}, {}, -1);
        ASSERT_EQ(after.rows.size(), before.rows.size());
        const int salary = fieldIndex(before, QStringLiteral("SAL_ANUA"));
        QStringList wrong;
        for (int i = 0; i < before.rows.size(); ++i) {
            QList<Variant> expected = before.rows[i];
            if (i < clientCount)
                expected[salary] = firstSalary + i;
            const QList<Variant>* stored = findRow(after, expected);
            if (!stored)
                wrong.append(QStringLiteral("record %1 is gone").arg(i));
            else if ((*stored)[salary] != expected[salary])
                wrong.append(QStringLiteral("record %1 has the salary %2 instead of %3")
                                 .arg(i)
                                 .arg(VarToStr((*stored)[salary]), VarToStr(expected[salary])));
            else if (*stored != expected)
                wrong.append(QStringLiteral("record %1 changed").arg(i));
        }
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
        EXPECT_EQ(owner.run(storedEdits).toInt(), clientCount);
    }
};

TEST_P(LoadTest, AHundredClientsAtOnceAreServedAndEveryEditIsStoredOnce) {
    everyClientIsServedAndEveryEditStoredOnce();
}

// Far more calls at once than workers, as a busy server meets them.
class LoadTestOnTwoWorkers : public LoadTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--workers"), QStringLiteral("2")};
    }
};

TEST_P(LoadTestOnTwoWorkers, AHundredClientsAtOnceAreServedAndEveryEditIsStoredOnce) {
    everyClientIsServedAndEveryEditStoredOnce();
}

CNM_FOR_BOTH_ENGINES(LoadTest);
CNM_FOR_BOTH_ENGINES(LoadTestOnTwoWorkers);

} // namespace
} // namespace cnm::test
