/*
 * Replaces the current dialogs with a recorder that appends each message to a list shared with the
 * RecordedMessages object, and makes other dialog calls throw. The destructor puts the previous
 * dialogs back.
 */
#include "tests/platform/ui/RecordedMessages.h"

#include "platform/Exceptions.h"

namespace cnm::test {
namespace {

class MessageRecorder : public Dialogs {
public:
    explicit MessageRecorder(std::shared_ptr<QStringList> messages)
        : messages_(std::move(messages)) {}

    void ShowMessage(const QString& text) override { messages_->append(text); }
    bool Confirm(const QString& text) override { return unexpected(text); }
    ReconcileAction ReconcileErrorAction(ClientDataSet&, UpdateKind,
                                         const ReconcileError& error) override {
        unexpected(error.message);
    }
    QString OpenFileName(const QString& caption, const QString&, const QString&) override {
        unexpected(caption);
    }
    QString SaveFileName(const QString& caption, const QString&, const QString&) override {
        unexpected(caption);
    }
    QString ExistingDirectory(const QString& caption, const QString&) override {
        unexpected(caption);
    }

private:
    // Returns bool only so that Confirm can use it in its return statement; noreturn lets the
    // other overrides end without a value.
    [[noreturn]] static bool unexpected(const QString& question) {
        throw Exception(QStringLiteral("Unexpected question: ") + question);
    }

    std::shared_ptr<QStringList> messages_;
};

} // namespace

// messages_ is declared before previous_, so the list exists when the recorder receives it.
RecordedMessages::RecordedMessages()
    : previous_(setDialogs(std::make_unique<MessageRecorder>(messages_))) {}

RecordedMessages::~RecordedMessages() {
    setDialogs(std::move(previous_));
}

} // namespace cnm::test
