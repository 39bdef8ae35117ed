#pragma once

#include "platform/ui/BoundTextInput.h"

#include <QPlainTextEdit>

namespace cnm {

// A multi-line text bound to one field. Tab moves the focus on, as in the other controls.
class DBMemo : public BoundTextInput<QPlainTextEdit> {
public:
    explicit DBMemo(QWidget* parent = nullptr);

protected:
    void showField() override;
    void writeField() override;

private:
    bool showing_ = false;
};

} // namespace cnm
