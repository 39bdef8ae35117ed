#pragma once

#include "platform/ClientDataSet.h"
#include "platform/DateTime.h"
#include "remote/ProgressDisplay.h"
#include "remote/SClientDataSet.h"

#include <QString>
#include <QTimer>
#include <memory>

namespace cnm {

class DCOMConnection;

// Shows the progress a long server process records in GN_RGPRO on a progress window: gauge,
// "N de M", last employee, elapsed time and an optional description. In remote mode it polls
// the server every 10 s and on each explicit refresh; in local mode the client registers the
// progress itself in an in-memory table. Main thread only.
class TEstTimer {
public:
    TEstTimer();
    ~TEstTimer();
    TEstTimer(const TEstTimer&) = delete;
    TEstTimer& operator=(const TEstTimer&) = delete;

    // Null gauge or texts keep the ones given before.
    void Inicializar(ProgressGauge* pBarra, int pInCantReg, ProgressText* pLblInformacion,
                     ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                     ProgressText* pLblDesProc, bool pBoLocal);
    // Refreshes once with these values, then polls (remote mode). pStResRgpr, when not blank,
    // picks the registration row of that result flag.
    void ActualizarEstado(DCOMConnection* pDcomClient, qint16 pSmCodEmpr, int pInSessionID,
                          ProgressGauge* pBarra, ProgressText* pLblInformacion,
                          ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                          DateTime pDtHorInic, ProgressText* pLblDesProc,
                          const QString& pStResRgpr);
    // One refresh. In remote mode it then waits 1,332 ms with the events still served; a
    // refresh asked for during that wait (a tick, a click) is skipped, not nested.
    void ActEstado();
    void TimerActualizar();
    void FinalizarEstado();
    // Local mode only: makes this row the registration and shows it. A total of 0 stands for
    // the one given to Inicializar.
    void RegistrarProceso(const QString& pStCodUsua, const QString& pStCodProg, int pInIdProc,
                          qint16 pSmCodEmpr, double pDoCodEmpl, const QString& pStNomEmpl,
                          qint16 pSmNroRegi, const QString& pStResRgpr, const QString& pStDesRgpr,
                          DateTime pDtFecRgpr, int pInNumRgpr);

    // The poll timer, for the window that shows the progress (and its tests).
    const QTimer& Timer() const { return FTimer; }

private:
    DataSet* source();
    void show(DataSet& row);

    DCOMConnection* FDComCnction = nullptr;
    QTimer FTimer;
    qint16 FCodEmpr = 0;
    int FCantRegis = 0;
    int FInSessionID = 0;
    ProgressGauge* FBarra = nullptr;
    ProgressText* FLblDesProc = nullptr;
    ProgressText* FLblInfo = nullptr;
    ProgressText* FLblTiempo = nullptr;
    ProgressText* FLblItemActual = nullptr;
    std::unique_ptr<SClientDataSet> FCdsGnRgpro;
    std::unique_ptr<ClientDataSet> FKdsGnRgpro;
    DateTime FDtHorInic;
    double FCodEmpl = 0;
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
    bool FBoLocal = false;
    QString FStKeyPrg;
    // A refresh is under way (it serves events while it waits).
    bool FBoRefrescando = false;
    // Tells a refresh waiting in its event loop that the display was destroyed meanwhile.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The shared display of the module, made by the first InicializarEstadoProceso; the other two
// do nothing before it.
void InicializarEstadoProceso(ProgressGauge* pBarra, int pInCantReg, ProgressText* pLblInformacion,
                              ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                              ProgressText* pLblDesProc, bool pBoLocal);
void ActualizarEstadoProceso(DCOMConnection* pDcomClient, qint16 pSmCodEmpr, int pInSessionID,
                             ProgressGauge* pBarra, ProgressText* pLblInformacion,
                             ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                             DateTime pDtHorInic, ProgressText* pLblDesProc,
                             const QString& pStResRgpr);
void FinalizarEstadoProceso();
// The shared display, or null before the first InicializarEstadoProceso.
TEstTimer* EstadoProceso();
// Frees the shared display (the module is unloading).
void LiberarEstadoProceso();

} // namespace cnm
