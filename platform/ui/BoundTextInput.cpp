/*
 * Sorts key presses for the bound text controls, so that they can ask for an edit before a key
 * reaches the text and can treat Return and Enter apart.
 */
#include "platform/ui/BoundTextInput.h"

#include <array>

namespace cnm {

bool isEditingKey(const QKeyEvent& event) {
    static constexpr std::array editingSequences = {
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteStartOfWord,
    };
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) {
        return true;
    }
    for (QKeySequence::StandardKey sequence : editingSequences) {
        if (event.matches(sequence)) {
            return true;
        }
    }
    // Tab and Escape carry text too, but no printable character, so they do not count as typing.
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !event.modifiers().testFlag(Qt::ControlModifier);
}

bool isLineBreakKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

} // namespace cnm
