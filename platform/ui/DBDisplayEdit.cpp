#include "platform/ui/DBDisplayEdit.h"

#include "platform/Field.h"
#include "platform/ui/FieldLook.h"

namespace cnm {

DBDisplayEdit::DBDisplayEdit(QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setReadOnly(true);
    showAsReadOnly(*this, true);
    // Reachable with the mouse for copying, left out of the tab order.
    setFocusPolicy(Qt::ClickFocus);
    link_.OnDataChange = [this] { showField(); };
    showField();
}

void DBDisplayEdit::showField() {
    const cnm::Field* field = Field();
    setAlignment(alignmentOf(field));
    setText(field ? field->DisplayText() : QString());
    setCursorPosition(0);
}

} // namespace cnm
