#include "platform/ui/ReportErrors.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"

#include <QtDebug>

namespace cnm {
namespace {

void show(const QString& message) {
    try {
        dialogs().ShowMessage(message);
    } catch (const std::exception& refusal) {
        // Without dialogs to show it, the error still reaches the log.
        qWarning().noquote() << message << "-" << refusal.what();
    }
}

} // namespace

bool reportErrors(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& error) {
        show(error.message());
    } catch (const std::exception& error) {
        show(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace cnm
