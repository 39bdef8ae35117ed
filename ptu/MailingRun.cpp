#include "ptu/MailingRun.h"

#include "platform/Dialogs.h"
#include "ptu/AbandonedMailings.h"
#include "ptu/FrmProgreso.h"
#include "ptu/MailLog.h"
#include "remote/ProcessRegistration.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace cnm {
namespace {

const QString programName = QStringLiteral("ZNmRuvel");
const QString errorPrefix = QStringLiteral("Se ha producido un error en el envio de correo ");

// Checks that found every record reported before the server is given up.
constexpr int checksBeforeAbandoning = 5;

// How often the wait checks the progress: 10 s, shorter only for tests.
int checkInterval() {
    bool ok = false;
    const int milliseconds = qEnvironmentVariableIntValue("CNM_TEST_MAILING_CHECK_MS", &ok);
    return ok && milliseconds > 0 ? milliseconds : 10000;
}

// Serves the window's events until the worker ends, or until the server has reported every
// record done at more than five checks and still not returned. True when the worker ended.
bool waitFor(TThLiquidador& worker, const QPointer<TFrmProgreso>& progress) {
    QEventLoop loop;
    // From the worker's thread, so queued: a finish before exec() still ends the loop.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    int everyRecordReported = 0;
    QTimer check;
    check.setInterval(checkInterval());
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        // Nothing reported yet is a server at work, not one that is done.
        if (progress && progress->TodosReportados() &&
            ++everyRecordReported > checksBeforeAbandoning)
            loop.quit();
    });
    check.start();
    worker.start(QThread::HighPriority);
    loop.exec();
    return worker.isFinished();
}

void showError(const std::exception& error) {
    dialogs().ShowMessage(errorPrefix + QString::fromUtf8(error.what()));
}

} // namespace

void EnviarCorreoPdf(QWidget& owner, const StatementMailing& mailing) {
    const qint16 company = static_cast<qint16>(mailing.login.company);
    const QString& user = mailing.login.userCode;
    QPointer<TFrmProgreso> progress = new TFrmProgreso(&owner);
    const std::unique_ptr<TFrmProgreso> progressOwner(progress.data());
    progress->gDCOMCnction = mailing.connection;
    progress->gSmCodEmpr = company;
    progress->gInSessionID = mailing.processId;
    progress->gInRecordCount = mailing.recordCount;
    if (mailing.recordCount > 0)
        progress->show();

    std::unique_ptr<TThLiquidador> worker;
    bool failed = false;
    try {
        BorrarRegistroProceso(*mailing.connection, company, programName, user, mailing.processId);
        worker = std::make_unique<TThLiquidador>(mailing.login);
        worker->SetDataIn(VarArrayOf({mailing.statement, mailing.login.company, mailing.currency,
                                      user, mailing.processId, mailing.institutional}));
        const bool ended = waitFor(*worker, progress);
        QCoreApplication::processEvents();
        if (ended) {
            const QString log = SaveMailLog(worker->FSlLogEmail);
            if (!worker->FSlLogEmail.isEmpty())
                OpenTextFile(log);
            // The worker's failure is the user's to see, not a silent status.
            if (worker->FInResultado != 0) {
                failed = true;
                dialogs().ShowMessage(errorPrefix + worker->FStError);
            }
        } else {
            AdoptAbandonedMailing(worker.release());
        }
    } catch (const std::exception& error) {
        failed = true;
        showError(error);
    }
    try {
        if (worker && worker->isRunning())
            AdoptAbandonedMailing(worker.release());
        worker.reset();
        BorrarRegistroProceso(*mailing.connection, company, programName, user, mailing.processId);
    } catch (const std::exception& error) {
        if (!failed)
            showError(error);
    }
    if (progress && progress->isVisible())
        progress->close();
}

} // namespace cnm
