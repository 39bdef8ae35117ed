// The status line of the session's database.
#include "forms/master/StatusLine.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(StatusLineTest, TextByEngine) {
    struct Case {
        QString engine;
        QString text;
    };
    // Base, server and protocol are the same in every case; only the engine varies. For "ORA" the
    // base stays blank and cnmruvel takes the place of srv01. The lower-case "ora" gets the
    // ordinary layout, so the comparison is case-sensitive.
    const Case cases[] = {
        {u"PG"_s, u"    Motor :PG  Base :cnmruvel  Servidor : srv01     Protocolo: DCOM"_s},
        {u"MSSQL"_s, u"    Motor :MSSQL  Base :cnmruvel  Servidor : srv01     Protocolo: DCOM"_s},
        // Oracle's database is the server's name.
        {u"ORA"_s, u"    Motor :ORA  Base :  Servidor : cnmruvel     Protocolo: DCOM"_s},
        {u"ora"_s, u"    Motor :ora  Base :cnmruvel  Servidor : srv01     Protocolo: DCOM"_s},
        {u"SQLITE"_s, u"    Motor :SQLITE  Base :cnmruvel  Servidor : srv01     Protocolo: DCOM"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusLineText(c.engine, u"cnmruvel"_s, u"srv01"_s, u"DCOM"_s), c.text);
}

TEST(StatusLineTest, EngineColours) {
    struct Case {
        QString engine;
        bool trace;
        QColor colour;
    };
    const QColor neutral(192, 192, 192);
    const QColor yellow(255, 255, 0);
    // Trace wins over the engine: "ORA" is red without it and yellow with it. A name that is not
    // matched exactly, such as "pg", and an empty one fall back to the neutral grey.
    const Case cases[] = {
        {u"ORA"_s, false, QColor(255, 0, 0)},
        {u"MSSQL"_s, false, QColor(0, 0, 255)},
        {u"PG"_s, false, QColor(0, 128, 0)},
        {u"SQLITE"_s, false, neutral},
        {u"pg"_s, false, neutral},
        {QString(), false, neutral},
        {u"ORA"_s, true, yellow},
        {u"PG"_s, true, yellow},
        {u"SQLITE"_s, true, yellow},
    };
    for (const Case& c : cases) {
        // The suffix tells apart the cases that share an engine name.
        SCOPED_TRACE((c.engine + (c.trace ? u" trace"_s : QString())).toStdString());
        EXPECT_EQ(engineColor(c.engine, c.trace), c.colour);
    }
}

} // namespace
} // namespace cnm
