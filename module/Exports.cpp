#include "module/Exports.h"

#include "components/Captura.h"
#include "forms/master/RecordClipboard.h"
#include "module/Session.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/ui/QtDialogs.h"
#include "ptu/AbandonedMailings.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/FrmNmRuvel.h"
#include "remote/InProcessServerLibrary.h"
#include "remote/NetworkTransport.h"
#include "remote/ProcessState.h"

#include <QApplication>
#include <QPointer>

namespace cnm {
namespace {

// The form the resize exports act on.
QPointer<TfrmFormaMaestro> currentModuleForm;

// A null pointer gives an empty string; other text is copied up to its terminating zero, so the
// caller's buffer need last only for the call.
QString fromWide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

void requireApplication() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("The module needs the host's QApplication"));
}

quintptr enter(const SessionArguments& arguments) {
    requireApplication();
    StoreSession(arguments);
    // Messages, confirmations and the reconcile dialog of the module's datasets.
    installQtDialogs();
    // A connection with no computer name reaches the server inside this process.
    registerInProcessServer(ModuleServerIdentity());
    installNetworkTransport();
    DtmNmRuvel = new TDtmNmRuvel(QCoreApplication::instance());
    FrmNmRuvel = new TFrmNmRuvel();
    Captura = new TCaptura();
    // The pointer clears itself when the form is deleted, so the resize functions then do nothing.
    currentModuleForm = FrmNmRuvel;
    // FormCreate takes the session in another order than the load functions: the login key is
    // seventh here and second there.
    try {
        // The form is connected, logged in and on its company before the host shows it; a
        // refusal leaves nothing of the module behind.
        FrmNmRuvel->FormCreate({SessionConnectionKind, SessionServerComputer, SessionUserCode,
                                SessionPassword, SessionUserRights, SessionFilter, SessionLoginKey,
                                SessionClientDate});
    } catch (...) {
        ZOpUnLoadDll();
        throw;
    }
    // winId() creates the native window if there is none yet; the host turns the number back into
    // the widget with QWidget::find().
    return static_cast<quintptr>(FrmNmRuvel->winId());
}

} // namespace
} // namespace cnm

quintptr ZOpLoadDll(void*, const QString& connectionKind, const QString& loginKey,
                    const QString& serverComputer, const QString& userCode, const QString& password,
                    const QString& userRights, const QString& filter,
                    const QString& versionAndDate) {
    // The order must be that of SessionArguments: all eight are strings, so a swap would still
    // compile.
    return cnm::enter({connectionKind, loginKey, serverComputer, userCode, password, userRights,
                       filter, versionAndDate});
}

uintptr_t ZOpLoadDllW(void*, const char16_t* connectionKind, const char16_t* loginKey,
                      const char16_t* serverComputer, const char16_t* userCode,
                      const char16_t* password, const char16_t* userRights, const char16_t* filter,
                      const char16_t* versionAndDate) {
    return cnm::enter({cnm::fromWide(connectionKind), cnm::fromWide(loginKey),
                       cnm::fromWide(serverComputer), cnm::fromWide(userCode),
                       cnm::fromWide(password), cnm::fromWide(userRights), cnm::fromWide(filter),
                       cnm::fromWide(versionAndDate)});
}

void ZOpUnLoadDll() {
    delete cnm::Captura;
    cnm::Captura = nullptr;
    if (cnm::FrmNmRuvel) {
        cnm::FrmNmRuvel->close();
        delete cnm::FrmNmRuvel;
        cnm::FrmNmRuvel = nullptr;
    }
    delete cnm::DtmNmRuvel;
    cnm::DtmNmRuvel = nullptr;
    cnm::recordClipboard().clear();
    // An e-mailing the form stopped waiting for is bounded by its call's deadline.
    cnm::WaitForAbandonedMailings();
    cnm::LiberarEstadoProceso();
}

void getServerGuidNet(QString& value) {
    value = QString::fromUtf16(cnm::ModuleManagedGUID);
}
void getServerNameNet(QString& value) {
    value = QString::fromUtf16(cnm::ModuleManagedProgID);
}
void getServerPublicT(QString& value) {
    value = QString::fromUtf16(cnm::ModulePublicKeyToken);
}

// The parameter is optional: null is skipped, and the returned pointer is the module's own text,
// which the caller must not free.
const char16_t* getServerGuidNetW(const char16_t** value) {
    return value ? (*value = cnm::ModuleManagedGUID) : cnm::ModuleManagedGUID;
}
const char16_t* getServerNameNetW(const char16_t** value) {
    return value ? (*value = cnm::ModuleManagedProgID) : cnm::ModuleManagedProgID;
}
const char16_t* getServerPublicTW(const char16_t** value) {
    return value ? (*value = cnm::ModulePublicKeyToken) : cnm::ModulePublicKeyToken;
}

void CambiarTamano(int Alto, int Ancho) {
    if (cnm::currentModuleForm)
        cnm::currentModuleForm->CambiarTamano(Alto, Ancho);
}

void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho) {
    CambiarTamano(cnm::StrToInt(cnm::fromWide(Alto)), cnm::StrToInt(cnm::fromWide(Ancho)));
}

void CambiarAltura(int Alto) {
    if (cnm::currentModuleForm)
        cnm::currentModuleForm->CambiarAltura(Alto);
}

cnm::TfrmFormaMaestro* PFormCreate(quintptr applicationWindow) {
    cnm::requireApplication();
    // The host's window owns the new form, so that it stays above it.
    QWidget* owner = QWidget::find(static_cast<WId>(applicationWindow));
    auto* form = new cnm::TfrmFormaMaestro(owner);
    // A form with an owner would be drawn inside it; the flag keeps it a window of its own.
    if (owner)
        form->setWindowFlag(Qt::Window);
    // From here the resize functions act on this form instead of FrmNmRuvel.
    cnm::currentModuleForm = form;
    return form;
}
