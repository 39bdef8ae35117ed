#pragma once

#include "platform/DataPacket.h"

#include <QList>
#include <QString>

namespace cnm {

// The application server as one client session sees it: the late-bound methods the module calls
// by name and the dataset providers. The in-process server and the network client both implement
// it. An instance belongs to the thread that created it. Provider calls raise an Exception
// (EDatabaseError for database errors) carrying the server's message.
class AppServer {
public:
    virtual ~AppServer() = default;

    // Named remote functions: request [name, args...], reply [error text, results...].
    virtual int Generic(Variant& request, Variant& reply) = 0;
    virtual void Set_Appserver(const QString& connectionKind, const QString& serverComputer) = 0;
    virtual int ProgramLogin(Variant& login, Variant& reply, QString& error) = 0;
    // statement: [SQL text, parameter values...]
    virtual int EjecutarSQL(Variant& statement, Variant& reply, QString& error) = 0;
    virtual Variant BuscarFechaServidor() = 0;
    virtual void AsignaEmpresa(const Variant& company) = 0;
    virtual void ActualizarSalidas(const QString& text) = 0;
    virtual int GenerarReporteWeb(Variant& first, Variant& second, QString& text) = 0;
    virtual void BuscarPathProgramaArreglo(Variant& program, QString value, QString& first,
                                           QString& second, Variant& reply) = 0;

    // Provider calls. An empty command text runs the provider's own statement. maxRows < 0
    // reads every row.
    virtual DataPacket GetRecords(const QString& provider, const QString& commandText,
                                  const QList<ProviderParam>& params, int maxRows) = 0;
    // Applies the delta in one transaction; when more than maxErrors rows fail (maxErrors < 0:
    // no limit) nothing is kept. Returns one error per failed row. commandText is the client's
    // statement the rows were read with (empty for the provider's own), which names the table
    // of providers that write where the client reads.
    virtual QList<ReconcileError> ApplyUpdates(const QString& provider, const QString& commandText,
                                               const Delta& delta, int maxErrors) = 0;
};

} // namespace cnm
