/*
 * Shows a fixed caption, or the bound field's display label when the caption is empty, and works
 * the text out again on each data change and new caption.
 */
#include "platform/ui/DBLabel.h"

#include "platform/Field.h"

namespace cnm {

DBLabel::DBLabel(const QString& caption, QWidget* focusControl, QWidget* parent)
    : QLabel(parent), caption_(caption) {
    link_.OnDataChange = [this] { showCaption(); };
    setBuddy(focusControl);
    showCaption();
}

void DBLabel::setCaption(const QString& caption) {
    caption_ = caption;
    showCaption();
}

void DBLabel::showCaption() {
    const cnm::Field* field = Field();
    setText(!caption_.isEmpty() ? caption_ : field ? field->DisplayLabel() : QString());
}

} // namespace cnm
