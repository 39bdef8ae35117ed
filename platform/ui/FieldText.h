#pragma once

#include <QString>

namespace cnm {

class Field;

// Assigns a text the user typed to a field. A text the field cannot convert raises
// EConvertError naming the field, and the field keeps its value.
void assignFieldText(Field& field, const QString& text);

} // namespace cnm
