#pragma once

#include "platform/DateTime.h"
#include "remote/ProgressDisplay.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

class QPushButton;

namespace cnm {

class DCOMConnection;

// A progress bar the process-state display drives: its colour is the bar's highlight.
class ProgressGaugeBar : public QProgressBar, public ProgressGauge {
public:
    explicit ProgressGaugeBar(QWidget* parent = nullptr);
    void setMaximum(int maximum) override { QProgressBar::setMaximum(maximum); }
    void setPosition(int position) override { setValue(position); }
    void setColor(int red, int green, int blue) override;
    void repaintNow() override { repaint(); }
};

// A label the process-state display writes.
class ProgressLabel : public QLabel, public ProgressText {
public:
    explicit ProgressLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}
    void setText(const QString& text) override { QLabel::setText(text); }
};

// "Información del Proceso": the server's progress of a long process of this session, read
// from its registration rows when shown and on "Actualizar" (and by the display's own poll).
// Not modal: the form that shows it waits while the user still sees it move.
class TFrmProgreso : public QDialog {
public:
    explicit TFrmProgreso(QWidget* parent = nullptr);
    ~TFrmProgreso() override;

    ProgressGaugeBar* GgePorProc;
    QLabel* LblEmpleado;
    ProgressLabel* LblNomEmpl;
    QLabel* LblTiempo;
    ProgressLabel* LblEllapsed;
    ProgressLabel* LblItemActual;
    QPushButton* BtnActualizar;

    DCOMConnection* gDCOMCnction = nullptr;
    qint16 gSmCodEmpr = 0;
    int gInSessionID = 0;
    int gInRecordCount = 0;
    DateTime gDtHorInic;

    // The server's start time, the display set up on this window, and one refresh.
    void FormShow();
    void BtnActualizarClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finish();

    bool started_ = false;
    bool finished_ = false;
};

} // namespace cnm
