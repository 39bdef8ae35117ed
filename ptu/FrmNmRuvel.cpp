#include "ptu/FrmNmRuvel.h"

#include "ptu/DtmNmRuvel.h"

namespace cnm {

TFrmNmRuvel* FrmNmRuvel = nullptr;

TFrmNmRuvel::TFrmNmRuvel(QWidget* parent) : TfrmFormaMaestro(parent) {
    setObjectName(QStringLiteral("FrmNmRuvel"));
    setWindowTitle(QStringLiteral("NM : GESTION Y ADMON. DE REC. HUMANOS - Nómina - "
                                  "Participación de los trabajadores en las utilidades."));
    // The data module, made first, reads through this form's connection.
    if (DtmNmRuvel) {
        DtmNmRuvel->bind(dataModuleContext());
        dtsFrm.setDataSet(&DtmNmRuvel->QryNmRuvel);
    }
}

} // namespace cnm
