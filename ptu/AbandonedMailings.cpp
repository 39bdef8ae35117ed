#include "ptu/AbandonedMailings.h"

#include "ptu/ThLiquidador.h"
#include "remote/GrpcAppServer.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QtDebug>
#include <algorithm>
#include <dlfcn.h>

namespace cnm {
namespace {

QList<QPointer<TThLiquidador>>& adopted() {
    static QList<QPointer<TThLiquidador>> workers;
    return workers;
}

void forgetEnded() {
    adopted().removeIf([](const QPointer<TThLiquidador>& worker) { return worker.isNull(); });
}

// A setting that cannot be read still bounds the wait, by the default.
std::chrono::milliseconds callDeadline() {
    try {
        return CallDeadlines::fromSettings().call;
    } catch (const std::exception&) {
        return CallDeadlines().call;
    }
}

// A host unloads the module's libraries after the unload export; a thread still running their
// code would then crash the host. The library of this code, and with it what it links, stays
// mapped for good instead.
void keepCodeLoaded() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&keepCodeLoaded), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

void AdoptAbandonedMailing(std::unique_ptr<TThLiquidador> owned) {
    TThLiquidador* worker = owned.release();
    // Deleted on the thread that owns it, once the call has returned. Twice is harmless, and
    // covers a thread that ended before the connection was made.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    adopted().append(worker);
    if (worker->isFinished())
        worker->deleteLater();
}

void WaitForAbandonedMailings() {
    forgetEnded();
    const QDeadlineTimer deadline(callDeadline());
    for (const QPointer<TThLiquidador>& worker : adopted()) {
        if (!worker)
            continue;
        if (worker->wait(deadline)) {
            delete worker.data();
            continue;
        }
        qWarning() << "an abandoned e-mailing is still waiting on the server; it ends on its own";
        keepCodeLoaded();
    }
    forgetEnded();
}

int AbandonedMailingsRunning() {
    forgetEnded();
    return int(std::count_if(adopted().begin(), adopted().end(),
                             [](const QPointer<TThLiquidador>& worker) {
                                 return worker && worker->isRunning();
                             }));
}

} // namespace cnm
