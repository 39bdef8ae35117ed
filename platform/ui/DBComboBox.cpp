/*
 * Ties a combo box to a field through the link's callbacks: data changes redraw the box, a picked
 * item is written at once, and typed text waits until Enter or loss of focus commits it. An item's
 * shown text and the text it writes may differ, so showing searches by the written text and typing
 * by the shown one.
 */
#include "platform/ui/DBComboBox.h"

#include "platform/Field.h"
#include "platform/ui/BoundTextInput.h"

#include <QLineEdit>

namespace cnm {
namespace {

// The suite's combos drop down eight items.
constexpr int defaultDropDownCount = 8;

} // namespace

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent) {
    setMaxVisibleItems(defaultDropDownCount);
    link_.OnDataChange = [this] {
        updateEditability();
        showField();
    };
    link_.OnEditingChange = [this] { updateEditability(); };
    link_.OnUpdateData = [this] { writeTypedText(); };
    // activated comes only from the user, so the setCurrentIndex in showField does not write back.
    connect(this, &QComboBox::activated, this,
            [this](int index) { link_.Choose(Variant(fieldTextOf(index))); });
    setStyle(ComboStyle::DropDown);
}

void DBComboBox::setStyle(ComboStyle style) {
    const bool hadEdit = lineEdit() != nullptr;
    setEditable(style == ComboStyle::DropDown);
    // Only a newly made line edit is connected; doing so on each call would stack up connections.
    if (QLineEdit* edit = lineEdit(); edit && !hadEdit) {
        // Typed text is the field's text, never a new item.
        setInsertPolicy(QComboBox::NoInsert);
        // Qt's default completer would extend typed text to a matching item.
        setCompleter(nullptr);
        connect(edit, &QLineEdit::textEdited, this, [this] { link_.setModified(); });
    }
    updateEditability();
    showField();
}

void DBComboBox::showField() {
    const cnm::Field* field = Field();
    const QString text = field ? field->Text() : QString();
    const int item = itemOfFieldText(text);
    setCurrentIndex(item);
    const QString shown = item >= 0 ? itemText(item) : keepsUnlistedText() ? text : QString();
    // Setting the same text again would lose the user's selection.
    if (isEditable() && currentText() != shown) {
        setEditText(shown);
    }
}

void DBComboBox::keyPressEvent(QKeyEvent* event) {
    if (isEditable()) {
        if (event->key() == Qt::Key_Escape && link_.Modified()) {
            link_.Reset();
            event->accept();
            return;
        }
        // Must run before the base class sees the key, since the line edit is read-only outside an
        // edit and would ignore it.
        if (isEditingKey(*event) && !link_.EditForInput()) {
            event->accept();
            return;
        }
        // A refused text swallows Enter, so the user stays on it.
        if (isLineBreakKey(*event) && link_.Modified() && !link_.CommitInput()) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        return;
    }
    if (!link_.CommitInput()) {
        setFocus(Qt::OtherFocusReason);
        if (QLineEdit* edit = lineEdit()) {
            edit->selectAll();
        }
    }
}

int DBComboBox::itemOfFieldText(const QString& text) const {
    // Empty text selects nothing, even if an item writes an empty text.
    if (text.isEmpty()) {
        return -1;
    }
    for (int item = 0; item < count(); ++item) {
        if (fieldTextOf(item) == text) {
            return item;
        }
    }
    return -1;
}

void DBComboBox::writeTypedText() {
    const QString typed = currentText();
    // With an item shown as "Red" that writes "R", typing "Red" stores "R". The match is exact,
    // including case.
    const int item = findText(typed);
    link_.setFieldText(item >= 0 ? fieldTextOf(item) : keepsUnlistedText() ? typed : QString());
}

void DBComboBox::updateEditability() {
    setEnabled(link_.CanModify());
    if (QLineEdit* edit = lineEdit()) {
        edit->setReadOnly(!(link_.Editing() && link_.CanModify()));
    }
}

} // namespace cnm
