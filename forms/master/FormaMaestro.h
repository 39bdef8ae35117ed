#pragma once

#include <QWidget>

namespace cnm {

// The generic maintenance form every module form derives from.
class TfrmFormaMaestro : public QWidget {
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);

    // The host's area limits the form: it may grow to the area less the host's borders.
    void CambiarTamano(int Alto, int Ancho);
    void CambiarAltura(int Alto);
};

} // namespace cnm
