/*
 * Checks that scrambleParameters and unscrambleParameters undo each other and that the scrambled
 * form stays exactly the same.
 */
#include "components/ParameterScrambling.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(ParameterScrambling, UnscramblingGivesBackEveryText) {
    const QString texts[] = {
        QString(),
        QStringLiteral("A"),
        QStringLiteral("AB"),
        QStringLiteral("AND COD_EMPL=1010000456"),
        QStringLiteral("ADMIN clave 1C AND UPPER(NRO_CONT) = UPPER ('C-0001')"),
        QStringLiteral("~!\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}"),
        QStringLiteral("Año del Proceso: Participación 😀 \t\r\n end"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString scrambled = scrambleParameters(text);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(unscrambleParameters(scrambled), text);
        EXPECT_EQ(scrambleParameters(unscrambleParameters(text)), text);
    }
}

// The suite's web programs read the text back with the same rule: it must not drift.
TEST(ParameterScrambling, ShiftsPrintableCharactersAndInterleavesTheirPlaces) {
    // Characters from ! to ~ move up 29 places, so A becomes ^, while the space stays as it is.
    // Places 0, 2, 4 and on come first, then the odd places from last to first: N, at place 1,
    // ends as the final k.
    EXPECT_EQ(scrambleParameters(QStringLiteral("AND COD_EMPL=1")),
              QStringLiteral("^a`abmZNij|l k"));
    // Past ~ the shift starts again at !, so b gives ! and c gives a double quote.
    EXPECT_EQ(scrambleParameters(QStringLiteral("abc")), QStringLiteral("~\"!"));
    EXPECT_EQ(scrambleParameters(QStringLiteral("ñ é")), QStringLiteral("ñé ")) << "others kept";
    EXPECT_EQ(unscrambleParameters(QStringLiteral("^a`abmZNij|l k")),
              QStringLiteral("AND COD_EMPL=1"));
}

} // namespace
} // namespace cnm
