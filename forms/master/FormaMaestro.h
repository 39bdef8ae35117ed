#pragma once

#include "forms/FrmCliAncestro.h"
#include "forms/ZListComponents.h"
#include "forms/master/DataModuleContext.h"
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
    const QString& CodiUsua() const { return dataModuleContext_.user; }
    void setCodiUsua(const QString& user) { dataModuleContext_.user = user; }
    const QString& Driver() const { return dataModuleContext_.engine; }
    void setDriver(const QString& driver) { dataModuleContext_.engine = driver; }

    // What the module's data modules read of this form.
    DataModuleContext& dataModuleContext() { return dataModuleContext_; }

    // The host's area limits the form: it may grow to the area less the host's borders.
    void CambiarTamano(int Alto, int Ancho);
    void CambiarAltura(int Alto);

private:
    // The module's component registry, with the translation component ZLngDefiZuvera.
    std::unique_ptr<TZListComponents> componentRegistry_;
    DataModuleContext dataModuleContext_{DCOMCnction, CdsTemporal, {}, {}};
};

} // namespace cnm
