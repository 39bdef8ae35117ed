#include "ptu/FrmNmRuvel.h"

namespace cnm {

TFrmNmRuvel* FrmNmRuvel = nullptr;

TFrmNmRuvel::TFrmNmRuvel(QWidget* parent) : TfrmFormaMaestro(parent) {
    setObjectName(QStringLiteral("FrmNmRuvel"));
    setWindowTitle(QStringLiteral("NM : GESTION Y ADMON. DE REC. HUMANOS - Nómina - "
                                  "Participación de los trabajadores en las utilidades."));
}

} // namespace cnm
