/*
 * Shifts and reorders a text, and puts it back. Both directions use shifted, one by 29 and the
 * other by 94 - 29 = 65, which together make a full turn. Leaving the shift aside, "abcde" is
 * reordered to "acedb".
 */
#include "components/ParameterScrambling.h"

#include <string>

namespace cnm {
namespace {

constexpr char32_t firstPrintable = U'!';
constexpr char32_t lastPrintable = U'~';
constexpr char32_t printableCount = lastPrintable - firstPrintable + 1;
constexpr char32_t offset = 29;

char32_t shifted(char32_t character, char32_t by) {
    // Spaces and accented letters, for instance, stay as they are in both directions.
    if (character < firstPrintable || character > lastPrintable)
        return character;
    // Shifted by 29, 'a' becomes '~', the last of the range, and 'b' wraps round to '!'.
    return firstPrintable + (character - firstPrintable + by) % printableCount;
}

} // namespace

QString scrambleParameters(const QString& text) {
    // By code point, so that a character outside the basic plane stays whole.
    const std::u32string plain = text.toStdU32String();
    const qsizetype size = static_cast<qsizetype>(plain.size());
    std::u32string scrambled;
    scrambled.reserve(plain.size());
    for (qsizetype place = 0; place < size; place += 2)
        scrambled.push_back(shifted(plain[place], offset));
    // Starts at the last odd place, 3 for a size of 4 or 5; for 0 or 1 it is -1 and nothing runs.
    for (qsizetype place = size - 1 - size % 2; place > 0; place -= 2)
        scrambled.push_back(shifted(plain[place], offset));
    return QString::fromStdU32String(scrambled);
}

QString unscrambleParameters(const QString& text) {
    const std::u32string scrambled = text.toStdU32String();
    const qsizetype size = static_cast<qsizetype>(scrambled.size());
    // Rounded up, since place 0 is even: 5 characters have 3 even places and 2 odd ones.
    const qsizetype evenCount = (size + 1) / 2;
    std::u32string plain(scrambled.size(), U'\0');
    for (qsizetype i = 0; i < evenCount; ++i)
        plain[2 * i] = shifted(scrambled[i], printableCount - offset);
    for (qsizetype i = evenCount, place = size - 1 - size % 2; place > 0; ++i, place -= 2)
        plain[place] = shifted(scrambled[i], printableCount - offset);
    return QString::fromStdU32String(plain);
}

} // namespace cnm
