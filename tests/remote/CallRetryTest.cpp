// When our network client sends a call again: against a server that answers each call as a
// script says, so that every kind of refusal can be shown.
#include "platform/Exceptions.h"
#include "proto/appserver.grpc.pb.h"
#include "remote/GrpcAppServer.h"

#include <QList>
#include <atomic>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>
#include <mutex>

namespace cnm {
namespace {

namespace wire = cnmruvel::wire;

// One answer of the scripted server: a status, marked or not as a call it never started.
struct Answer {
    // The defaults make Answer{} a plain success, and {unavailable} a refusal without the mark.
    grpc::StatusCode code = grpc::StatusCode::OK;
    bool notStarted = false;
};

// Opens every session, and answers the other calls with the script's next answer, then OK.
class ScriptedServer final : public wire::AppServerService::CallbackService {
public:
    // Port 0 lets the system choose, and port_ is filled in by the time BuildAndStart returns.
    // Calls can arrive from then on, which is fine because the other members are initialised
    // before this body runs.
    explicit ScriptedServer(QList<Answer> script) : script_(std::move(script)) {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
        builder.RegisterService(this);
        server_ = builder.BuildAndStart();
    }
    // Shuts the server down while the script, the lock and the counter still exist, since handlers
    // on the library's threads use them.
    ~ScriptedServer() override { server_->Shutdown(); }

    int port() const { return port_; }
    int calls() const { return calls_; }

    // Does not go through answer(), so opening a session neither uses up the script nor adds to
    // calls(). The count is thus that of the tested call alone.
    grpc::ServerUnaryReactor* OpenSession(grpc::CallbackServerContext* context,
                                          const wire::OpenSessionRequest*,
                                          wire::OpenSessionReply* reply) override {
        reply->set_session("s");
        return finish(context, Answer{});
    }
    // Serves both ProgramLogin and EjecutarSQL. Each passes three arguments by reference, so the
    // reply carries three values to hand back, all empty, beside the result.
    grpc::ServerUnaryReactor* Call(grpc::CallbackServerContext* context, const wire::CallRequest*,
                                   wire::CallReply* reply) override {
        wire::Variant empty;
        *reply->mutable_result() = empty;
        for (int i = 0; i < 3; ++i)
            *reply->add_arguments() = empty;
        return answer(context);
    }
    grpc::ServerUnaryReactor* GetRecords(grpc::CallbackServerContext* context,
                                         const wire::GetRecordsRequest*,
                                         wire::GetRecordsReply*) override {
        return answer(context);
    }
    grpc::ServerUnaryReactor* ApplyUpdates(grpc::CallbackServerContext* context,
                                           const wire::ApplyUpdatesRequest*,
                                           wire::ApplyUpdatesReply*) override {
        return answer(context);
    }

private:
    // Counts the attempt and takes the next scripted answer; once the script is used up, the
    // default answer is OK. With two refusals in the script, the third attempt succeeds and
    // calls() gives 3. The lock is needed because the library may run handlers on several threads.
    grpc::ServerUnaryReactor* answer(grpc::CallbackServerContext* context) {
        ++calls_;
        Answer next;
        {
            std::lock_guard lock(mutex_);
            if (!script_.isEmpty())
                next = script_.takeFirst();
        }
        return finish(context, next);
    }
    // The mark travels as trailing metadata and has to be added before Finish, which sends the
    // status and the metadata together. The default reactor belongs to the call's context, so
    // nothing here deletes it.
    static grpc::ServerUnaryReactor* finish(grpc::CallbackServerContext* context, Answer answer) {
        if (answer.notStarted)
            context->AddTrailingMetadata("cnm-not-started", "1");
        grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
        reactor->Finish(answer.code == grpc::StatusCode::OK
                            ? grpc::Status::OK
                            : grpc::Status(answer.code, "scripted"));
        return reactor;
    }

    std::mutex mutex_;
    QList<Answer> script_;
    std::atomic<int> calls_ = 0;
    int port_ = 0;
    std::unique_ptr<grpc::Server> server_;
};

enum class Kind { Read, Apply, Login, Statement };

// One row of the table: attempts counts the calls that reach the server, the first one included.
struct RetryCase {
    const char* name;
    Kind kind;
    QList<Answer> script;
    bool succeeds;
    int attempts;
};

constexpr auto unavailable = grpc::StatusCode::UNAVAILABLE;
constexpr auto exhausted = grpc::StatusCode::RESOURCE_EXHAUSTED;

class CallRetryTest : public testing::TestWithParam<RetryCase> {};

TEST_P(CallRetryTest, SendsAgainOnlyWhatMayRunTwice) {
    const RetryCase& test = GetParam();
    ScriptedServer server(test.script);
    // Both deadlines are 5 seconds, far longer than the few short scripts need, so the outcome
    // depends on the kind of refusal and not on time.
    GrpcAppServer client(
        grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(server.port()).toStdString(),
                            grpc::InsecureChannelCredentials()),
        QStringLiteral("scripted"), Guid(),
        CallDeadlines{std::chrono::seconds(5), std::chrono::seconds(5)});
    bool succeeded = true;
    try {
        Variant first;
        Variant second;
        QString text;
        switch (test.kind) {
        case Kind::Read:
            client.GetRecords(QStringLiteral("P"), {}, {}, -1);
            break;
        case Kind::Apply:
            client.ApplyUpdates(QStringLiteral("P"), {}, Delta{}, 0);
            break;
        case Kind::Login:
            client.ProgramLogin(first, second, text);
            break;
        case Kind::Statement:
            client.EjecutarSQL(first, second, text);
            break;
        }
    } catch (const Exception&) {
        // Only the suite's own exception counts as a refused call; another type would leave the
        // test body and fail it.
        succeeded = false;
    }
    EXPECT_EQ(succeeded, test.succeeds);
    EXPECT_EQ(server.calls(), test.attempts);
}

// The table sets out the rule. A read or a login is sent again after UNAVAILABLE, because running
// it twice does no harm. A change or a statement is sent again only when the server marked the
// call as not started. RESOURCE_EXHAUSTED needs the mark for a read too, and INTERNAL is final.
// ApplyNotStarted shows two marked refusals with different codes: both are followed by a new
// attempt, which makes 3.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CallRetryTest,
    testing::Values(
        RetryCase{"ReadUnavailable", Kind::Read, {{unavailable}, {unavailable}}, true, 3},
        RetryCase{"ReadBusy", Kind::Read, {{exhausted, true}}, true, 2},
        // A message too large is refused so too, and comes out the same the next time.
        RetryCase{"ReadExhaustedUnmarked", Kind::Read, {{exhausted}}, false, 1},
        RetryCase{"ReadOtherFailure", Kind::Read, {{grpc::StatusCode::INTERNAL}}, false, 1},
        RetryCase{"LoginUnavailable", Kind::Login, {{unavailable}}, true, 2},
        // The change may have been stored before the connection was lost.
        RetryCase{"ApplyUnavailable", Kind::Apply, {{unavailable}}, false, 1},
        RetryCase{
            "ApplyNotStarted", Kind::Apply, {{unavailable, true}, {exhausted, true}}, true, 3},
        RetryCase{"StatementUnavailable", Kind::Statement, {{unavailable}}, false, 1},
        RetryCase{"StatementBusy", Kind::Statement, {{exhausted, true}}, true, 2}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

TEST(CallRetryDeadlineTest, ABusyServerIsAskedUntilTheDeadlineAndNoLonger) {
    // The script must outlast the attempts, since a server that ran out of answers would say OK
    // and the expected exception would not come. 1000 entries are far more than the 19 attempts
    // allowed below.
    QList<Answer> alwaysBusy(1000, Answer{exhausted, true});
    ScriptedServer server(alwaysBusy);
    // Only the second deadline is shortened, to 400 ms; it is the one that ends this read.
    GrpcAppServer client(
        grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(server.port()).toStdString(),
                            grpc::InsecureChannelCredentials()),
        QStringLiteral("scripted"), Guid(),
        CallDeadlines{std::chrono::seconds(5), std::chrono::milliseconds(400)});
    EXPECT_THROW(client.GetRecords(QStringLiteral("P"), {}, {}, -1), Exception);
    // Growing pauses: a handful of attempts, not hundreds.
    EXPECT_GT(server.calls(), 1);
    // Together the two bounds show that the client did ask again and that it paused between
    // attempts.
    EXPECT_LT(server.calls(), 20);
}

} // namespace
} // namespace cnm
