#pragma once

#include "forms/master/FormaMaestro.h"

namespace cnm {

// The PTU maintenance form.
class TFrmNmRuvel : public TfrmFormaMaestro {
public:
    explicit TFrmNmRuvel(QWidget* parent = nullptr);
};

// The module's PTU form, set by the entry export.
extern TFrmNmRuvel* FrmNmRuvel;

} // namespace cnm
