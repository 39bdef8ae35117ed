#pragma once

#include <QString>

namespace cnm {

// The suite's reversible scrambling of the parameter text handed to its web programs: each
// printable ASCII character is shifted by a fixed offset within that range, then the characters
// at even places are followed by those at odd places, last first. It hides the text from a
// casual look only; the text is kept where only its user can read it.
QString scrambleParameters(const QString& text);
// Undoes scrambleParameters.
QString unscrambleParameters(const QString& text);

} // namespace cnm
