#include "forms/master/FormaMaestro.h"

#include "forms/ZLngDefi.h"

namespace cnm {

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : TFrmCliAncestro(parent) {
    setObjectName(QStringLiteral("frmFormaMaestro"));
    DCOMCnction.setObjectName(QStringLiteral("DCOMCnction"));
    CdsTemporal.setName(QStringLiteral("CdsTemporal"));
    CdsTemporal.setRemoteServer(&DCOMCnction);
    CdsTemporal.setProviderName(QStringLiteral("DtsPTemporal"));
    dtsFrm.setParent(this);
    dtsFrm.setObjectName(QStringLiteral("dtsFrm"));

    componentRegistry_ = std::make_unique<TZListComponents>();
    auto* translator = new TZLngDefi();
    translator->setObjectName(QStringLiteral("ZLngDefiZuvera"));
    componentRegistry_->Add(translator);
    setComponentRegistry(componentRegistry_.get());
}

TfrmFormaMaestro::~TfrmFormaMaestro() {
    if (ComponentRegistry() == componentRegistry_.get())
        setComponentRegistry(nullptr);
}

void TfrmFormaMaestro::CambiarTamano(int Alto, int Ancho) {
    setMaximumHeight(Alto - 9);
    setMaximumWidth(Ancho - 2);
}

void TfrmFormaMaestro::CambiarAltura(int Alto) {
    setMaximumHeight(Alto - 18);
}

} // namespace cnm
