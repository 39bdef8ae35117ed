#pragma once

#include "platform/StringList.h"
#include "platform/ui/DBComboBox.h"

namespace cnm {

// A combo box bound to a field that holds codes: the user sees line i of Items, the field
// holds line i of Codigos. The field's code selects its item (none for an empty code or one not
// among Codigos, and then nothing is written unless the user picks an item); picking an item
// writes its code, and a typed text that names no item writes an empty code. Sorted orders the
// items by their text, each keeping its code.
class TDBCmbCodigoBox : public DBComboBox {
public:
    explicit TDBCmbCodigoBox(QWidget* parent = nullptr);

    StringList& Items() { return items_; }
    const StringList& Items() const { return items_; }
    // Copies the lines.
    void setItems(const QStringList& items) { items_.Assign(items); }
    StringList& Codigos() { return codigos_; }
    const StringList& Codigos() const { return codigos_; }
    void setCodigos(const QStringList& codes) { codigos_.Assign(codes); }
    bool Sorted() const { return sorted_; }
    void setSorted(bool sorted);

protected:
    QString fieldTextOf(int index) const override;
    bool keepsUnlistedText() const override { return false; }

private:
    void rebuild();

    StringList items_;
    StringList codigos_;
    bool sorted_ = false;
};

} // namespace cnm
