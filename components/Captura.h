#pragma once

#include <QDialog>

namespace cnm {

// The list-of-values selection dialog.
class TCaptura : public QDialog {
public:
    explicit TCaptura(QWidget* parent = nullptr);
};

// The module's list-of-values dialog, set by the entry export.
extern TCaptura* Captura;

} // namespace cnm
