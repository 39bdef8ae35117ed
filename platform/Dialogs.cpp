#include "platform/Dialogs.h"

#include "platform/Exceptions.h"

#include <mutex>

namespace cnm {
namespace {

// Refuses every question: a program that asks must install real dialogs first.
class NoDialogs : public Dialogs {
public:
    void ShowMessage(const QString& text) override { refuse(text); }
    bool Confirm(const QString& text) override { refuse(text); }
    ReconcileAction ReconcileErrorAction(ClientDataSet&, UpdateKind,
                                         const ReconcileError& error) override {
        refuse(error.message);
    }
    QString OpenFileName(const QString& caption, const QString&, const QString&) override {
        refuse(caption);
    }
    QString SaveFileName(const QString& caption, const QString&, const QString&) override {
        refuse(caption);
    }
    QString ExistingDirectory(const QString& caption, const QString&) override { refuse(caption); }

private:
    [[noreturn]] static void refuse(const QString& question) {
        throw Exception(QStringLiteral("No dialogs are installed to ask: %1").arg(question));
    }
};

std::mutex dialogsMutex;
std::unique_ptr<Dialogs>& installed() {
    static std::unique_ptr<Dialogs> current = std::make_unique<NoDialogs>();
    return current;
}

} // namespace

Dialogs& dialogs() {
    std::lock_guard lock(dialogsMutex);
    return *installed();
}

std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> replacement) {
    std::lock_guard lock(dialogsMutex);
    std::unique_ptr<Dialogs> previous = std::move(installed());
    installed() = replacement ? std::move(replacement) : std::make_unique<NoDialogs>();
    return previous;
}

} // namespace cnm
