// A server with fewer workers than clients: calls wait for a worker instead of being refused,
// a full queue refuses in a way the client may retry, and our client rides it out.
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/RuvelEdits.h"

#include <QStringList>
#include <barrier>
#include <grpcpp/client_context.h>
#include <mutex>
#include <thread>

namespace cnm::test {
namespace {

// Tests how calls from 40 clients fare when the server has a single worker. One fixture leaves the
// queue setting alone and expects each raw read to succeed; the other limits the queue to four,
// then checks the refusal a raw client receives and that GrpcAppServer sessions still store their
// edits. The load comes from `together`, which releases one thread per client at once. `rawRead`
// files results in a shared Outcomes, whose getters are read once those threads are joined.
constexpr int clients = 40;

// Runs `work(i)` for `count` clients on threads of their own, released together.
template <typename Work> void together(int count, Work work) {
    // The barrier opens when `count` threads have arrived, so it must match the number started
    // below; with fewer arrivals they would all block. `i` is captured by copy because the loop
    // goes on changing it.
    std::barrier start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            // Starting threads takes time; without this wait the first could finish before the
            // last began, and the calls would hardly overlap.
            start.arrive_and_wait();
            work(i);
        });
    // The threads hold references to `start` and `work`, so they must end before this function
    // returns.
    for (std::thread& thread : threads)
        thread.join();
}

// The outcomes of raw calls, made by many threads.
class Outcomes {
public:
    void add(const grpc::Status& status, const grpc::ClientContext& context) {
        std::lock_guard lock(mutex_);
        if (status.ok()) {
            ++succeeded_;
            return;
        }
        // Trailing metadata can be read only after the call has finished. A marked refusal with
        // code 8 is recorded as "8 <message> (not started)".
        const bool marked = context.GetServerTrailingMetadata().count("cnm-not-started") > 0;
        failures_.append(QStringLiteral("%1 %2%3")
                             .arg(static_cast<int>(status.error_code()))
                             .arg(QString::fromStdString(status.error_message()),
                                  marked ? QStringLiteral(" (not started)") : QString()));
    }
    // Takes no lock, as does `failures`: call them only when no thread is still adding.
    int succeeded() const { return succeeded_; }
    const QStringList& failures() const { return failures_; }

private:
    std::mutex mutex_;
    int succeeded_ = 0;
    QStringList failures_;
};

grpc::Status rawRead(RawClient& client, const std::string& session, Outcomes& outcomes) {
    // A ClientContext serves one call only, so each read makes its own, and it must live until
    // `add` has read its metadata.
    grpc::ClientContext context;
    prepareContext(context, session);
    cnmruvel::wire::GetRecordsRequest request;
    request.set_provider(ruvelProvider.toStdString());
    cnmruvel::wire::GetRecordsReply reply;
    const grpc::Status status = client.stub().GetRecords(&context, request, &reply);
    outcomes.add(status, context);
    return status;
}

class BusyServerTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--workers"), QStringLiteral("1"), QStringLiteral("--login-workers"),
                QStringLiteral("1")};
    }
};

TEST_P(BusyServerTest, CallsBeyondTheWorkersWaitTheirTurn) {
    // Raw clients, which never retry: whatever is not refused was waited for by the server.
    Outcomes outcomes;
    together(clients, [&](int) {
        // Connecting and logging in happen after the release, so the logins compete with each
        // other too.
        RawClient client(plainChannel(server.port()));
        const std::string session = client.openLoggedIn();
        for (int read = 0; read < 3; ++read)
            rawRead(client, session, outcomes);
    });
    // 40 clients with 3 reads each make 120 successes; a single refusal fails the test and its
    // text is printed.
    EXPECT_EQ(outcomes.succeeded(), 3 * clients) << outcomes.failures().join(u'\n').toStdString();
}

CNM_FOR_BOTH_ENGINES(BusyServerTest);

class FullQueueTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--workers"), QStringLiteral("1"), QStringLiteral("--queue"),
                QStringLiteral("4")};
    }
};

TEST_P(FullQueueTest, RefusesAsBusyWithTheMarkOfACallNotStarted) {
    std::vector<std::unique_ptr<RawClient>> raw;
    std::vector<std::string> sessions;
    // Sessions are opened one by one before the burst, so only reads can end up in `outcomes`.
    for (int i = 0; i < clients; ++i) {
        raw.push_back(std::make_unique<RawClient>(plainChannel(server.port())));
        sessions.push_back(raw.back()->openLoggedIn());
    }
    // Clients at once from one address, which may hold one waiting call of the four.
    Outcomes outcomes;
    // Whether a burst overfills the queue depends on timing, so up to 20 rounds of 40 reads are
    // tried, stopping after the first round with a failure.
    for (int round = 0; round < 20 && outcomes.failures().isEmpty(); ++round)
        together(clients, [&](int i) { rawRead(*raw[i], sessions[i], outcomes); });
    ASSERT_FALSE(outcomes.failures().isEmpty());
    // Compares the whole text, so another code, another message or a missing mark fails the test.
    for (const QString& failure : outcomes.failures())
        EXPECT_EQ(failure, QStringLiteral("%1 El servidor está ocupado; intente de nuevo (not "
                                          "started)")
                               .arg(static_cast<int>(grpc::StatusCode::RESOURCE_EXHAUSTED)));
    EXPECT_TRUE(server.log().contains(QStringLiteral("its address has as many calls waiting")))
        << server.log().toStdString();
}

TEST_P(FullQueueTest, OurClientRidesOutTheRefusalsAndEveryEditIsStoredOnce) {
    std::vector<std::unique_ptr<GrpcAppServer>> sessions;
    for (int i = 0; i < clients; ++i)
        sessions.push_back(loggedInSession(server.port()));
    // This snapshot is the base for the edits and for the final comparison. The size check keeps
    // `before.rows[i]` in range for clients 0 to 39.
    const DataPacket before = sessions[0]->GetRecords(ruvelProvider, {}, {}, -1);
    ASSERT_GE(before.rows.size(), clients);

    std::mutex mutex;
    QStringList failures;
    together(clients, [&](int i) {
        try {
            GrpcAppServer& session = *sessions[i];
            session.GetRecords(ruvelProvider, {}, {}, 100);
            const DeltaRow edit = ruvelEdit(before, before.rows[i], 1000.0 + i, auditStamp(i));
            // Rejected rows come back as a list rather than an exception; throwing the first one
            // sends both kinds of failure to the same list.
            const QList<ReconcileError> errors =
                session.ApplyUpdates(ruvelProvider, {}, Delta{before.fields, {edit}}, 0);
            if (!errors.isEmpty())
                throw Exception(errors.first().message);
            session.BuscarFechaServidor();
        } catch (const Exception& error) {
            std::lock_guard lock(mutex);
            failures.append(error.message());
        }
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // The server did refuse some of those calls: the client sent them again.
    EXPECT_TRUE(server.log().contains(QStringLiteral("refused a call from")));

    // Each client's row holds its edit; no other row changed.
    const DataPacket after = sessions[0]->GetRecords(ruvelProvider, {}, {}, -1);
    ASSERT_EQ(after.rows.size(), before.rows.size());
    // Rebuilds each client's edit from the same arguments, so row 7 must hold 1007 and stamp 7,
    // while rows from 40 on must equal the first snapshot.
    for (qsizetype i = 0; i < before.rows.size(); ++i) {
        QList<Variant> expected = before.rows[i];
        if (i < clients)
            storeEdit(expected, ruvelEdit(before, before.rows[i], 1000.0 + i, auditStamp(i)));
        const QList<Variant>* stored = findRow(after, expected);
        ASSERT_NE(stored, nullptr) << "row " << i;
        EXPECT_EQ(*stored, expected) << "row " << i;
    }
}

CNM_FOR_BOTH_ENGINES(FullQueueTest);

} // namespace
} // namespace cnm::test
