/*
 * Gives one test client its own TLS connection to a local server, with session, login and salary
 * edit on top of GrpcAppServer. The constructor prepares the channel, openSession() must come
 * next, and logIn() and postSalary() work on the session it made. An interceptor on the channel
 * copies the final status of each call into a CallStatus shared with the client. lastStatus()
 * reads it from there, so the status can be had even where GrpcAppServer reports a failure in its
 * own way.
 */
#include "tests/server/network/LoadClient.h"

#include "contract/ServerIdentity.h"
#include "platform/Exceptions.h"
#include "remote/GrpcStatusName.h"
#include "server/DemoData.h"

#include <QFile>
#include <QStringView>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/client_interceptor.h>
#include <mutex>
#include <optional>

namespace cnm::test {

// Written by gRPC when a call ends, read by the client's thread.
struct LoadClient::CallStatus {
    // Guards last, which the interceptor writes and lastStatus() reads, possibly on different
    // threads.
    std::mutex mutex;
    std::optional<grpc::Status> last;
};

namespace {

namespace gx = grpc::experimental;

// Keeps the status of every call of the channel where its client can read it.
class StatusRecorder : public gx::Interceptor {
public:
    explicit StatusRecorder(std::shared_ptr<LoadClient::CallStatus> last)
        : last_(std::move(last)) {}

    // gRPC calls this at several points of a call. The final status exists at POST_RECV_STATUS, so
    // the other points are passed on untouched.
    void Intercept(gx::InterceptorBatchMethods* methods) override {
        if (methods->QueryInterceptionHookPoint(gx::InterceptionHookPoints::POST_RECV_STATUS)) {
            std::lock_guard lock(last_->mutex);
            // The status is copied because the one pointed to belongs to the call and goes away
            // with it.
            last_->last = *methods->GetRecvStatus();
        }
        // Needed at every point, handled or not: the call does not continue until Proceed() is
        // called.
        methods->Proceed();
    }

private:
    std::shared_ptr<LoadClient::CallStatus> last_;
};

// Makes one recorder per call, all writing to the same CallStatus. The shared pointer keeps that
// object alive for as long as the channel or one of its calls may still write to it.
class StatusRecorderFactory : public gx::ClientInterceptorFactoryInterface {
public:
    explicit StatusRecorderFactory(std::shared_ptr<LoadClient::CallStatus> last)
        : last_(std::move(last)) {}

    gx::Interceptor* CreateClientInterceptor(gx::ClientRpcInfo*) override {
        // gRPC takes ownership of the interceptor and deletes it with the call.
        return new StatusRecorder(last_);
    }

private:
    std::shared_ptr<LoadClient::CallStatus> last_;
};

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// Raises an exception for a missing field instead of returning -1, so callers can use the result
// as an index unchecked. Names are compared without regard to case.
int fieldIndex(const DataPacket& layout, const QString& name) {
    for (int i = 0; i < layout.fields.size(); ++i)
        if (layout.fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw Exception(QStringLiteral("The packet has no field %1").arg(name));
}

} // namespace

LoadClient::LoadClient(int port, const std::string& authorityPem)
    : lastStatus_(std::make_shared<CallStatus>()),
      serverName_(QStringLiteral("127.0.0.1:%1").arg(port)) {
    grpc::SslCredentialsOptions tls;
    // These roots replace the default ones, so a server whose certificate comes from another
    // authority is rejected.
    tls.pem_root_certs = authorityPem;
    grpc::ChannelArguments arguments;
    arguments.SetSslTargetNameOverride("localhost");
    // Without it, channels to the same target share one TCP connection.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    std::vector<std::unique_ptr<gx::ClientInterceptorFactoryInterface>> interceptors;
    interceptors.push_back(std::make_unique<StatusRecorderFactory>(lastStatus_));
    // Creating the channel does not wait for a connection. A server that cannot be reached shows
    // at the first call, not here.
    channel_ = gx::CreateCustomChannelWithInterceptors(
        serverName_.toStdString(), grpc::SslCredentials(tls), arguments, std::move(interceptors));
}

// Calling it again replaces the session, and the new one is opened before the old one is
// destroyed.
void LoadClient::openSession() {
    session_ = std::make_unique<GrpcAppServer>(channel_, serverName_,
                                               Guid::fromString(text(ModuleClassicGUID)));
}

// The values are told apart by their position in the array. An empty user selects the demo
// administrator's code and password together, so a password given without a user is not used.
bool LoadClient::logIn(const QString& user, const QString& password) {
    Variant login = VarArrayOf(
        {QStringLiteral("KEY"), user.isEmpty() ? text(server::DemoAdministratorCode) : user,
         user.isEmpty() ? text(server::DemoAdministratorPassword) : password, QStringLiteral("C"),
         1, QStringLiteral("ZNmRuvel"), QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
    Variant reply;
    QString error;
    // Status 2 alone counts as accepted; for anything else the reason can be read from
    // lastStatus() only if the call itself failed.
    return session_->ProgramLogin(login, reply, error) == 2;
}

QList<ReconcileError> LoadClient::postSalary(const DataPacket& layout, const QList<Variant>& row,
                                             double salary) {
    // The edit carries the row as it was read and a list of new values of the same length, empty
    // except for the salary. The row must therefore have its values in the order of the layout's
    // fields.
    DeltaRow edit{UpdateKind::Modify, row, QList<Variant>(row.size())};
    edit.newValues[fieldIndex(layout, QStringLiteral("SAL_ANUA"))] = salary;
    return session_->ApplyUpdates(QStringLiteral("DtsPNmRuvel"), {}, Delta{layout.fields, {edit}},
                                  0);
}

QString LoadClient::lastStatus() const {
    // Held to the end of the function, because status below refers to the shared object and a call
    // ending meanwhile would overwrite it.
    std::lock_guard lock(lastStatus_->mutex);
    if (!lastStatus_->last)
        return {};
    const grpc::Status& status = *lastStatus_->last;
    const QString code = statusCodeName(status.error_code());
    return status.ok()
               ? code
               : code + QStringLiteral(": ") + QString::fromStdString(status.error_message());
}

std::string readPemFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll().toStdString();
}

} // namespace cnm::test
