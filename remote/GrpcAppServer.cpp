#include "remote/GrpcAppServer.h"

#include "contract/LongServerProcesses.h"
#include "contract/WireCodec.h"
#include "platform/Exceptions.h"
#include "remote/GrpcStatusName.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <grpcpp/client_context.h>
#include <thread>

namespace cnm {
namespace {

// gRPC accepts metadata keys in lower case only.
constexpr char sessionMetadataKey[] = "cnm-session";
// Closing must not hold up the form that goes away.
constexpr std::chrono::milliseconds closeDeadline = std::chrono::seconds(2);
// The pauses between attempts at a busy server: they double from the first to the longest.
constexpr std::chrono::milliseconds firstRetryPause{20};
constexpr std::chrono::milliseconds longestRetryPause{1000};

// The late-bound methods that only read or set what the session reads, and that may therefore
// be sent again whatever became of an earlier attempt.
bool isSafeToRepeat(const char* method) {
    // A method belongs here only if running it twice leaves the same state as running it once. One
    // that is not listed is sent again only when the server says that it had not started.
    static const QSet<QByteArray> safe{"ProgramLogin", "BuscarFechaServidor", "AsignaEmpresa",
                                       "Set_Appserver", "BuscarPathProgramaArreglo"};
    return safe.contains(QByteArray(method));
}

// The server marks the refusals it gave before any work began.
bool notStarted(const grpc::ClientContext& context) {
    // The trailing metadata exists only once the call has finished. The presence of the key
    // decides, its value is not read.
    return context.GetServerTrailingMetadata().count("cnm-not-started") > 0;
}

// Half the pause, and a random part of the other half: clients refused together do not all
// come back at the same moment.
std::chrono::milliseconds jittered(std::chrono::milliseconds pause) {
    // bounded excludes its upper limit, hence the 1 added. A pause of 20 gives 10 plus 0 to 10, so
    // 10 to 20 ms; a pause of 1000 gives 500 to 1000 ms.
    const auto half = pause.count() / 2;
    return std::chrono::milliseconds(
        half + QRandomGenerator::global()->bounded(static_cast<qint64>(half) + 1));
}

std::chrono::milliseconds deadlineSetting(const char* name, std::chrono::milliseconds fallback) {
    const QString text = qEnvironmentVariable(name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    // Fractions are allowed: "2.5" becomes 2500 ms. The range test is written as a negation so
    // that "nan", for which each comparison is false, is refused too.
    const double seconds = text.toDouble(&ok);
    // A day is more than any call may sensibly wait, and keeps the milliseconds in range.
    if (!ok || !(seconds > 0 && seconds <= 86400))
        throw Exception(QStringLiteral("The setting %1 must be a number of seconds between 0 and "
                                       "86400, not \"%2\"")
                            .arg(QLatin1String(name), text));
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QList<Variant> decodeList(const google::protobuf::RepeatedPtrField<cnmruvel::wire::Variant>& in) {
    QList<Variant> values;
    values.reserve(in.size());
    for (const cnmruvel::wire::Variant& value : in)
        values.append(wire::decode(value));
    return values;
}

// The reconcile errors must refer to rows of the delta that was sent.
void checkErrorsFit(const QList<ReconcileError>& errors, const Delta& delta) {
    for (const ReconcileError& error : errors) {
        // Rows count from 0: for a delta of 3 rows, 2 passes and 3 is refused.
        if (error.row >= delta.rows.size())
            throw EVariantError(QStringLiteral("a reconcile error names the row %1 of %2")
                                    .arg(error.row)
                                    .arg(delta.rows.size()));
        // An error may come without current values; if it has them, there must be one for each
        // field of the delta.
        if (!error.currentValues.isEmpty() && error.currentValues.size() != delta.fields.size())
            throw EVariantError(QStringLiteral("a reconcile error has %1 values for %2 fields")
                                    .arg(error.currentValues.size())
                                    .arg(delta.fields.size()));
    }
}

} // namespace

CallDeadlines CallDeadlines::fromSettings() {
    const CallDeadlines defaults;
    return {deadlineSetting("CNMRUVEL_SERVER_CONNECT_TIMEOUT", defaults.connect),
            deadlineSetting("CNMRUVEL_SERVER_CALL_TIMEOUT", defaults.call),
            deadlineSetting("CNMRUVEL_SERVER_PROCESS_TIMEOUT", defaults.process)};
}

// Returns only with an open session. If it raises, the destructor does not run, so no close
// request is sent for a session that was never taken over.
GrpcAppServer::GrpcAppServer(std::shared_ptr<grpc::ChannelInterface> channel, QString serverName,
                             const Guid& classId, CallDeadlines deadlines)
    : stub_(cnmruvel::wire::AppServerService::NewStub(std::move(channel))),
      serverName_(std::move(serverName)), deadlines_(deadlines) {
    cnmruvel::wire::OpenSessionRequest request;
    request.set_class_id(classId.toString().toStdString());
    cnmruvel::wire::OpenSessionReply reply;
    // Not wait-for-ready: a server that is down or refuses the handshake fails at once, with
    // the reason; only a busy one is asked again.
    const grpc::Status status = sendWithRetries(
        Repeat::IfNotStarted, deadlines_.connect, [&](grpc::ClientContext& context) {
            return stub_->OpenSession(&context, request, &reply);
        });
    if (!status.ok())
        raise(QStringLiteral("Opening a session"), status);
    // An empty identifier is refused here because prepare would leave it out, and later calls
    // would go out without a session.
    if (reply.session().empty())
        throw Exception(
            QStringLiteral("The application server at %1 opened no session").arg(serverName_));
    session_ = reply.session();
}

GrpcAppServer::~GrpcAppServer() {
    try {
        // Closing is tried once, without retries, and waits 2 seconds at most, or less when the
        // connect deadline is shorter: 500 ms stays 500 ms.
        grpc::ClientContext context;
        prepare(context,
                std::chrono::system_clock::now() + std::min(closeDeadline, deadlines_.connect));
        cnmruvel::wire::CloseSessionReply reply;
        stub_->CloseSession(&context, {}, &reply); // the outcome changes nothing here
    } catch (...) {
        // A destructor never throws; the server drops abandoned sessions itself.
    }
}

void GrpcAppServer::prepare(grpc::ClientContext& context,
                            std::chrono::system_clock::time_point deadline) const {
    // The deadline is a point in time and not a duration, so repeated attempts share it instead of
    // each starting a new wait.
    context.set_deadline(deadline);
    // Empty only while the session is being opened.
    if (!session_.empty())
        context.AddMetadata(sessionMetadataKey, session_);
}

// Sends until an attempt succeeds or there is no ground to repeat it, and returns the last status.
// A refusal marked as not started is repeated for both kinds of call until the whole deadline; an
// unreachable server is tried again only for Repeat::Safe, and for no longer than the connect
// deadline.
grpc::Status GrpcAppServer::sendWithRetries(Repeat repeat, std::chrono::milliseconds deadline,
                                            const Attempt& attempt) const {
    using Clock = std::chrono::system_clock;
    const Clock::time_point end = Clock::now() + deadline;
    // A server that cannot be reached for as long as a connection may take is down, not busy.
    const Clock::time_point unreachableEnd = std::min(end, Clock::now() + deadlines_.connect);
    std::chrono::milliseconds pause = firstRetryPause;
    for (;;) {
        // gRPC allows a ClientContext to serve one call only, so each attempt gets a new one.
        grpc::ClientContext context;
        prepare(context, end);
        const grpc::Status status = attempt(context);
        if (status.ok())
            return status;
        // Worked out before the tests, so a pause that would end at or after the limit is not
        // begun: the caller gets the failure at once.
        const Clock::time_point resume = Clock::now() + jittered(pause);
        const bool busy = notStarted(context) && resume < end;
        // UNAVAILABLE may also mean that the connection broke after the request had arrived, so
        // the work may have been done. That is why Repeat::IfNotStarted does not retry on it.
        const bool unreachable = repeat == Repeat::Safe &&
                                 status.error_code() == grpc::StatusCode::UNAVAILABLE &&
                                 resume < unreachableEnd;
        if (!busy && !unreachable)
            return status;
        std::this_thread::sleep_until(resume);
        // The pauses before the random part run 20, 40, 80, 160, 320, 640 and then stay at 1000
        // ms.
        pause = std::min(2 * pause, longestRetryPause);
    }
}

// Does not return: the callers go on to read the reply without another test.
void GrpcAppServer::raise(const QString& operation, const grpc::Status& status) const {
    // The server's own refusals are the messages the user must see.
    if (status.error_code() == grpc::StatusCode::FAILED_PRECONDITION)
        throw Exception(fromUtf8(status.error_message()));
    throw Exception(QStringLiteral("%1 on the application server at %2 failed: %3: %4")
                        .arg(operation, serverName_, statusCodeName(status.error_code()),
                             fromUtf8(status.error_message())));
}

// Turns a decoding error into an Exception that names the server and the operation. Other
// exceptions pass through unchanged.
void GrpcAppServer::readReply(const QString& operation, const std::function<void()>& read) const {
    try {
        read();
    } catch (const EVariantError& error) {
        throw Exception(
            QStringLiteral("The application server at %1 sent an unreadable reply to %2: %3")
                .arg(serverName_, operation, error.message()));
    }
}

void GrpcAppServer::call(const char* method, const QList<Variant>& arguments,
                         const std::function<void(const CallResult&)>& read) {
    call(method, arguments, read, deadlines_.call);
}

void GrpcAppServer::call(const char* method, const QList<Variant>& arguments,
                         const std::function<void(const CallResult&)>& read,
                         std::chrono::milliseconds deadline) {
    cnmruvel::wire::CallRequest request;
    request.set_method(method);
    for (const Variant& argument : arguments)
        wire::encode(argument, *request.add_arguments());

    cnmruvel::wire::CallReply reply;
    const QString name = QLatin1String(method);
    const grpc::Status status =
        sendWithRetries(isSafeToRepeat(method) ? Repeat::Safe : Repeat::IfNotStarted, deadline,
                        [&](grpc::ClientContext& context) {
                            reply.Clear();
                            return stub_->Call(&context, request, &reply);
                        });
    if (!status.ok())
        raise(QStringLiteral("The call %1").arg(name), status);
    readReply(name, [&] {
        if (reply.arguments_size() != request.arguments_size())
            throw EVariantError(QStringLiteral("%1 arguments came back for %2")
                                    .arg(reply.arguments_size())
                                    .arg(request.arguments_size()));
        read({wire::decode(reply.result()), decodeList(reply.arguments())});
    });
}

// The shared form of the methods with two in-out Variants, an in-out text and an integer status.
// The positions in the list sent are those read back: 0, 1 and 2.
int GrpcAppServer::callWithStatus(const char* method, Variant& first, Variant& second,
                                  QString& text) {
    int status = 0;
    call(method, {first, second, text}, [&](const CallResult& result) {
        status = result.result.toInt();
        // Converted before the Variants are assigned, so that if the conversion raises, first and
        // second keep the caller's values.
        text = VarToStr(result.arguments[2]);
        first = result.arguments[0];
        second = result.arguments[1];
    });
    return status;
}

int GrpcAppServer::Generic(Variant& request, Variant& reply) {
    const bool longProcess =
        request.isArray() && request.highBound() >= 0 && isLongServerProcess(request[0].toString());
    int status = 0;
    call(
        "Generic", {request, reply},
        [&](const CallResult& result) {
            status = result.result.toInt();
            request = result.arguments[0];
            reply = result.arguments[1];
        },
        longProcess ? deadlines_.process : deadlines_.call);
    return status;
}

// The result is ignored, but a failed status or a wrong number of returned arguments still raises.
void GrpcAppServer::Set_Appserver(const QString& connectionKind, const QString& serverComputer) {
    call("Set_Appserver", {connectionKind, serverComputer}, [](const CallResult&) {});
}

int GrpcAppServer::ProgramLogin(Variant& login, Variant& reply, QString& error) {
    return callWithStatus("ProgramLogin", login, reply, error);
}

// Not in the list of isSafeToRepeat: a statement that may already have run is not sent a second
// time.
int GrpcAppServer::EjecutarSQL(Variant& statement, Variant& reply, QString& error) {
    return callWithStatus("EjecutarSQL", statement, reply, error);
}

Variant GrpcAppServer::BuscarFechaServidor() {
    Variant date;
    call("BuscarFechaServidor", {}, [&](const CallResult& result) { date = result.result; });
    return date;
}

void GrpcAppServer::AsignaEmpresa(const Variant& company) {
    call("AsignaEmpresa", {company}, [](const CallResult&) {});
}

void GrpcAppServer::ActualizarSalidas(const QString& text) {
    call("ActualizarSalidas", {text}, [](const CallResult&) {});
}

int GrpcAppServer::GenerarReporteWeb(Variant& first, Variant& second, QString& text) {
    return callWithStatus("GenerarReporteWeb", first, second, text);
}

void GrpcAppServer::BuscarPathProgramaArreglo(Variant& program, QString value, QString& first,
                                              QString& second, Variant& reply) {
    call("BuscarPathProgramaArreglo", {program, value, first, second, reply},
         [&](const CallResult& result) {
             // Both texts are converted into locals first, so a conversion that raises leaves all
             // four in-out parameters as they were. Position 1 is `value`, which is passed by
             // copy, so what comes back for it is dropped.
             QString firstText = VarToStr(result.arguments[2]);
             QString secondText = VarToStr(result.arguments[3]);
             program = result.arguments[0];
             first = std::move(firstText);
             second = std::move(secondText);
             reply = result.arguments[4];
         });
}

DataPacket GrpcAppServer::GetRecords(const QString& provider, const QString& commandText,
                                     const QList<ProviderParam>& params, int maxRows) {
    cnmruvel::wire::GetRecordsRequest request;
    request.set_provider(provider.toStdString());
    request.set_command_text(commandText.toStdString());
    wire::encode(params, *request.mutable_params());
    request.set_max_rows(maxRows);

    // A packet is a million small messages: parsed into an arena, they cost one free.
    google::protobuf::Arena arena;
    // The arena owns the reply: it must not be deleted, and it is gone when this method returns,
    // so the packet is decoded before that.
    auto* reply = google::protobuf::Arena::CreateMessage<cnmruvel::wire::GetRecordsReply>(&arena);
    // Reading is repeated even when the server could not be reached, since a second read replaces
    // the first.
    const grpc::Status status =
        sendWithRetries(Repeat::Safe, deadlines_.call, [&](grpc::ClientContext& context) {
            reply->Clear();
            return stub_->GetRecords(&context, request, reply);
        });
    if (!status.ok())
        raise(QStringLiteral("Reading %1").arg(provider), status);
    DataPacket packet;
    readReply(QStringLiteral("GetRecords"), [&] { packet = wire::decode(reply->packet()); });
    return packet;
}

QList<ReconcileError> GrpcAppServer::ApplyUpdates(const QString& provider,
                                                  const QString& commandText, const Delta& delta,
                                                  int maxErrors) {
    cnmruvel::wire::ApplyUpdatesRequest request;
    request.set_provider(provider.toStdString());
    request.set_command_text(commandText.toStdString());
    wire::encode(delta, *request.mutable_delta());
    request.set_max_errors(maxErrors);

    cnmruvel::wire::ApplyUpdatesReply reply;
    // A save whose answer was lost may have been carried out, and sending it again could apply the
    // delta twice. Only a refusal marked as not started is repeated.
    const grpc::Status status =
        sendWithRetries(Repeat::IfNotStarted, deadlines_.call, [&](grpc::ClientContext& context) {
            reply.Clear();
            return stub_->ApplyUpdates(&context, request, &reply);
        });
    if (!status.ok())
        raise(QStringLiteral("Saving %1").arg(provider), status);
    QList<ReconcileError> errors;
    readReply(QStringLiteral("ApplyUpdates"), [&] {
        errors = wire::decode(reply.errors());
        // Checked inside readReply, so a misfit is reported as an unreadable reply. The server has
        // already answered by then, so this exception does not mean that nothing was saved.
        checkErrorsFit(errors, delta);
    });
    return errors;
}

} // namespace cnm
