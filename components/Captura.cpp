#include "components/Captura.h"

namespace cnm {

TCaptura* Captura = nullptr;

TCaptura::TCaptura(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Captura"));
}

} // namespace cnm
