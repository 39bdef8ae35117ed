#include "ptu/MailingRun.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "ptu/AbandonedMailings.h"
#include "ptu/FrmProgreso.h"
#include "ptu/MailLog.h"
#include "ptu/MailingWatchdog.h"
#include "remote/ProcessRegistration.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <memory>

namespace cnm {
namespace {

const QString programName = QStringLiteral("ZNmRuvel");
const QString errorPrefix = QStringLiteral("Se ha producido un error en el envio de correo ");

// One mailing at a time: the form stays usable while it waits, and a second run would clear the
// first one's progress and race it to the same employees.
bool& mailingUnderWay() {
    static bool underWay = false;
    return underWay;
}

std::chrono::milliseconds& checkInterval() {
    static std::chrono::milliseconds interval = std::chrono::seconds(10);
    return interval;
}

// Serves the window's events until the worker ends, or until the watchdog gives up on a
// server that reported every record and did not return. True when the worker ended.
bool waitFor(TThLiquidador& worker, const QPointer<TFrmProgreso>& progress) {
    QEventLoop loop;
    // From the worker's thread, so queued: a finish before exec() still ends the loop.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    MailingWatchdog watchdog;
    QTimer check;
    check.setInterval(checkInterval());
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (progress &&
            watchdog.check(progress->GgePorProc->value(), progress->GgePorProc->maximum()))
            loop.quit();
    });
    check.start();
    worker.start(QThread::HighPriority);
    loop.exec();
    return worker.isFinished();
}

// The log saved (an empty one too: the file always tells of the last run) and shown; the
// server's refusal raised.
void showOutcome(const TThLiquidador& worker) {
    const QString log = SaveMailLog(worker.FSlLogEmail);
    if (!worker.FSlLogEmail.isEmpty())
        OpenTextFile(log);
    if (worker.FInResultado != 0)
        throw Exception(worker.FStError);
}

void showError(const std::exception& error) {
    dialogs().ShowMessage(errorPrefix + QString::fromUtf8(error.what()));
}

// Owned by the form; shown only when there are records to follow.
QPointer<TFrmProgreso> progressWindow(QWidget& owner, const StatementMailing& mailing) {
    auto* progress = new TFrmProgreso(&owner);
    progress->gDCOMCnction = mailing.connection;
    progress->gSmCodEmpr = static_cast<qint16>(mailing.session.company);
    progress->gInSessionID = mailing.processId;
    progress->gInRecordCount = mailing.recordCount;
    if (mailing.recordCount > 0)
        progress->show();
    return progress;
}

} // namespace

void EnviarCorreoPdf(QWidget& owner, const StatementMailing& mailing) {
    if (mailingUnderWay()) {
        dialogs().ShowMessage(errorPrefix +
                              QStringLiteral("(another e-mailing of the statements is under way)"));
        return;
    }
    mailingUnderWay() = true;
    const auto oneAtATime = qScopeGuard([] { mailingUnderWay() = false; });
    const qint16 company = static_cast<qint16>(mailing.session.company);
    const QPointer<TFrmProgreso> progress = progressWindow(owner, mailing);

    std::unique_ptr<TThLiquidador> worker;
    bool shown = false;
    try {
        BorrarRegistroProceso(*mailing.connection, company, programName, mailing.userCode,
                              mailing.processId);
        worker = std::make_unique<TThLiquidador>(mailing.session);
        worker->SetDataIn(VarArrayOf({mailing.statement, mailing.session.company,
                                      mailing.currency, mailing.userCode, mailing.processId,
                                      mailing.institutional}));
        const bool ended = waitFor(*worker, progress);
        QCoreApplication::processEvents();
        if (ended)
            showOutcome(*worker);
    } catch (const std::exception& error) {
        shown = true;
        showError(error);
    }
    // However it ended: a worker still in its call is left to end on its own, and the
    // registration goes.
    try {
        if (worker && worker->isRunning())
            AdoptAbandonedMailing(std::move(worker));
        worker.reset();
        BorrarRegistroProceso(*mailing.connection, company, programName, mailing.userCode,
                              mailing.processId);
    } catch (const std::exception& error) {
        if (!shown)
            showError(error);
    }
    if (progress) {
        progress->close();
        delete progress.data();
    }
}

void SetMailingCheckInterval(std::chrono::milliseconds interval) {
    checkInterval() = interval;
}

} // namespace cnm
