#pragma once

#include <QString>

namespace cnm {

class Field;

// The condition a link hands its related program: the program's column equal to the field's
// value in the current record. Texts compare without regard to case,
// "AND UPPER(COLUMN) = UPPER ('value')"; numbers, dates and Booleans as "AND COLUMN=value". The
// value is written as an SQL literal (quotes doubled), so that no value changes the condition.
QString linkCondition(const QString& column, const Field& field);

} // namespace cnm
