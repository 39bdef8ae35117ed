#pragma once

#include "platform/ui/BoundControl.h"

#include <QLabel>

namespace cnm {

// A label for a control: its caption, or the display label of its field when it has none. An
// "&" in the caption makes Alt and the next letter move the focus to FocusControl.
class DBLabel : public QLabel, public BoundControl {
public:
    explicit DBLabel(const QString& caption = {}, QWidget* focusControl = nullptr,
                     QWidget* parent = nullptr);

    const QString& Caption() const { return caption_; }
    void setCaption(const QString& caption);
    QWidget* FocusControl() const { return buddy(); }
    void setFocusControl(QWidget* control) { setBuddy(control); }

private:
    void showCaption();

    QString caption_;
};

} // namespace cnm
