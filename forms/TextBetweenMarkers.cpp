#include "forms/TextBetweenMarkers.h"

namespace cnm {
namespace {

// Delphi's Copy: a start below 1 counts as 1, a count past the end is cut, a count of zero or
// less gives nothing. Positions are 1-based.
QString copy(const QString& text, qsizetype index, qsizetype count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return {};
    return text.mid(index - 1, count);
}

// Delphi's Pos: the 1-based position of the first occurrence, 0 when absent.
qsizetype position(const QString& marker, const QString& text) {
    return marker.isEmpty() ? 0 : text.indexOf(marker) + 1;
}

} // namespace

QString textBetweenMarkers(const QString& text, const QString& from, const QString& to,
                           Markers markers) {
    const bool fromStart = from == QStringLiteral("BOF");
    const bool toEnd = to == QStringLiteral("EOF");
    const QString a = fromStart ? QString() : from;
    const QString b = toEnd ? QString() : to;
    const qsizetype start = fromStart ? 1 : position(a, text);
    const qsizetype end = toEnd ? text.size() + 1 : position(b, text);
    if (markers == Markers::Included)
        return copy(text, start, end + b.size() - start);
    return copy(text, start + a.size(), end - (start + a.size()));
}

} // namespace cnm
