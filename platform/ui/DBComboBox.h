#pragma once

#include "platform/ui/BoundControl.h"

#include <QComboBox>

namespace cnm {

// A combo box of values bound to one field: the field's text selects the item that writes it,
// and picking an item writes it at once. In the drop-down style the edit part shows the
// field's text even when no item writes it, is read-only while the record is not being edited,
// and what was typed goes to the field when the control is left. Subclasses choose what an
// item writes.
class DBComboBox : public QComboBox, public BoundInput {
public:
    enum class ComboStyle { DropDown, DropDownList };

    explicit DBComboBox(QWidget* parent = nullptr);

    ComboStyle Style() const {
        return isEditable() ? ComboStyle::DropDown : ComboStyle::DropDownList;
    }
    void setStyle(ComboStyle style);
    using QWidget::setStyle;
    int DropDownCount() const { return maxVisibleItems(); }
    void setDropDownCount(int count) { setMaxVisibleItems(count); }

protected:
    // The text that item `index` writes into the field.
    virtual QString fieldTextOf(int index) const { return itemText(index); }
    // Whether a text that no item writes is shown, and typed text that names no item written,
    // as it is (otherwise nothing is shown and an empty text is written).
    virtual bool keepsUnlistedText() const { return true; }
    // Shows the field again, for when the items changed.
    void showField();

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int itemOfFieldText(const QString& text) const;
    void writeTypedText();
    void updateEditability();
};

} // namespace cnm
