#pragma once

#include "platform/StringList.h"

#include <QListWidget>

namespace cnm {

// A list box whose items carry codes: line i of Codigos is the code of item i.
class TZsListCodigo : public QListWidget {
public:
    explicit TZsListCodigo(QWidget* parent = nullptr) : QListWidget(parent) {}

    StringList& Codigos() { return codigos_; }
    const StringList& Codigos() const { return codigos_; }
    // Copies the lines.
    void setCodigos(const QStringList& codes) { codigos_.Assign(codes); }
    // The code of the current item; empty without one or when it has no code.
    QString selectedCode() const { return codigos_.Lines().value(currentRow()); }

private:
    StringList codigos_;
};

} // namespace cnm
