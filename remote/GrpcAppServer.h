#pragma once

#include "contract/AppServer.h"
#include "contract/Guid.h"
#include "proto/appserver.grpc.pb.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace cnm {

// How long the calls of a network session may take.
struct CallDeadlines {
    std::chrono::milliseconds connect{std::chrono::seconds(10)}; // opening the session
    std::chrono::milliseconds call{std::chrono::seconds(60)};    // every later call
    // A remote function the server runs as a long process, reporting its progress as it goes.
    std::chrono::milliseconds process{std::chrono::hours(8)};

    // The settings CNMRUVEL_SERVER_CONNECT_TIMEOUT, CNMRUVEL_SERVER_CALL_TIMEOUT and
    // CNMRUVEL_SERVER_PROCESS_TIMEOUT (seconds), each defaulting as above; raises Exception for
    // a value that is not a positive number.
    static CallDeadlines fromSettings();
};

// A session on the network application server. Every method is one call over the channel;
// the arguments a method takes by reference come back from the server's reply. A busy server
// is asked again, after a growing pause with some randomness in it, until the call's deadline,
// whenever it said it had not started the call; an unreachable one, for as long as a
// connection may take, only with the calls that read (or log in), which may safely run twice.
// A failed call raises Exception naming the server; a refusal of the server's own carries its
// message as is. Belongs to the thread that created it, like every AppServer.
class GrpcAppServer : public AppServer {
public:
    // Opens a session of the class within the connect deadline; raises Exception when the
    // server cannot be reached or refuses. `serverName` names the server in messages.
    GrpcAppServer(std::shared_ptr<grpc::ChannelInterface> channel, QString serverName,
                  const Guid& classId, CallDeadlines deadlines = CallDeadlines::fromSettings());
    // Closes the session, best effort: the server also drops sessions that go away.
    ~GrpcAppServer() override;

    GrpcAppServer(const GrpcAppServer&) = delete;
    GrpcAppServer& operator=(const GrpcAppServer&) = delete;

    int Generic(Variant& request, Variant& reply) override;
    void Set_Appserver(const QString& connectionKind, const QString& serverComputer) override;
    int ProgramLogin(Variant& login, Variant& reply, QString& error) override;
    int EjecutarSQL(Variant& statement, Variant& reply, QString& error) override;
    Variant BuscarFechaServidor() override;
    void AsignaEmpresa(const Variant& company) override;
    void ActualizarSalidas(const QString& text) override;
    int GenerarReporteWeb(Variant& first, Variant& second, QString& text) override;
    void BuscarPathProgramaArreglo(Variant& program, QString value, QString& first, QString& second,
                                   Variant& reply) override;
    DataPacket GetRecords(const QString& provider, const QString& commandText,
                          const QList<ProviderParam>& params, int maxRows) override;
    QList<ReconcileError> ApplyUpdates(const QString& provider, const QString& commandText,
                                       const Delta& delta, int maxErrors) override;

private:
    struct CallResult {
        Variant result;
        QList<Variant> arguments; // as many as were sent
    };
    // Calls the late-bound method with every argument in order; `read` takes what it needs
    // from the reply.
    void call(const char* method, const QList<Variant>& arguments,
              const std::function<void(const CallResult&)>& read);
    void call(const char* method, const QList<Variant>& arguments,
              const std::function<void(const CallResult&)>& read,
              std::chrono::milliseconds deadline);
    // The methods of the form int M(Variant&, Variant&, QString&).
    int callWithStatus(const char* method, Variant& first, Variant& second, QString& text);

    // Whether a call may be sent again after it failed without a reply.
    enum class Repeat { Safe, IfNotStarted };
    using Attempt = std::function<grpc::Status(grpc::ClientContext&)>;
    // Runs `attempt` with a fresh context each time, all within one deadline, until it
    // succeeds or fails for good; returns its last status.
    grpc::Status sendWithRetries(Repeat repeat, std::chrono::milliseconds deadline,
                                 const Attempt& attempt) const;
    void prepare(grpc::ClientContext& context,
                 std::chrono::system_clock::time_point deadline) const;
    [[noreturn]] void raise(const QString& operation, const grpc::Status& status) const;
    // Runs `read` on a reply; a value that does not fit raises Exception naming the server.
    void readReply(const QString& operation, const std::function<void()>& read) const;

    std::unique_ptr<cnmruvel::wire::AppServerService::Stub> stub_;
    QString serverName_;
    CallDeadlines deadlines_;
    std::string session_;
};

} // namespace cnm
