#pragma once

#include "platform/Variant.h"
#include "proto/appserver.grpc.pb.h"
#include "remote/GrpcAppServer.h"

#include <memory>
#include <string>

namespace cnm::test {

// A plain-text channel to a test server on 127.0.0.1.
std::shared_ptr<grpc::Channel> plainChannel(int port);

// The login array as the master form sends it.
Variant loginArray(const QString& user, const QString& password);

// A network session of the module's classic class, logged in (the demo administrator unless
// another user is named); fails the test when the login fails.
std::unique_ptr<GrpcAppServer> loggedInSession(int port, const QString& user = {},
                                               const QString& password = {});

// The raw protocol, for what our own client never sends.
class RawClient {
public:
    explicit RawClient(std::shared_ptr<grpc::Channel> channel);

    // Opens a session; empty when the server refuses, with its status in `status`.
    std::string openSession(const QString& classId, grpc::Status* status = nullptr);
    // Opens and logs in as the demo administrator.
    std::string openLoggedIn();
    grpc::Status call(const std::string& session, const cnmruvel::wire::CallRequest& request,
                      cnmruvel::wire::CallReply* reply = nullptr);
    grpc::Status getRecords(const std::string& session, const QString& provider,
                            cnmruvel::wire::GetRecordsReply* reply = nullptr);
    grpc::Status closeSession(const std::string& session);
    // Sends `body` as the request of the method path, bypassing the generated code.
    grpc::Status rawUnary(const std::string& session, const std::string& methodPath,
                          const std::string& body);

    cnmruvel::wire::AppServerService::Stub& stub() { return *stub_; }

private:
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<cnmruvel::wire::AppServerService::Stub> stub_;
};

// A client context with the session's token and a deadline, as every call has.
void prepareContext(grpc::ClientContext& context, const std::string& session);

} // namespace cnm::test
