#pragma once

#include "contract/AppServer.h"
#include "server/UserRights.h"
#include "server/access/ClientContext.h"

#include <QList>
#include <QString>
#include <memory>

namespace cnm::server {

class ServerCore;

// One client's session on the server: nothing but ProgramLogin is served before a login
// succeeds, and every change is checked against the user's rights and companies here, whatever
// the client shows.
class ServerSession : public AppServer {
public:
    explicit ServerSession(std::shared_ptr<ServerCore> core);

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

    bool loggedIn() const { return loggedIn_; }
    const QString& userCode() const { return userCode_; }
    const UserRights& rights() const { return rights_; }
    const QList<int>& companies() const { return companies_; }
    int currentCompany() const { return currentCompany_; }
    int processId() const { return processId_; }
    // Whom the client statements of this session run for.
    ClientContext client() const;
    ServerCore& core() { return *core_; }
    // The network address the session's calls come from, empty in process: failed logins are
    // slowed down for it as well as for the user.
    void setPeer(const QString& address) { peer_ = address; }

private:
    void requireLogin(const char* call) const;
    bool mayUseCompany(int company) const;
    Variant loginReply(int rightsCompany);

    std::shared_ptr<ServerCore> core_;
    bool loggedIn_ = false;
    QString userCode_;
    QString programName_;
    QString connectionKind_;
    QString serverComputer_;
    UserRights rights_;
    QList<int> companies_;
    QStringList companyNames_;
    int currentCompany_ = 0;
    int processId_ = 0;
    QString peer_;
};

} // namespace cnm::server
