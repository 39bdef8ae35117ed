/*
 * Swaps in a recorder that never opens a window: messages and confirmation questions go into
 * separate lists, and confirmations get one preset answer, true until a test changes it. The outer
 * object reads and sets all this through a plain pointer to the recorder, and puts the previous
 * dialogs back when it is destroyed.
 */
#pragma once

#include "platform/Dialogs.h"

#include <QStringList>
#include <memory>

namespace cnm::test {

// Dialogs that remember what they were asked and answer every confirmation alike, installed
// for the life of the object.
class RecordingDialogs {
public:
    RecordingDialogs() {
        auto dialogs = std::make_unique<Recorder>();
        // Taken before the move empties the local pointer. It does not own the recorder, so it is
        // good only while these dialogs stay installed.
        recorder_ = dialogs.get();
        previous_ = setDialogs(std::move(dialogs));
    }
    ~RecordingDialogs() { setDialogs(std::move(previous_)); }
    RecordingDialogs(const RecordingDialogs&) = delete;
    RecordingDialogs& operator=(const RecordingDialogs&) = delete;

    const QStringList& messages() const { return recorder_->messages; }
    const QStringList& questions() const { return recorder_->questions; }
    void answerConfirmations(bool answer) { recorder_->answer = answer; }
    void forget() {
        recorder_->messages.clear();
        recorder_->questions.clear();
    }

private:
    struct Recorder : Dialogs {
        QStringList messages;
        QStringList questions;
        bool answer = true;

        void ShowMessage(const QString& text) override { messages.append(text); }
        bool Confirm(const QString& text) override {
            questions.append(text);
            return answer;
        }
        ReconcileAction ReconcileErrorAction(ClientDataSet&, UpdateKind,
                                             const ReconcileError& error) override {
            // The error text joins the messages, not the questions.
            messages.append(error.message);
            return ReconcileAction::Cancel;
        }
        QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString ExistingDirectory(const QString&, const QString&) override { return {}; }
    };

    Recorder* recorder_;
    std::unique_ptr<Dialogs> previous_;
};

} // namespace cnm::test
