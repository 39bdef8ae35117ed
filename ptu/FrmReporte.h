#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace cnm {

// The report menu of the statement: the preview, or the e-mailing of every statement as a PDF
// (with the employees' institutional addresses when checked).
class TFrmReporte : public QDialog {
public:
    enum class Reporte { Preliminar, EnvioCorreoPdf };

    explicit TFrmReporte(QWidget* parent = nullptr);

    QGroupBox* RgReporte;
    QRadioButton* RbPreliminar;
    QRadioButton* RbEnvioCorreo;
    QCheckBox* ChkCorreoInstitucional;
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;

    Reporte reporte() const;
    bool correoInstitucional() const;
};

} // namespace cnm
