/*
 * Derives a control's alignment from its field's type and its background from whether it is
 * read-only.
 */
#include "platform/ui/FieldLook.h"

#include "platform/Field.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace cnm {

Qt::Alignment alignmentOf(const Field* field) {
    const bool number = field && isNumericType(field->DataType());
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

void showAsReadOnly(QWidget& control, bool readOnly) {
    // Starting from the application's palette brings the normal background back when readOnly is
    // false.
    QPalette palette = QApplication::palette(&control);
    if (readOnly) {
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    }
    control.setPalette(palette);
}

} // namespace cnm
