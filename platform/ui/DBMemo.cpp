/*
 * Passes text between a plain-text editor and its field, marking the link modified for changes
 * showField() did not make itself.
 */
#include "platform/ui/DBMemo.h"

#include "platform/Field.h"

namespace cnm {

DBMemo::DBMemo(QWidget* parent) : BoundTextInput<QPlainTextEdit>(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) {
            link_.setModified();
        }
    });
}

void DBMemo::showField() {
    const cnm::Field* field = Field();
    const QString shown = field ? field->AsString() : QString();
    // Setting equal text again would lose the cursor and the undo history.
    if (shown == toPlainText()) {
        return;
    }
    showing_ = true;
    setPlainText(shown);
    showing_ = false;
}

void DBMemo::writeField() {
    link_.setFieldText(toPlainText());
}

} // namespace cnm
