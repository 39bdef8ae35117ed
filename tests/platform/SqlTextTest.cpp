/*
 * Checks how SQL text is cut into tokens, how doubtful places are reported and how a dotted name
 * is picked out of the token list. readSql() returns the tokens together with an optional problem,
 * so a text can have both. Most tables compare a compact text form of the tokens, which also shows
 * the nesting depth. qualifiedNameAt() then works on such a list through an index that it moves
 * forward.
 */
#include "platform/SqlText.h"

#include <gtest/gtest.h>
#include <string>

namespace cnm {
namespace {

// The tokens as "kind:text", with "/depth" inside parentheses: w word, q quoted name,
// l literal, n number, p parameter, m marker, s symbol.
std::string shown(const QList<SqlToken>& tokens) {
    // The enum value of the token kind is the index, so these letters must stay in the order of
    // the kinds. A further kind needs a letter here, or the lookup would read past the array.
    static const char kinds[] = {'w', 'q', 'l', 'n', 'p', 'm', 's'};
    QStringList parts;
    for (const SqlToken& token : tokens) {
        QString part =
            QString(QLatin1Char(kinds[static_cast<int>(token.kind)])) + u':' + token.text;
        if (token.depth != 0)
            part += u'/' + QString::number(token.depth);
        parts.append(part);
    }
    return parts.join(u' ').toStdString();
}

struct ReadCase {
    const char* sql;
    const char* tokens;
};

TEST(SqlTextTest, ReadsTheTokensBothEnginesRead) {
    // Literals keep their quotes and doubled quotes, while quoted names lose the outer pair and
    // have doubled ones reduced. A colon directly before a digit starts a parameter, so 10:30
    // reads as number 10 and parameter 30. Parentheses carry the depth outside them. The no-break
    // space case is split into two literals because the F of FROM would otherwise be read as part
    // of the hex escape.
    const ReadCase cases[] = {
        {"SELECT a, b FROM t;", "w:SELECT w:a s:, w:b w:FROM w:t s:;"},
        {"WHERE x = 'it''s -- :P /* ?'", "w:WHERE w:x s:= l:'it''s -- :P /* ?'"},
        {"\"Col \"\":Y\"\"\" = 1", "q:Col \":Y\" s:= n:1"},
        {"a -- :P ? 'x\nb /* :Q ' */ c", "w:a w:b w:c"},
        {"a --\r\n:P", "w:a p:P"},
        {"x::int = :P::text", "w:x s::: w:int s:= p:P s::: w:text"},
        {"a = ? , ?", "w:a s:= m:? s:, m:?"},
        {"x := 1 : y", "w:x s:: s:= n:1 s:: w:y"},
        {"T = 10:30", "w:T s:= n:10 p:30"},
        {"1.5 .5 1e3 0x1F", "n:1.5 n:.5 n:1e3 n:0x1F"},
        {"AÑO = :AÑO_2", "w:AÑO s:= p:AÑO_2"},
        {"A$B = :C$D", "w:A$B s:= p:C$D"},
        {"SELECT\r\n*\xC2\xA0"
         "FROM\tt",
         "w:SELECT s:* w:FROM w:t"},
        // PostgreSQL's E prefix: a backslash escapes the quote after it.
        {"E'\\'' , :P", "w:E l:'\\'' s:, p:P"},
        {"e'a\\\\' :P", "w:e l:'a\\\\' p:P"},
        // No prefix: a word that only ends in E, or a blank between.
        {"ce'\\' :P", "w:ce l:'\\' p:P"},
        {"E '\\' :P", "w:E l:'\\' p:P"},
        {"SELECT (a, (b)) FROM t", "w:SELECT s:( w:a/1 s:,/1 s:(/1 w:b/2 s:)/1 s:) w:FROM w:t"},
        {"", ""},
        {" -- nothing\n /* at all */ ", ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.sql);
        const SqlReading reading = readSql(QString::fromUtf8(c.sql));
        EXPECT_EQ(shown(reading.tokens), c.tokens);
        EXPECT_FALSE(reading.problem.has_value());
    }
}

TEST(SqlTextTest, TokensKnowWhereTheyStandInTheText) {
    const QString sql = QStringLiteral("SELECT \"a\"\"b\" -- x\n, 'c' /* y */:P::int");
    QStringList sources;
    // The loop binds to a member of the returned temporary, which keeps the whole result alive
    // until the loop ends. The range is half-open, and it covers the quotes and the colon that the
    // token's own text may leave out.
    for (const SqlToken& token : readSql(sql).tokens)
        sources.append(sql.mid(token.begin, token.end - token.begin));
    EXPECT_EQ(sources,
              QStringList({QStringLiteral("SELECT"), QStringLiteral("\"a\"\"b\""),
                           QStringLiteral(","), QStringLiteral("'c'"), QStringLiteral(":P"),
                           QStringLiteral("::"), QStringLiteral("int")}));
}

struct ProblemCase {
    const char* sql;
    SqlProblemKind kind;
    qsizetype position;
    const char* tokens; // what was read all the same
};

TEST(SqlTextTest, TellsTheFirstPlaceTheEnginesMayReadOtherwise) {
    using enum SqlProblemKind;
    const ProblemCase cases[] = {
        // Unclosed text ends the reading.
        {"SELECT 'abc :P", UnclosedLiteral, 7, "w:SELECT"},
        {"SELECT E'abc\\' :P", UnclosedLiteral, 8, "w:SELECT w:E"},
        {"SELECT \"abc :P", UnclosedQuotedName, 7, "w:SELECT"},
        {"SELECT 1 /* open :P", UnclosedComment, 9, "w:SELECT n:1"},
        // What the engines read differently is read as SQLite does, with the first place kept.
        {"a /* x /* y */ :P */", NestedComment, 7, "w:a p:P s:* s:/"},
        {"SELECT $$ :P $$", DollarSign, 7, "w:SELECT s:$ s:$ p:P s:$ s:$"},
        {"SELECT [a:b] , :C", BracketOrBackquote, 7, "w:SELECT q:a:b s:, p:C"},
        {"SELECT `a``:b`", BracketOrBackquote, 7, "w:SELECT q:a`:b"},
        {"SELECT [a]]", BracketOrBackquote, 7, "w:SELECT q:a s:]"},
        {"SELECT a] :P", BracketOrBackquote, 8, "w:SELECT w:a s:] p:P"},
        {"[a /* b", BracketOrBackquote, 0, ""},
        {"SELECT 'x' /* a /* b", NestedComment, 16, "w:SELECT l:'x'"},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.sql);
        const SqlReading reading = readSql(QString::fromUtf8(c.sql));
        // Must be an ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE(reading.problem.has_value());
        EXPECT_EQ(reading.problem->kind, c.kind);
        EXPECT_EQ(reading.problem->position, c.position);
        EXPECT_EQ(shown(reading.tokens), c.tokens);
    }
}

TEST(SqlTextTest, ReadsSchemaAndTableOfADottedName) {
    struct Case {
        const char* sql;
        qsizetype start;
        QStringList parts;
        qsizetype next;
    };
    // Both indexes count tokens, not characters. At most two parts are taken, so a.b.c stops at
    // the second dot, token 4. A dot with no name after it is not consumed: for a. the index ends
    // at 2.
    const Case cases[] = {
        {"FROM nm_ruvel r", 1, {"nm_ruvel"}, 2},
        {"FROM public . \"NM_RUVEL\" r", 1, {"public", "NM_RUVEL"}, 4},
        {"FROM a.b.c", 1, {"a", "b"}, 4},
        {"FROM a.", 1, {"a"}, 2},
        {"FROM (SELECT 1)", 1, {}, 1},
        {"FROM", 1, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QList<SqlToken> tokens = readSql(QString::fromUtf8(c.sql)).tokens;
        qsizetype i = c.start;
        EXPECT_EQ(qualifiedNameAt(tokens, i), c.parts);
        EXPECT_EQ(i, c.next);
    }
}

} // namespace
} // namespace cnm
