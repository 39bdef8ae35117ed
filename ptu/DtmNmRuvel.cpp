#include "ptu/DtmNmRuvel.h"

namespace cnm {

TDtmNmRuvel* DtmNmRuvel = nullptr;

TDtmNmRuvel::TDtmNmRuvel(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DtmNmRuvel"));
}

} // namespace cnm
