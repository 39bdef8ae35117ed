#pragma once

#include "platform/StringList.h"

#include <QComboBox>

namespace cnm {

// A combo box whose items carry codes: line i of Codigos is the code of item i.
class TZsCmbCodigo : public QComboBox {
public:
    explicit TZsCmbCodigo(QWidget* parent = nullptr) : QComboBox(parent) {}

    StringList& Codigos() { return codigos_; }
    const StringList& Codigos() const { return codigos_; }
    // Copies the lines.
    void setCodigos(const QStringList& codes) { codigos_.Assign(codes); }
    // The code of the selected item; empty without one or when it has no code.
    QString selectedCode() const { return codigos_.Lines().value(currentIndex()); }

private:
    StringList codigos_;
};

} // namespace cnm
