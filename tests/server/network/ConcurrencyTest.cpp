// Many clients at once against the real server program, on both engines.
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/RuvelEdits.h"

#include <QStringList>
#include <atomic>
#include <barrier>
#include <thread>

namespace cnm::test {
namespace {

// Runs clients in parallel and checks that optimistic updates neither lose nor wrongly reject
// edits. The first test has 20 writers, each on a row of its own, beside 20 readers; the second
// lets two clients race for one row from the same starting copy. Both go through `runTogether`,
// which joins its threads before returning, so the checks that follow see finished work.
constexpr int writerCount = 20;
constexpr int editsPerWriter = 200;
constexpr int readerCount = 20;
constexpr int readsPerReader = 200;

class ConcurrencyTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        // Every client may have a call running at once.
        return {QStringLiteral("--workers"), QStringLiteral("64")};
    }

    // Runs each of `count` workers on a thread of its own and collects their failures.
    template <typename Work> QStringList runTogether(int count, Work work) {
        QStringList failures;
        std::mutex mutex;
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            // An exception leaving a thread's function would end the whole program, so it is
            // caught here and kept as text. The failing worker stops; the others carry on.
            threads.emplace_back([&, i] {
                try {
                    work(i);
                } catch (const Exception& error) {
                    std::lock_guard lock(mutex);
                    failures.append(error.message());
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        return failures;
    }
};

TEST_P(ConcurrencyTest, WritersOfTheirOwnRowsAndReadersLoseNothing) {
    const DataPacket initial =
        loggedInSession(server.port())->GetRecords(ruvelProvider, {}, {}, -1);
    ASSERT_GE(initial.rows.size(), writerCount);
    std::atomic<int> reconcileErrors = 0;

    const QStringList failures = runTogether(writerCount + readerCount, [&](int worker) {
        auto session = loggedInSession(server.port());
        // Workers 0 to 19 write and 20 to 39 read.
        if (worker >= writerCount) {
            for (int i = 0; i < readsPerReader; ++i)
                session->GetRecords(ruvelProvider, {}, {}, 20);
            return;
        }
        // The writer's own copy of its row, kept in step by `storeEdit` after each apply. Without
        // that step the next delta would start from outdated values and be rejected as a conflict.
        QList<Variant> row = initial.rows[worker];
        for (int edit = 1; edit <= editsPerWriter; ++edit) {
            // Stamps don't overlap between writers: worker 0 uses 1 to 200, worker 1 uses 201 to
            // 400.
            const DeltaRow change =
                ruvelEdit(initial, row, edit, auditStamp(worker * editsPerWriter + edit));
            reconcileErrors +=
                session->ApplyUpdates(ruvelProvider, {}, Delta{initial.fields, {change}}, 0).size();
            storeEdit(row, change);
        }
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_EQ(reconcileErrors, 0);

    const DataPacket after = loggedInSession(server.port())->GetRecords(ruvelProvider, {}, {}, -1);
    for (int worker = 0; worker < writerCount; ++worker) {
        const QList<Variant>* row = findRow(after, initial.rows[worker]);
        ASSERT_NE(row, nullptr);
        // The last edit must be the one left standing: salary 200 and, for worker 3, stamp 3 * 200
        // + 200 = 800.
        EXPECT_EQ((*row)[fieldIndex(after, QStringLiteral("SAL_ANUA"))].toDouble(), editsPerWriter);
        EXPECT_EQ((*row)[fieldIndex(after, QStringLiteral("ACT_HORA"))].toDateTime(),
                  auditStamp(worker * editsPerWriter + editsPerWriter));
    }
}

TEST_P(ConcurrencyTest, OfTwoEditsOfTheSameRowExactlyOneWins) {
    const DataPacket initial =
        loggedInSession(server.port())->GetRecords(ruvelProvider, {}, {}, -1);
    constexpr int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        // Both clients hold the row as it is now and send their edits at the same moment.
        const DataPacket current =
            loggedInSession(server.port())->GetRecords(ruvelProvider, {}, {}, -1);
        const QList<Variant> row = *findRow(current, initial.rows[0]);
        std::atomic<int> errors = 0;
        // Each client logs in before waiting here, so the time a login takes does not separate the
        // two applies.
        std::barrier ready(2);
        const QStringList failures = runTogether(2, [&](int client) {
            auto session = loggedInSession(server.port());
            // The salary is 1 or 2 in every round, but the stamp is new each time: round 3 uses
            // 10006 and 10007. An edit therefore still changes the row when its salary is already
            // stored.
            const DeltaRow change =
                ruvelEdit(initial, row, client + 1, auditStamp(10000 + round * 2 + client));
            ready.arrive_and_wait();
            errors +=
                session->ApplyUpdates(ruvelProvider, {}, Delta{initial.fields, {change}}, 0).size();
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
        // Zero errors would mean one edit silently overwrote the other; two would mean both were
        // rejected.
        EXPECT_EQ(errors, 1) << "round " << round;
    }
}

CNM_FOR_BOTH_ENGINES(ConcurrencyTest);

} // namespace
} // namespace cnm::test
