/*
 * Checks how the texts a host hands over are cut into the values the session keeps. A table pairs
 * raw filter texts with the clause SplitSessionFilter has to find, and a second test sends whole
 * arguments through StoreSession and reads the session variables. Those variables belong to the
 * whole process, so each store has to replace everything the one before it left.
 */
#include "module/Session.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

// An empty filter means that the text holds no usable clause, which is a valid result and not an
// error.
struct FilterCase {
    const char* text;
    const char* filter;
};

// A word only has to begin with "and", so "ANDa" counts. The clause keeps its own case, and blanks
// just inside the quotes are cut off.
const FilterCase filterCases[] = {
    {"", ""},
    {"   ", ""},
    {"FOO BAR", ""},
    // The first clause in the order given wins, whatever the case of "and".
    {"FOO \"AND NM_RUVEL.ANO_PROC = 2024\" and X", "AND NM_RUVEL.ANO_PROC = 2024"},
    {"ANDa ANDb", "ANDa"},
    {"x and", "and"},
    {"\"  AND A=1  \"", "AND A=1"},
    // An unclosed quote takes the rest of the text.
    {"x \"AND open end", "AND open end"},
    // Quotes inside a word are dropped; the shortened word may not occur again.
    {"and\"x\"y", "andxy"},
    {"a\"b xab", ""},
    {"FOO AND\"1\" AND\"1\"", "AND1"},
    {"\"\" \"\"", ""},
};

TEST(SessionFilterTest, KeepsTheFirstClauseThatBeginsWithAnd) {
    for (const FilterCase& c : filterCases)
        EXPECT_EQ(SplitSessionFilter(QString::fromUtf8(c.text)), QString::fromUtf8(c.filter))
            << c.text;
}

TEST(SessionFilterTest, StoreSessionSplitsFilterAndVersion) {
    struct VersionCase {
        QString text;
        QString version;
        QString date;
    };
    // Only the first two parts count, so the "c" of "a;b;c" is dropped. The second case follows
    // one with a date and has none, so a date left over from the first would show.
    const VersionCase cases[] = {
        {QStringLiteral("25.0.1;2024-05-01"), QStringLiteral("25.0.1"),
         QStringLiteral("2024-05-01")},
        {QStringLiteral("25.0.1"), QStringLiteral("25.0.1"), QString()},
        {QStringLiteral("a;b;c"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral(";"), QString(), QString()},
        {QString(), QString(), QString()},
    };
    for (const VersionCase& c : cases) {
        SessionArguments arguments;
        arguments.filter = QStringLiteral("x \"AND A=1\"");
        arguments.versionAndDate = c.text;
        StoreSession(arguments);
        EXPECT_EQ(SessionClientVersion, c.version) << qPrintable(c.text);
        EXPECT_EQ(SessionClientDate, c.date) << qPrintable(c.text);
        EXPECT_EQ(SessionFilter, QStringLiteral("AND A=1"));
    }
    // The server's names are filled in by StoreSession as well, although no argument mentions
    // them.
    EXPECT_EQ(ServerManagedProgID, QStringLiteral("ZNmRuvelBD.ZNmRuvel"));
    EXPECT_EQ(ServerClassicProgID, QStringLiteral("ZNmRuvel.ZNmRuvelDmr"));
    EXPECT_EQ(ServerClassicGUID.size(), 38);
    ClearSession();
    EXPECT_TRUE(SessionFilter.isEmpty());
    EXPECT_TRUE(ServerClassicGUID.isEmpty());
}

} // namespace
} // namespace cnm
