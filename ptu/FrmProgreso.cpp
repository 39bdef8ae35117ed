#include "ptu/FrmProgreso.h"

#include "platform/ui/ReportErrors.h"
#include "remote/DCOMConnection.h"
#include "remote/ProcessState.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QTimer>

namespace cnm {

ProgressGaugeBar::ProgressGaugeBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(true);
    setFormat(QStringLiteral("%p%"));
    // Not the busy look of an empty range before the display sets the count.
    setRange(0, 1);
    setValue(0);
}

void ProgressGaugeBar::setColor(int red, int green, int blue) {
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, QColor(red, green, blue));
    setPalette(colours);
}

TFrmProgreso::TFrmProgreso(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmProgreso"));
    setWindowTitle(QStringLiteral("Información del Proceso"));
    setModal(false);

    LblEmpleado = new QLabel(QStringLiteral("Último Empleado Procesado:"), this);
    LblNomEmpl = new ProgressLabel(QString(), this);
    LblNomEmpl->setObjectName(QStringLiteral("LblNomEmpl"));
    LblTiempo = new QLabel(QStringLiteral("Tiempo Transcurrido:"), this);
    LblEllapsed = new ProgressLabel(QStringLiteral("0D:0H:0M:0S"), this);
    LblEllapsed->setObjectName(QStringLiteral("LblEllapsed"));
    GgePorProc = new ProgressGaugeBar(this);
    GgePorProc->setObjectName(QStringLiteral("GgePorProc"));
    LblItemActual = new ProgressLabel(QStringLiteral("0 de 0"), this);
    LblItemActual->setObjectName(QStringLiteral("LblItemActual"));
    BtnActualizar = new QPushButton(QStringLiteral("&Actualizar"), this);
    BtnActualizar->setObjectName(QStringLiteral("BtnActualizar"));
    BtnActualizar->setAutoDefault(false);
    connect(BtnActualizar, &QPushButton::clicked, this,
            [this] { reportErrors([this] { BtnActualizarClick(); }); });

    for (QLabel* caption : {LblEmpleado, LblTiempo})
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long name is cut at the window's edge rather than widening the window at each refresh.
    LblNomEmpl->setMinimumWidth(320);
    LblNomEmpl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LblItemActual->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    layout->addWidget(LblEmpleado, 0, 0);
    layout->addWidget(LblNomEmpl, 0, 1, 1, 2);
    layout->addWidget(LblTiempo, 1, 0);
    layout->addWidget(LblEllapsed, 1, 1, 1, 2);
    layout->addWidget(GgePorProc, 2, 0, 1, 3);
    layout->addWidget(LblItemActual, 3, 0, 1, 2);
    layout->addWidget(BtnActualizar, 3, 2, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    BtnActualizar->setFocus();
}

TFrmProgreso::~TFrmProgreso() {
    // The shared display keeps this window's gauge and labels: it must not poll them once gone.
    finish();
}

void TFrmProgreso::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_)
        return;
    started_ = true;
    // After the window is on screen: the first refresh waits on the server a while.
    QTimer::singleShot(0, this, [this] { reportErrors([this] { FormShow(); }); });
}

void TFrmProgreso::closeEvent(QCloseEvent* event) {
    finish();
    QDialog::closeEvent(event);
}

void TFrmProgreso::FormShow() {
    if (!gDCOMCnction)
        return;
    gDtHorInic = gDCOMCnction->appServer().BuscarFechaServidor().toDateTime();
    InicializarEstadoProceso(GgePorProc, gInRecordCount, LblNomEmpl, LblEllapsed, LblItemActual,
                             nullptr, false);
    BtnActualizarClick();
}

void TFrmProgreso::BtnActualizarClick() {
    if (!started_ || finished_ || !gDCOMCnction)
        return;
    ActualizarEstadoProceso(gDCOMCnction, gSmCodEmpr, gInSessionID, GgePorProc, LblNomEmpl,
                            LblEllapsed, LblItemActual, gDtHorInic, nullptr, QString());
}

void TFrmProgreso::finish() {
    if (finished_ || !started_)
        return;
    finished_ = true;
    FinalizarEstadoProceso();
}

} // namespace cnm
