#pragma once

#include "platform/ui/BoundControl.h"

#include <QLineEdit>

namespace cnm {

// Shows a field's display text and takes no input: for calculated values such as totals and
// names looked up elsewhere. The text can still be selected and copied.
class DBDisplayEdit : public QLineEdit, public BoundControl {
public:
    explicit DBDisplayEdit(QWidget* parent = nullptr);

private:
    void showField();
};

} // namespace cnm
