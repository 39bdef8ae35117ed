#pragma once

#include "contract/Guid.h"
#include "remote/GrpcAppServer.h"

#include <QString>
#include <grpcpp/channel.h>
#include <memory>
#include <string>

namespace cnm::test {

// One client of a crowd on a TLS server of 127.0.0.1: a connection of its own, the product's
// own client on it, and the status of its last call, so that a refusal can be told apart from
// another failure. Built for the load test and the load benchmark alike; belongs to one thread.
class LoadClient {
public:
    // Connects to the port trusting only `authorityPem` for the name "localhost"; opens no
    // session yet.
    LoadClient(int port, const std::string& authorityPem);
    LoadClient(const LoadClient&) = delete;
    LoadClient& operator=(const LoadClient&) = delete;

    // Opens a session of the module's classic class; raises Exception as GrpcAppServer does.
    void openSession();
    // The demo administrator unless another user is named; false when the server refused them.
    bool logIn(const QString& user = {}, const QString& password = {});
    // The session; openSession first.
    GrpcAppServer& server() { return *session_; }

    // Posts one edit of a PTU record as `layout` describes them: `row` with a new annual
    // salary. Returns the provider's reconcile errors.
    QList<ReconcileError> postSalary(const DataPacket& layout, const QList<Variant>& row,
                                     double salary);

    // How the last call ended: "OK", or the status and the server's message
    // ("RESOURCE_EXHAUSTED: ..."); empty before any call.
    QString lastStatus() const;

    // What the last call ended with, kept by an interceptor of the channel.
    struct CallStatus;

private:
    std::shared_ptr<CallStatus> lastStatus_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<GrpcAppServer> session_;
    QString serverName_;
};

// The PEM text of a file; raises Exception when it cannot be read.
std::string readPemFile(const QString& path);

} // namespace cnm::test
