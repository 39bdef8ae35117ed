#include "remote/ProcessState.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "remote/DCOMConnection.h"
#include "remote/ProcessRegistration.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QtDebug>
#include <cmath>

namespace cnm {
namespace {

constexpr int PollInterval = 10000;    // ms
constexpr int WaitAfterRefresh = 1332; // ms, the suite's pause after each remote refresh

// The colour goes from green to red over the refreshes: before half the work the red rises,
// past it the green falls. Without a count there is no measure of progress: it stays green.
double colorStep(int count) {
    return count > 0 ? 255.0 / (count / 2.0) : 0.0;
}

// Serves events for the time given, so that the window repaints and answers meanwhile.
void waitServingEvents(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void setText(ProgressText* label, const QString& text) {
    if (label)
        label->setText(text);
}

template <typename T> void keepUnlessNull(T*& stored, T* given) {
    if (given)
        stored = given;
}

// A failed poll reaches the user and the next tick tries again: nothing may leave a timer's
// handler by an exception.
void showPollError(const QString& message) {
    try {
        dialogs().ShowMessage(message);
    } catch (const std::exception& refusal) {
        qWarning().noquote() << message << "-" << refusal.what();
    }
}

std::unique_ptr<TEstTimer>& shared() {
    static std::unique_ptr<TEstTimer> instance;
    return instance;
}

} // namespace

TEstTimer::TEstTimer() {
    FTimer.setInterval(PollInterval);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        try {
            TimerActualizar();
        } catch (const std::exception& error) {
            showPollError(QString::fromUtf8(error.what()));
        }
    });
}

TEstTimer::~TEstTimer() {
    *FAlive = false;
}

void TEstTimer::Inicializar(ProgressGauge* pBarra, int pInCantReg, ProgressText* pLblInformacion,
                            ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                            ProgressText* pLblDesProc, bool pBoLocal) {
    FBoLocal = pBoLocal;
    if (FBoLocal) {
        FKdsGnRgpro = std::make_unique<ClientDataSet>();
    } else {
        FCdsGnRgpro = std::make_unique<SClientDataSet>();
        FCdsGnRgpro->Params().Clear();
    }
    FCantRegis = pInCantReg;
    keepUnlessNull(FBarra, pBarra);
    keepUnlessNull(FLblInfo, pLblInformacion);
    keepUnlessNull(FLblTiempo, pLblTiempo);
    keepUnlessNull(FLblItemActual, pLblItemActual);
    keepUnlessNull(FLblDesProc, pLblDesProc);

    setText(FLblInfo, QString());
    setText(FLblTiempo, QStringLiteral("0D:0H:0M:0S"));
    setText(FLblItemActual, QStringLiteral("0 de %1").arg(pInCantReg));
    if (pLblDesProc)
        pLblDesProc->setText(QStringLiteral("Procesando..."));

    FCodEmpl = 0;
    FColorRojo = 0;
    FColorVerde = 255;
    FPasosDeColor = colorStep(pInCantReg);
    if (FBarra) {
        FBarra->setMaximum(pInCantReg);
        FBarra->setPosition(0);
        FBarra->setColor(0, 255, 0);
    }
}

void TEstTimer::ActualizarEstado(DCOMConnection* pDcomClient, qint16 pSmCodEmpr, int pInSessionID,
                                 ProgressGauge* pBarra, ProgressText* pLblInformacion,
                                 ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                                 DateTime pDtHorInic, ProgressText* pLblDesProc,
                                 const QString& pStResRgpr) {
    FDComCnction = pDcomClient;
    FCodEmpr = pSmCodEmpr;
    FInSessionID = pInSessionID;
    FBarra = pBarra;
    FLblInfo = pLblInformacion;
    FLblTiempo = pLblTiempo;
    FLblItemActual = pLblItemActual;
    keepUnlessNull(FLblDesProc, pLblDesProc);
    FDtHorInic = pDtHorInic;
    FTimer.stop();
    FStKeyPrg = pStResRgpr;
    const std::shared_ptr<bool> alive = FAlive;
    ActEstado();
    if (*alive && !FBoLocal)
        FTimer.start();
}

void TEstTimer::TimerActualizar() {
    ActEstado();
}

void TEstTimer::FinalizarEstado() {
    FTimer.stop();
}

DataSet* TEstTimer::source() {
    if (FBoLocal) {
        // Nothing registered yet: the table has no fields.
        if (!FKdsGnRgpro || !FKdsGnRgpro->FindField(QStringLiteral("COD_EMPL")))
            return nullptr;
        return FKdsGnRgpro.get();
    }
    if (!FCdsGnRgpro)
        return nullptr;
    SClientDataSet& reader = *FCdsGnRgpro;
    reader.Close();
    reader.setRemoteServer(FDComCnction);
    reader.setProviderName(QStringLiteral("DtsPGnRgpro"));
    Params& params = reader.Params();
    if (params.Count() == 0) {
        params.CreateParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR"), ParamType::Input);
        params.CreateParam(FieldType::Integer, QStringLiteral("PIN_RMT_IPRO"), ParamType::Input);
        params.CreateParam(FieldType::String, QStringLiteral("PST_COD_PROG"), ParamType::Input);
        params.CreateParam(FieldType::String, QStringLiteral("PST_COD_USUA"), ParamType::Input);
    }
    params.ParamByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(FCodEmpr);
    params.ParamByName(QStringLiteral("PIN_RMT_IPRO")).setAsInteger(FInSessionID);
    reader.Open();
    return &reader;
}

void TEstTimer::ActEstado() {
    if (FBoRefrescando)
        return;
    FBoRefrescando = true;
    const std::shared_ptr<bool> alive = FAlive;
    struct EndOfRefresh {
        const std::shared_ptr<bool>& alive;
        bool& refreshing;
        ~EndOfRefresh() {
            if (*alive)
                refreshing = false;
        }
    } end{alive, FBoRefrescando};

    const bool remote = !FBoLocal;
    DataSet* row = source();
    if (!row)
        return;
    const QString key = FStKeyPrg.trimmed();
    if (!key.isEmpty())
        row->Locate(QStringLiteral("RES_RGPR"), key, LocateOption::CaseInsensitive);
    if (!row->IsEmpty() && row->FieldByName(QStringLiteral("NRO_REGI")).AsInteger() > 0)
        show(*row);
    if (*alive && remote)
        waitServingEvents(WaitAfterRefresh);
}

void TEstTimer::show(DataSet& row) {
    const auto field = [&row](const char* name) -> Field& {
        return row.FieldByName(QString::fromLatin1(name));
    };
    setText(FLblInfo, field("COD_EMPL").AsString() + u' ' + field("NOM_EMPL").AsString().trimmed());
    const DateTime now =
        FBoLocal ? DateTime::now() : FDComCnction->appServer().BuscarFechaServidor().toDateTime();
    setText(FLblTiempo, FormatearTiempoTranscurrido(now, FDtHorInic));

    const double total = field("NUM_RGPR").AsFloat();
    if (total > 0 && total != FCantRegis) {
        FCantRegis = static_cast<int>(total);
        if (FBarra)
            FBarra->setMaximum(FCantRegis);
    }
    const QString description = field("DES_RGPR").AsString().trimmed();
    if (FLblDesProc && !description.isEmpty())
        FLblDesProc->setText(description);

    const int done = field("NRO_REGI").AsInteger();
    setText(FLblItemActual, QStringLiteral("%1 de %2").arg(done).arg(FCantRegis));
    // Past half the work: compared without dividing, for a total of 0.
    if (2.0 * done > FCantRegis) {
        FColorVerde = std::max(FColorVerde - FPasosDeColor, 0.0);
    } else {
        FColorRojo = std::min(FColorRojo + FPasosDeColor, 255.0);
    }
    if (FBarra) {
        FBarra->setPosition(done);
        FBarra->setColor(static_cast<int>(FColorRojo), static_cast<int>(FColorVerde), 0);
        FBarra->repaintNow();
    }
    FCodEmpl = field("COD_EMPL").AsFloat();
    // Last: what the events do may replace the reader or end the display.
    QCoreApplication::processEvents();
}

void TEstTimer::RegistrarProceso(const QString& pStCodUsua, const QString& pStCodProg,
                                 int pInIdProc, qint16 pSmCodEmpr, double pDoCodEmpl,
                                 const QString& pStNomEmpl, qint16 pSmNroRegi,
                                 const QString& pStResRgpr, const QString& pStDesRgpr,
                                 DateTime pDtFecRgpr, int pInNumRgpr) {
    if (!FBoLocal || !FKdsGnRgpro)
        return;
    if (pInNumRgpr == 0)
        pInNumRgpr = FCantRegis;
    ClientDataSet& table = *FKdsGnRgpro;
    try {
        if (!table.Active()) {
            FieldDefs& defs = table.FieldDefs();
            defs.Clear();
            defs.Add(QStringLiteral("RMT_IPRO"), FieldType::Integer);
            defs.Add(QStringLiteral("COD_EMPR"), FieldType::Smallint);
            defs.Add(QStringLiteral("COD_EMPL"), FieldType::Float);
            defs.Add(QStringLiteral("NOM_EMPL"), FieldType::String, 128);
            defs.Add(QStringLiteral("NRO_REGI"), FieldType::Integer);
            defs.Add(QStringLiteral("COD_USUA"), FieldType::String, 8);
            defs.Add(QStringLiteral("COD_PROG"), FieldType::String, 8);
            defs.Add(QStringLiteral("RES_RGPR"), FieldType::String, 1);
            defs.Add(QStringLiteral("DES_RGPR"), FieldType::String, 255);
            defs.Add(QStringLiteral("FEC_RGPR"), FieldType::DateTime);
            defs.Add(QStringLiteral("NUM_RGPR"), FieldType::Float);
            table.CreateDataSet();
        }
        table.EmptyDataSet();
        table.Append();
        const auto field = [&table](const char* name) -> Field& {
            return table.FieldByName(QString::fromLatin1(name));
        };
        field("RMT_IPRO").setAsInteger(pInIdProc);
        field("COD_EMPR").setValue(Variant::fromSmallint(pSmCodEmpr));
        field("COD_EMPL").setAsFloat(pDoCodEmpl);
        field("NOM_EMPL").setAsString(pStNomEmpl);
        field("NRO_REGI").setAsInteger(pSmNroRegi);
        field("COD_USUA").setAsString(pStCodUsua);
        field("COD_PROG").setAsString(pStCodProg);
        field("RES_RGPR").setAsString(pStResRgpr);
        field("DES_RGPR").setAsString(pStDesRgpr);
        field("FEC_RGPR").setAsDateTime(pDtFecRgpr);
        field("NUM_RGPR").setAsFloat(pInNumRgpr);
        table.Post();
    } catch (const Exception& error) {
        throw Exception(QStringLiteral("Iniciar Registro del Proceso: ") + error.message());
    }
    ActualizarEstado(FDComCnction, pSmCodEmpr, pInIdProc, FBarra, FLblInfo, FLblTiempo,
                     FLblItemActual, FDtHorInic, nullptr, QString());
}

void InicializarEstadoProceso(ProgressGauge* pBarra, int pInCantReg, ProgressText* pLblInformacion,
                              ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                              ProgressText* pLblDesProc, bool pBoLocal) {
    if (!shared())
        shared() = std::make_unique<TEstTimer>();
    shared()->Inicializar(pBarra, pInCantReg, pLblInformacion, pLblTiempo, pLblItemActual,
                          pLblDesProc, pBoLocal);
}

void ActualizarEstadoProceso(DCOMConnection* pDcomClient, qint16 pSmCodEmpr, int pInSessionID,
                             ProgressGauge* pBarra, ProgressText* pLblInformacion,
                             ProgressText* pLblTiempo, ProgressText* pLblItemActual,
                             DateTime pDtHorInic, ProgressText* pLblDesProc,
                             const QString& pStResRgpr) {
    if (shared())
        shared()->ActualizarEstado(pDcomClient, pSmCodEmpr, pInSessionID, pBarra, pLblInformacion,
                                   pLblTiempo, pLblItemActual, pDtHorInic, pLblDesProc, pStResRgpr);
}

void FinalizarEstadoProceso() {
    if (shared())
        shared()->FinalizarEstado();
}

TEstTimer* EstadoProceso() {
    return shared().get();
}

void LiberarEstadoProceso() {
    shared().reset();
}

} // namespace cnm
