/*
 * Runs textBetweenMarkers over a table of texts, marker pairs and inclusion modes. BOF and EOF
 * stand for the start and end of the text and add no characters of their own.
 */
#include "forms/TextBetweenMarkers.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(TextBetweenMarkersTest, MarkersAndEnds) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        Markers markers;
        const char* expected;
    };
    // In "key=value;" the excluded start marker is skipped whole, so the result begins at position
    // 4. In "x[ab]y" a missing "}" puts the end at 0, before the start, which leaves nothing.
    const Case cases[] = {
        {"abc", "BOF", "EOF", Markers::Included, "abc"},
        {"abc", "BOF", "EOF", Markers::Excluded, "abc"},
        {"x[ab]y", "[", "]", Markers::Excluded, "ab"},
        {"x[ab]y", "[", "]", Markers::Included, "[ab]"},
        {"x[ab]y", "BOF", "]", Markers::Excluded, "x[ab"},
        {"x[ab]y", "[", "EOF", Markers::Excluded, "ab]y"},
        {"x[ab]y", "[", "EOF", Markers::Included, "[ab]y"},
        // A missing marker counts as position 0.
        {"x[ab]y", "{", "]", Markers::Excluded, "x[ab"},
        {"x[ab]y", "[", "}", Markers::Excluded, ""},
        {"", "BOF", "EOF", Markers::Included, ""},
        {"key=value;", "key=", ";", Markers::Excluded, "value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textBetweenMarkers(QString::fromUtf8(c.text), QString::fromUtf8(c.from),
                                     QString::fromUtf8(c.to), c.markers),
                  QString::fromUtf8(c.expected))
            << c.text << " " << c.from << " " << c.to << " " << int(c.markers);
}

} // namespace
} // namespace cnm
