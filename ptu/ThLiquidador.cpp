#include "ptu/ThLiquidador.h"

#include "contract/LongServerProcesses.h"
#include "contract/ServerIdentity.h"
#include "platform/Exceptions.h"
#include "remote/ConnectionSetup.h"
#include "remote/RemoteCall.h"
#include "remote/SDCOMConnection.h"

#include <memory>

namespace cnm {
namespace {

// The thread's form of the login takes 1 as its only success.
constexpr int loginAccepted = 1;

} // namespace

TThLiquidador::TThLiquidador(MailingSession session, QObject* parent)
    : QThread(parent), session_(std::move(session)) {
    setObjectName(QStringLiteral("ThLiquidador"));
}

TThLiquidador::~TThLiquidador() {
    wait();
}

void TThLiquidador::run() {
    try {
        execute();
    } catch (const std::exception& error) {
        FInResultado = 1;
        FStError = QStringLiteral("Error en la ejecución de la Liquidación: ") +
                   QString::fromUtf8(error.what());
    }
}

void TThLiquidador::execute() {
    // Made here and gone when this returns, however it returns: the stop step.
    auto connection = std::make_unique<SDCOMConnection>();
    connection->setObjectName(QStringLiteral("FDcomCnction"));
    SetupServerConnection(*connection, session_.connectionKind, session_.serverComputer,
                          ModuleServerIdentity());
    Variant login = session_.login;
    Variant reply;
    QString error;
    if (connection->appServer().ProgramLogin(login, reply, error) != loginAccepted)
        throw Exception(QStringLiteral("Error al iniciar sesión: ") + error);
    // The session starts on the rights company; the form may be on another of the user's.
    connection->appServer().AsignaEmpresa(VarArrayOf({session_.company}));

    Variant results;
    FInResultado = ExecRemoteFunctionTS(*connection, EnviarEmailFunction, FDataIn, results, error);
    FSlLogEmail = VarToStr(ValOfVarArray(results, 0, QString()));
    if (FInResultado != 0)
        FStError = error;
    connection->Close();
}

} // namespace cnm
