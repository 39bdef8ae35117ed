#pragma once

#include "platform/ui/BoundControl.h"

#include <QCheckBox>

namespace cnm {

// A check box bound to one field. A Boolean field is checked when true; any other field when
// its text is ValueChecked ("True") and unchecked when it is ValueUnchecked ("False"), in any
// case. Null or another text shows the box half-checked. A click writes the other value at
// once.
class DBCheckBox : public QCheckBox, public BoundInput {
public:
    explicit DBCheckBox(const QString& caption = {}, QWidget* parent = nullptr);

    const QString& ValueChecked() const { return valueChecked_; }
    void setValueChecked(const QString& value);
    const QString& ValueUnchecked() const { return valueUnchecked_; }
    void setValueUnchecked(const QString& value);

protected:
    void nextCheckState() override;

private:
    void showField();
    Qt::CheckState fieldState() const;

    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
};

} // namespace cnm
