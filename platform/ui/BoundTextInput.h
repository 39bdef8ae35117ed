#pragma once

#include "platform/ui/BoundControl.h"
#include "platform/ui/FieldLook.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <type_traits>

namespace cnm {

// Whether a key changes the text of a text control: typing, deleting, cutting, pasting,
// undoing. Line breaks are not counted: only a multi-line control takes them as text.
bool isEditingKey(const QKeyEvent& event);
bool isLineBreakKey(const QKeyEvent& event);

// The typing rules of the bound text controls, over QLineEdit or QPlainTextEdit. Whatever
// would change the text first puts the record into edit, and nothing changes while the record
// may not be edited (AutoEdit off, a read-only or calculated field). Escape drops what was
// typed; leaving the control writes it into the field, and a text the field refuses is shown
// as an error and stays, with the focus, for the user to mend.
template <class TextControl> class BoundTextInput : public TextControl, public BoundInput {
public:
    using BoundInput::setReadOnly;

protected:
    explicit BoundTextInput(QWidget* parent) : TextControl(parent) {
        link_.OnDataChange = [this] {
            updateEditability();
            showField();
        };
        link_.OnEditingChange = [this] { updateEditability(); };
        link_.OnUpdateData = [this] { writeField(); };
        updateEditability();
    }

    // Shows the field's value (nothing without a field).
    virtual void showField() = 0;
    // Writes the control's text into the field; raises when the field refuses it.
    virtual void writeField() = 0;

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && link_.Modified()) {
            link_.Reset();
            this->selectAll();
            event->accept();
            return;
        }
        if (changesText(*event) && !link_.EditForInput()) {
            event->accept();
            return;
        }
        TextControl::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!event->commitString().isEmpty() && !link_.EditForInput()) {
            event->ignore();
            return;
        }
        TextControl::inputMethodEvent(event);
    }

    // The middle button pastes the selection.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection() && !link_.EditForInput()) {
            event->ignore();
            return;
        }
        TextControl::mouseReleaseEvent(event);
    }

    void dropEvent(QDropEvent* event) override {
        if (!link_.EditForInput()) {
            event->ignore();
            return;
        }
        TextControl::dropEvent(event);
    }

    // Outside an edit the menu offers only what leaves the text as it is.
    void contextMenuEvent(QContextMenuEvent* event) override {
        const bool wasReadOnly = this->isReadOnly();
        if (!link_.Editing()) {
            TextControl::setReadOnly(true);
        }
        QMenu* menu = this->createStandardContextMenu();
        TextControl::setReadOnly(wasReadOnly);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    // The text to edit replaces the display text before the control selects it on Tab.
    void focusInEvent(QFocusEvent* event) override {
        if (!link_.Modified()) {
            showField();
        }
        TextControl::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        TextControl::focusOutEvent(event);
        // A popup or another window took the focus for a moment: the user has not left.
        if (event->reason() == Qt::PopupFocusReason ||
            event->reason() == Qt::ActiveWindowFocusReason) {
            return;
        }
        if (!link_.CommitInput()) {
            this->setFocus(Qt::OtherFocusReason);
            this->selectAll();
            return;
        }
        showField();
    }

private:
    static constexpr bool multiLine = std::is_base_of_v<QPlainTextEdit, TextControl>;

    static bool changesText(const QKeyEvent& event) {
        return isEditingKey(event) || (multiLine && isLineBreakKey(event));
    }

    void updateEditability() {
        const bool readOnly = !link_.CanModify();
        TextControl::setReadOnly(readOnly);
        showAsReadOnly(*this, readOnly);
    }
};

} // namespace cnm
