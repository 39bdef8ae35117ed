#pragma once

#include <QObject>

namespace cnm {

// The PTU data module: the datasets and rules of the PTU records.
class TDtmNmRuvel : public QObject {
public:
    explicit TDtmNmRuvel(QObject* owner = nullptr);
};

// The module's data module, set by the entry export.
extern TDtmNmRuvel* DtmNmRuvel;

} // namespace cnm
