#pragma once

#include "contract/ServerIdentity.h"
#include "forms/FrmCliAncestro.h"
#include "forms/ZListComponents.h"
#include "forms/master/ClientRights.h"
#include "forms/master/DataModuleContext.h"
#include "forms/master/FormSession.h"
#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"
#include "remote/SDataSource.h"
#include "remote/ZDatasetLogList.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSplitter;
class QToolButton;

namespace cnm {

class GridColorMenu;
class RecordHooks;
class TZNavegador;
class TZSDBQbe;
class TZuveraDBgrid;
struct LoginReply;

// The generic maintenance form every module form derives from: the connection to the server,
// the login and the user's rights, the company combo, the grid over the main dataset with the
// record panel below it, the navigator, the query by example and the status line. A derived
// form binds dtsFrm and DBQbe1 to its main dataset, places its record panel in ScBFrm and calls
// FormCreate when it is first shown.
class TfrmFormaMaestro : public TFrmCliAncestro {
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);
    // FormDestroy: the hooks leave the main dataset as they found it.
    ~TfrmFormaMaestro() override;

    SDCOMConnection DCOMCnction;
    // Runs whatever single read a rule needs (provider DtsPTemporal on DCOMCnction).
    SClientDataSet CdsTemporal;
    // The data source of the grid and the record panel.
    SDataSource dtsFrm;

    QMenuBar* MainMenu;
    QMenu* Archivo1;
    QMenu* Edicion1;
    QMenu* Parametros1;
    QAction* DigiFlags1;
    QAction* LibreriasVinculadas1;
    QAction* CopiarRegistro1;
    QAction* CortarRegistro1;
    QAction* PegarRegistro1;
    TZNavegador* KNvgdrFrm;
    TZSDBQbe* DBQbe1;
    QToolButton* spCopiar;
    QToolButton* SpbCortar;
    QToolButton* SpbPegar;
    QToolButton* spbReporte;
    QToolButton* spbPreview;
    QComboBox* cmbEmpresa;
    QSplitter* SplitterFrm;
    TZuveraDBgrid* DBGFrm;
    QScrollArea* ScBFrm;
    QLabel* Panel4;     // the record count of the last query
    QLabel* pnlUsuario; // machine user : user code
    QLabel* pnlEmpresa; // the selected company, marked when it is the rights company
    QLabel* pnlMotor;   // the database engine's colour
    QLabel* InfoBde;    // engine, database, server and protocol

    // The module's program code on the server, set by the derived form before FormCreate.
    QString ProgramName;

    // The user of the session and the database engine the server named at login ("ORA",
    // "PG", "SQLITE" ...).
    const QString& CodiUsua() const { return dataModuleContext_.user; }
    void setCodiUsua(const QString& user) { dataModuleContext_.user = user; }
    const QString& Driver() const { return dataModuleContext_.engine; }
    void setDriver(const QString& driver) { dataModuleContext_.engine = driver; }

    // What the module's data modules read of this form.
    DataModuleContext& dataModuleContext() { return dataModuleContext_; }

    // Start-up: connects, logs in, applies the rights, fills the companies and selects the
    // rights company. Raises the connection's or the login's message, or the access check's
    // refusal; the form is then of no further use.
    void FormCreate(const FormSession& session, const ServerIdentity& identity);
    // The selected company: the company's empty query, the server told, the feature flags,
    // the captions and the currency. Derived forms extend it and call this one first.
    virtual void cmbEmpresaChange();
    // Saves changed grid colours (after asking) and tells the server the program is left.
    void FormClose();

    // The host's area limits the form: it may grow to the area less the host's borders.
    void CambiarTamano(int Alto, int Ancho);
    void CambiarAltura(int Alto);

    // The print and preview commands (spbPreview, spbReporte and the derived form's menu
    // entries): the derived form registers the handler of each, which then runs on a click
    // unless the main dataset has pending changes.
    void registerReportCommand(QAction* command, std::function<void()> handler);
    void registerReportCommand(QAbstractButton* command, std::function<void()> handler);
    void EventoClickReportes(QObject* command);

    // Copy, cut and paste of the current record of the main dataset.
    void spCopiarClick();
    void SpbCortarClick();
    void SpbPegarClick();

    const ClientRights& rights() const { return rights_; }
    bool Auditor() const { return rights_.auditor; }
    bool TrazaActiva() const { return gBoTraza; }
    int ProcessId() const { return processId_; }
    qint16 CantHilos() const { return gSmCantHilos; }
    const QStringList& FeatureFlags() const { return featureFlags_; }
    // The record count shown after the last query.
    int RecordCount() const { return recordCount_; }
    GridColorMenu& gridColorMenu() { return *gridColors_; }
    TZDatasetLogList& changeLogs() { return changeLogs_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The session the form started with.
    const FormSession& session() const { return session_; }
    // The eight elements the form logs in with (key, user, password, type letter, rights
    // company, program, address, kind), for another connection of the same session.
    Variant LoginArray() const;
    // The main dataset: the client dataset of dtsFrm.
    SClientDataSet* mainDataSet() const;

private:
    void buildMenus();
    QWidget* buildToolRow();
    QWidget* buildStatusLine();
    Variant logIn();
    void applyRights(const QString& rightsString);
    void showStatusLine(const LoginReply& reply);
    void fillCompanies(const LoginReply& reply);
    void applyDateFormat(const QString& dateFormat);
    void installHooks();
    void recordsOpened();
    void dataChanged();
    void readFeatureFlags();
    bool sessionFilterNamesField() const;
    // Keeps a print command's handler; true the first time the command is registered.
    bool addReportHandler(QObject* command, std::function<void()> handler);
    std::function<void()> reportClick(QObject* command);

    FormSession session_;
    ClientRights rights_;
    bool boFiltroSesion_ = false;
    bool gBoTraza = false;
    qint16 gSmCantHilos = 1;
    int processId_ = 0;
    int recordCount_ = 0;
    bool closed_ = false;
    QString gStSvrVersion;
    QString gStSvrDate;
    QString gStMaquina;
    QStringList featureFlags_;
    QHash<QObject*, std::function<void()>> reportHandlers_;
    // The change log of the main dataset's edits and deletes, for the session's user.
    TZDatasetLogList changeLogs_{this, {}};
    std::unique_ptr<RecordHooks> hooks_;
    GridColorMenu* gridColors_; // the grid's own
    // The module's component registry, with the translation component ZLngDefiZuvera.
    std::unique_ptr<TZListComponents> componentRegistry_;
    DataModuleContext dataModuleContext_{DCOMCnction, CdsTemporal, {}, {}};
};

} // namespace cnm
