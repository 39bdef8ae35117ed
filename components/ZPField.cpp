/*
 * Builds a fixed-size magnifier button reachable by Tab and click; Inicializar empties its five
 * lists but leaves Titulo, DataSet and Servidor as set.
 */
#include "components/ZPField.h"

#include "components/MagnifierGlyph.h"

namespace cnm {

TZPField::TZPField(QWidget* parent)
    : QToolButton(parent), Titulo(QStringLiteral(" Lista de Valores ")) {
    setIcon(magnifierGlyph(16));
    setFixedSize(24, 21);
    setFocusPolicy(Qt::StrongFocus);
}

void TZPField::Inicializar() {
    sql_.Clear();
    valores_.Clear();
    variables_.Clear();
    destino_.Clear();
    titulos_.Clear();
}

} // namespace cnm
