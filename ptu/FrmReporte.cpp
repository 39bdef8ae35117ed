#include "ptu/FrmReporte.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cnm {

TFrmReporte::TFrmReporte(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmReporte"));
    setWindowTitle(QStringLiteral("Menu Reportes"));

    RgReporte = new QGroupBox(QStringLiteral("  Reporte  "), this);
    RgReporte->setObjectName(QStringLiteral("RgReporte"));
    RbPreliminar = new QRadioButton(QStringLiteral("&Preliminar"), RgReporte);
    RbPreliminar->setObjectName(QStringLiteral("RbPreliminar"));
    RbPreliminar->setChecked(true);
    RbEnvioCorreo = new QRadioButton(QStringLiteral("&Envio Correo PDF"), RgReporte);
    RbEnvioCorreo->setObjectName(QStringLiteral("RbEnvioCorreo"));
    auto* choices = new QVBoxLayout(RgReporte);
    choices->addWidget(RbPreliminar);
    choices->addWidget(RbEnvioCorreo);

    ChkCorreoInstitucional = new QCheckBox(QStringLiteral("Correo &Institucional"), this);
    ChkCorreoInstitucional->setObjectName(QStringLiteral("ChkCorreoInstitucional"));

    auto* buttons = new QDialogButtonBox(this);
    BtnAceptar = buttons->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setDefault(true);
    BtnCancelar = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RgReporte);
    layout->addWidget(ChkCorreoInstitucional);
    layout->addSpacing(4);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RbPreliminar->setFocus();
}

TFrmReporte::Reporte TFrmReporte::reporte() const {
    return RbEnvioCorreo->isChecked() ? Reporte::EnvioCorreoPdf : Reporte::Preliminar;
}

bool TFrmReporte::correoInstitucional() const {
    return ChkCorreoInstitucional->isChecked();
}

} // namespace cnm
