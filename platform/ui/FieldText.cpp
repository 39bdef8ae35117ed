/*
 * Sets a field's text and, when the conversion fails, raises the same error type with the field's
 * display label added.
 */
#include "platform/ui/FieldText.h"

#include "platform/Exceptions.h"
#include "platform/Field.h"

namespace cnm {

void assignFieldText(Field& field, const QString& text) {
    try {
        field.setText(text);
    } catch (const EConvertError& error) {
        throw EConvertError(
            QStringLiteral("%1 for field '%2'").arg(error.message(), field.DisplayLabel()));
    }
}

} // namespace cnm
