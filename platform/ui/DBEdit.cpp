#include "platform/ui/DBEdit.h"

#include "platform/Field.h"

namespace cnm {
namespace {

// QLineEdit's own limit.
constexpr int unlimitedLength = 32767;

} // namespace

DBEdit::DBEdit(QWidget* parent) : BoundTextInput<QLineEdit>(parent) {
    connect(this, &QLineEdit::textEdited, this, [this] { link_.setModified(); });
}

void DBEdit::setEditMask(const QString& mask) {
    editMask_ = mask;
    setInputMask(mask);
    clear();
    blankMaskText_ = text();
    shownText_.clear();
    link_.Reset();
}

void DBEdit::showField() {
    const cnm::Field* field = Field();
    setAlignment(alignmentOf(field));
    const bool sized = field && isTextType(field->DataType()) && field->Size() > 0;
    // Setting the limit sets the text again, losing the user's selection.
    if (const int limit = sized ? field->Size() : unlimitedLength; limit != maxLength()) {
        setMaxLength(limit);
    }
    QString shown;
    if (field) {
        shown = hasFocus() && link_.CanModify() ? field->Text() : field->DisplayText();
    }
    // Setting the same text again would lose the cursor and selection the user placed. The
    // text itself is no guide: a mask shows it with its literals.
    if (shown != shownText_ || isModified()) {
        setText(shown);
        shownText_ = shown;
    }
}

void DBEdit::writeField() {
    const bool blank = !editMask_.isEmpty() && text() == blankMaskText_;
    link_.setFieldText(blank ? QString() : text());
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (isLineBreakKey(*event) && link_.Modified()) {
        if (!link_.CommitInput()) {
            selectAll();
            event->accept();
            return;
        }
        showField();
    }
    BoundTextInput<QLineEdit>::keyPressEvent(event);
}

} // namespace cnm
