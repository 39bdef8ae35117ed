#pragma once

#include "forms/FrmCliAncestro.h"
#include "forms/ZListComponents.h"
#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"
#include "remote/SDataSource.h"

#include <memory>

namespace cnm {

// The generic maintenance form every module form derives from: its connection to the server,
// its scratch dataset and the session it logged in with.
class TfrmFormaMaestro : public TFrmCliAncestro {
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);
    ~TfrmFormaMaestro() override;

    SDCOMConnection DCOMCnction;
    // Runs whatever single read a rule needs (provider DtsPTemporal on DCOMCnction).
    SClientDataSet CdsTemporal;
    // The data source of the grid and the record panel.
    SDataSource dtsFrm;

    // The user of the session and the database engine the server named at login ("ORA",
    // "PG", "SQLITE" ...).
    const QString& CodiUsua() const { return codiUsua_; }
    void setCodiUsua(const QString& user) { codiUsua_ = user; }
    const QString& Driver() const { return driver_; }
    void setDriver(const QString& driver) { driver_ = driver; }

    // The host's area limits the form: it may grow to the area less the host's borders.
    void CambiarTamano(int Alto, int Ancho);
    void CambiarAltura(int Alto);

private:
    // The module's component registry, with the translation component ZLngDefiZuvera.
    std::unique_ptr<TZListComponents> componentRegistry_;
    QString codiUsua_;
    QString driver_;
};

} // namespace cnm
