#include "components/ZPField.h"

#include <QPainter>
#include <QPixmap>

namespace cnm {
namespace {

// A magnifier of our own drawing.
QIcon magnifierGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(47, 124, 187), 2));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(pixmap);
}

} // namespace

TZPField::TZPField(QWidget* parent)
    : QToolButton(parent), Titulo(QStringLiteral(" Lista de Valores ")) {
    setIcon(magnifierGlyph());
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
