#include "forms/master/FormaMaestro.h"

namespace cnm {

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : TFrmCliAncestro(parent) {
    setObjectName(QStringLiteral("frmFormaMaestro"));
    DCOMCnction.setObjectName(QStringLiteral("DCOMCnction"));
    CdsTemporal.setName(QStringLiteral("CdsTemporal"));
    CdsTemporal.setRemoteServer(&DCOMCnction);
    CdsTemporal.setProviderName(QStringLiteral("DtsPTemporal"));
}

void TfrmFormaMaestro::CambiarTamano(int Alto, int Ancho) {
    setMaximumHeight(Alto - 9);
    setMaximumWidth(Ancho - 2);
}

void TfrmFormaMaestro::CambiarAltura(int Alto) {
    setMaximumHeight(Alto - 18);
}

} // namespace cnm
