// Messages no client of ours sends: each gets a clear status, and the server goes on serving.
#include "contract/ServerIdentity.h"
#include "contract/WireCodec.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"

#include <QStringView>

namespace cnm::test {
namespace {

namespace pb = cnmruvel::wire;

// gRPC's form for a method, /package.Service/Method. It is needed where rawUnary sends bytes that
// did not come from the generated client.
const std::string callPath = "/cnmruvel.wire.AppServerService/Call";

// The state of the session a call is sent under; token() brings that state about and returns the
// matching token.
enum class Token { None, MadeUp, Closed, NotLoggedIn, LoggedIn };

// The request is a function, so each message is built when its turn comes and the 80 MiB one does
// not exist while the other cases run.
struct HostileCall {
    const char* name;
    Token token;
    std::function<pb::CallRequest()> request;
    grpc::StatusCode expected;
};

// The arguments pass through the real encoder, so these messages are well formed and can be wrong
// only in the method or in what they give it.
pb::CallRequest methodCall(const char* method, const QList<Variant>& arguments) {
    pb::CallRequest request;
    request.set_method(method);
    for (const Variant& argument : arguments)
        wire::encode(argument, *request.add_arguments());
    return request;
}

// Takes a value already in wire form and skips the encoder, which lets a test send values built by
// hand that contradict themselves.
pb::CallRequest withArgument(const char* method, const pb::Variant& argument) {
    pb::CallRequest request;
    request.set_method(method);
    *request.add_arguments() = argument;
    return request;
}

// An integer is filled in as well, so the message is complete apart from its type code.
pb::Variant unknownTypeCode() {
    pb::Variant value;
    value.set_type(0x7777);
    value.set_integer(1);
    return value;
}

// The type code and the value disagree: the code is 3, yet the field that is set is the text.
pb::Variant integerCarryingText() {
    pb::Variant value;
    value.set_type(3);
    value.set_text("tres");
    return value;
}

pb::Variant nestedTooDeep() {
    pb::Variant value;
    value.set_type(0x200C);
    // Points at the innermost array so far. Each step adds one element to it and moves down into
    // that element, so the arrays nest instead of standing side by side.
    pb::Variant* level = &value;
    // The loop adds maxArrayDepth + 5 levels below the outermost array. The bound follows the
    // codec's own constant, so the message stays too deep if that limit is changed.
    for (int depth = 0; depth < wire::maxArrayDepth + 5; ++depth) {
        level = level->mutable_array()->add_elements();
        level->set_type(0x200C);
    }
    return value;
}

pb::Variant hugeArray() {
    // Larger than the server takes in one message.
    pb::Variant value;
    value.set_type(0x2011);
    // 80 * 1024 * 1024 is 83,886,080 bytes of content, before the few that frame it.
    value.set_bytes(std::string(80 * 1024 * 1024, 'x'));
    return value;
}

// The call has no arguments, so in the session cases the token is the only thing that can be
// wrong. Each case sends a copy of it.
const pb::CallRequest dateCall = methodCall("BuscarFechaServidor", {});

class HostileMessageTest : public DemoServerTest {
protected:
    // Opens a new session for each case that needs one, so no case depends on what an earlier
    // message did to its session.
    std::string token(RawClient& client, Token kind) {
        switch (kind) {
        case Token::None:
            return {};
        case Token::MadeUp:
            return "00112233445566778899aabbccddeeff";
        // This token did belong to a logged-in session, unlike the made-up one, and the close is
        // checked because the case means nothing if it failed.
        case Token::Closed: {
            const std::string closed = client.openLoggedIn();
            EXPECT_TRUE(client.closeSession(closed).ok());
            return closed;
        }
        case Token::NotLoggedIn:
            return client.openSession(QStringView(ModuleClassicGUID).toString());
        case Token::LoggedIn:
            return client.openLoggedIn();
        }
        return {};
    }
};

TEST_P(HostileMessageTest, EachMessageGetsItsStatusAndOthersAreStillServed) {
    // The first four cases send the same valid call and differ in the session alone. The others
    // have a logged-in session, so their status must come from the message itself.
    const HostileCall cases[] = {
        {"no session", Token::None, [] { return dateCall; }, grpc::StatusCode::UNAUTHENTICATED},
        {"made-up session", Token::MadeUp, [] { return dateCall; },
         grpc::StatusCode::UNAUTHENTICATED},
        {"closed session", Token::Closed, [] { return dateCall; },
         grpc::StatusCode::UNAUTHENTICATED},
        {"before login", Token::NotLoggedIn, [] { return dateCall; },
         grpc::StatusCode::FAILED_PRECONDITION},
        {"unknown method", Token::LoggedIn, [] { return methodCall("FormatDisk", {}); },
         grpc::StatusCode::UNIMPLEMENTED},
        {"missing arguments", Token::LoggedIn, [] { return methodCall("ProgramLogin", {1}); },
         grpc::StatusCode::INVALID_ARGUMENT},
        {"array for a text", Token::LoggedIn,
         [] {
             return methodCall("ActualizarSalidas", {VarArrayOf({1, 2})});
         },
         grpc::StatusCode::INVALID_ARGUMENT},
        {"unknown type code", Token::LoggedIn,
         [] { return withArgument("AsignaEmpresa", unknownTypeCode()); },
         grpc::StatusCode::INVALID_ARGUMENT},
        {"value of another type", Token::LoggedIn,
         [] { return withArgument("AsignaEmpresa", integerCarryingText()); },
         grpc::StatusCode::INVALID_ARGUMENT},
        {"arrays nested too deep", Token::LoggedIn,
         [] { return withArgument("AsignaEmpresa", nestedTooDeep()); },
         grpc::StatusCode::INVALID_ARGUMENT},
        {"huge array", Token::LoggedIn, [] { return withArgument("AsignaEmpresa", hugeArray()); },
         grpc::StatusCode::RESOURCE_EXHAUSTED},
    };
    // One client sends all the messages, so a server that stopped after one of them would make the
    // later cases fail too.
    RawClient client(plainChannel(server.port()));
    for (const HostileCall& hostile : cases) {
        const grpc::Status status = client.call(token(client, hostile.token), hostile.request());
        // EXPECT lets the loop go on after a wrong status, and the case's name in the output tells
        // which message it was.
        EXPECT_EQ(status.error_code(), hostile.expected)
            << hostile.name << ": " << status.error_message();
        EXPECT_FALSE(status.error_message().empty()) << hostile.name;
    }

    // Bytes that are no message, a message cut short, a method the service does not have.
    const std::string session = client.openLoggedIn();
    // A correct message in its serialised form; below it is cut in half once and once sent whole
    // to a method that does not exist.
    const std::string valid =
        methodCall("ActualizarSalidas", {QStringLiteral("fin")}).SerializeAsString();
    // For bytes that cannot be read the test asks for a failure but fixes no status code. The same
    // holds for the message cut short.
    EXPECT_FALSE(client.rawUnary(session, callPath, "\xff\xff\xff\xff\x0f garbage").ok());
    EXPECT_FALSE(client.rawUnary(session, callPath, valid.substr(0, valid.size() / 2)).ok());
    // The message is whole and the session logged in, which leaves the path as the reason for the
    // refusal.
    EXPECT_EQ(client.rawUnary(session, "/cnmruvel.wire.AppServerService/Drop", valid).error_code(),
              grpc::StatusCode::UNIMPLEMENTED);

    // Classes the server does not serve.
    for (const QString& classId : {QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
                                   QStringLiteral("not a class")}) {
        // openSession returns an empty token on failure and puts the reason here.
        grpc::Status refused;
        EXPECT_TRUE(client.openSession(classId, &refused).empty());
        EXPECT_EQ(refused.error_code(), grpc::StatusCode::NOT_FOUND);
    }

    // Another client is served as before.
    auto other = loggedInSession(server.port());
    // A new connection with the product's own client must log in and get rows, which shows that
    // the server still takes new work.
    EXPECT_FALSE(other->GetRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, 3).rows.isEmpty());
    // The session that carried the unreadable bytes must still answer as well: a bad message costs
    // its sender that call, not the session.
    EXPECT_TRUE(client.getRecords(session, QStringLiteral("DtsPNmRuvel")).ok());
}

INSTANTIATE_TEST_SUITE_P(Engines, HostileMessageTest, testing::Values(server::Engine::SQLite),
                         engineName);

} // namespace
} // namespace cnm::test
