/*
 * Keeps the lines and funnels every change through changed, which calls OnChange unless an update
 * is open.
 */
#include "platform/StringList.h"

#include <QRegularExpression>

namespace cnm {

QString StringList::Text() const {
    QString text;
    for (const QString& line : lines_)
        text += line + QStringLiteral("\r\n");
    return text;
}

void StringList::setText(const QString& text) {
    // The pair comes first in the pattern, so CR LF counts as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // Empty text splits into one empty string, so this also makes it zero lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    Assign(lines);
}

void StringList::Assign(const QStringList& lines) {
    lines_ = lines;
    changed();
}

void StringList::Add(const QString& line) {
    lines_.append(line);
    changed();
}

void StringList::Clear() {
    lines_.clear();
    changed();
}

void StringList::EndUpdate() {
    // Nested updates notify once, at the outermost end; an end without a begin does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0)
        changed();
}

void StringList::changed() {
    if (updateCount_ == 0 && OnChange)
        OnChange();
}

} // namespace cnm
