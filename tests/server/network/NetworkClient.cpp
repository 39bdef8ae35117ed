#include "tests/server/network/NetworkClient.h"

#include "contract/ServerIdentity.h"
#include "contract/WireCodec.h"
#include "server/DemoData.h"

#include <QStringView>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <gtest/gtest.h>

namespace cnm::test {
namespace {

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

Guid classicClass() {
    return Guid::fromString(text(ModuleClassicGUID));
}

} // namespace

std::shared_ptr<grpc::Channel> plainChannel(int port) {
    return grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                               grpc::InsecureChannelCredentials());
}

Variant loginArray(const QString& user, const QString& password) {
    return VarArrayOf({QStringLiteral("KEY"), user, password, QStringLiteral("C"), 1,
                       QStringLiteral("ZNmRuvel"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("DCOM")});
}

// An empty `user` selects the demo administrator's code and password together, so a password given
// without a user is ignored. EXPECT_EQ records a refused login without stopping, so the caller
// still receives the session object.
std::unique_ptr<GrpcAppServer> loggedInSession(int port, const QString& user,
                                               const QString& password) {
    auto session = std::make_unique<GrpcAppServer>(
        plainChannel(port), QStringLiteral("127.0.0.1:%1").arg(port), classicClass());
    Variant login = loginArray(user.isEmpty() ? text(server::DemoAdministratorCode) : user,
                               user.isEmpty() ? text(server::DemoAdministratorPassword) : password);
    Variant reply;
    QString error;
    EXPECT_EQ(session->ProgramLogin(login, reply, error), 2) << error.toStdString();
    return session;
}

// An empty token adds no cnm-session entry, which is how openSession calls before a token exists.
// The deadline is a point in time, 30 seconds from here, so prepare the context just before its
// call.
void prepareContext(grpc::ClientContext& context, const std::string& session) {
    if (!session.empty())
        context.AddMetadata("cnm-session", session);
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
}

// channel_ is declared before stub_ and so is initialised first; the stub must be made from the
// member, as the parameter has been moved from by then.
RawClient::RawClient(std::shared_ptr<grpc::Channel> channel)
    : channel_(std::move(channel)), stub_(cnmruvel::wire::AppServerService::NewStub(channel_)) {}

std::string RawClient::openSession(const QString& classId, grpc::Status* status) {
    grpc::ClientContext context;
    prepareContext(context, {});
    cnmruvel::wire::OpenSessionRequest request;
    request.set_class_id(classId.toStdString());
    cnmruvel::wire::OpenSessionReply reply;
    const grpc::Status result = stub_->OpenSession(&context, request, &reply);
    if (status)
        *status = result;
    return result.ok() ? reply.session() : std::string();
}

std::string RawClient::openLoggedIn() {
    const std::string session = openSession(text(ModuleClassicGUID));
    cnmruvel::wire::CallRequest request;
    request.set_method("ProgramLogin");
    wire::encode(
        loginArray(text(server::DemoAdministratorCode), text(server::DemoAdministratorPassword)),
        *request.add_arguments());
    // Arguments go by position: after the login array come an empty Variant and an empty string,
    // in the places that `reply` and `error` take in ProgramLogin.
    wire::encode(Variant(), *request.add_arguments());
    wire::encode(QString(), *request.add_arguments());
    cnmruvel::wire::CallReply reply;
    const grpc::Status status = call(session, request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    EXPECT_EQ(wire::decode(reply.result()).toInt(), 2);
    return session;
}

grpc::Status RawClient::call(const std::string& session, const cnmruvel::wire::CallRequest& request,
                             cnmruvel::wire::CallReply* reply) {
    grpc::ClientContext context;
    prepareContext(context, session);
    // The stub needs a message to write into, so a caller that passes null gets this local one,
    // dropped on return.
    cnmruvel::wire::CallReply ignored;
    return stub_->Call(&context, request, reply ? reply : &ignored);
}

grpc::Status RawClient::getRecords(const std::string& session, const QString& provider,
                                   cnmruvel::wire::GetRecordsReply* reply) {
    grpc::ClientContext context;
    prepareContext(context, session);
    cnmruvel::wire::GetRecordsRequest request;
    request.set_provider(provider.toStdString());
    request.set_max_rows(5);
    cnmruvel::wire::GetRecordsReply ignored;
    return stub_->GetRecords(&context, request, reply ? reply : &ignored);
}

grpc::Status RawClient::closeSession(const std::string& session) {
    grpc::ClientContext context;
    prepareContext(context, session);
    cnmruvel::wire::CloseSessionReply reply;
    return stub_->CloseSession(&context, {}, &reply);
}

grpc::Status RawClient::rawUnary(const std::string& session, const std::string& methodPath,
                                 const std::string& body) {
    grpc::GenericStub generic(channel_);
    grpc::ClientContext context;
    prepareContext(context, session);
    grpc::CompletionQueue queue;
    // The bytes of `body` go out unchanged, with no protobuf message built from them, so a test
    // can send what would not parse.
    const grpc::Slice slice(body);
    const grpc::ByteBuffer request(&slice, 1);
    auto call = generic.PrepareUnaryCall(&context, methodPath, request, &queue);
    call->StartCall();
    grpc::ByteBuffer response;
    grpc::Status status;
    call->Finish(&response, &status, &queue);
    void* tag = nullptr;
    bool ok = false;
    // Finish is the one operation on this queue, so this Next blocks until the call has ended, and
    // `status` is filled in only then.
    queue.Next(&tag, &ok);
    // gRPC wants a completion queue shut down and drained before it is destroyed; Next returns
    // false once nothing is left.
    queue.Shutdown();
    while (queue.Next(&tag, &ok)) {
    }
    return status;
}

} // namespace cnm::test
