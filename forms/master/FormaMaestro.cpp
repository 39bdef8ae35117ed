#include "forms/master/FormaMaestro.h"

namespace cnm {

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmFormaMaestro"));
}

void TfrmFormaMaestro::CambiarTamano(int Alto, int Ancho) {
    setMaximumHeight(Alto - 9);
    setMaximumWidth(Ancho - 2);
}

void TfrmFormaMaestro::CambiarAltura(int Alto) {
    setMaximumHeight(Alto - 18);
}

} // namespace cnm
