#pragma once

#include <QString>

namespace cnm {

enum class Markers { Excluded, Included };

// The text of `text` from the first occurrence of `from` to the first occurrence of `to`, with
// or without the markers. "BOF" as `from` stands for the start and "EOF" as `to` for the end;
// a marker that does not occur counts as position 0 (Delphi's Pos), and the cut follows
// Delphi's Copy.
QString textBetweenMarkers(const QString& text, const QString& from, const QString& to,
                           Markers markers);

} // namespace cnm
