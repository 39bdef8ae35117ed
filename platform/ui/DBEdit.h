#pragma once

#include "platform/ui/BoundTextInput.h"

#include <QLineEdit>

namespace cnm {

// A line edit bound to one field. It shows the field's display text, and the text to edit
// while it has the focus and the field may change; a text field limits the length to its size,
// and numbers are right-aligned.
class DBEdit : public BoundTextInput<QLineEdit> {
public:
    explicit DBEdit(QWidget* parent = nullptr);

    // An input mask as QLineEdit takes it ("99/99/9999"); a text left blank writes no value.
    const QString& EditMask() const { return editMask_; }
    void setEditMask(const QString& mask);

protected:
    void showField() override;
    void writeField() override;
    // Enter writes what was typed and is passed on (to a dialog's default button) unless the
    // field refused it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString editMask_;
    QString shownText_;     // the field's text as last shown
    QString blankMaskText_; // what text() gives when nothing was typed into the mask
};

} // namespace cnm
