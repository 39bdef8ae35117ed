#include "components/LovStatement.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(LovStatement, FindsTheWhereKeywordOnAnyLineInAnySpelling) {
    const struct {
        QStringList lines;
        bool hasWhere;
    } cases[] = {
        {{"SELECT COD_EMPL, APE_EMPL FROM PTU_EMPL"}, false},
        {{"SELECT COD_EMPL FROM PTU_EMPL WHERE COD_CIAS = 1"}, true},
        {{"SELECT COD_EMPL", "FROM PTU_EMPL", "where COD_CIAS = 1"}, true},
        {{"SELECT COD_EMPL", "FROM PTU_EMPL", "  WhErE COD_CIAS = 1", "ORDER BY 1"}, true},
        // Not the keyword: inside a literal, a quoted name, a comment, a longer word or a
        // subquery of the column list.
        {{"SELECT 'where' AS W FROM PTU_EMPL"}, false},
        {{"SELECT \"WHERE\" FROM PTU_EMPL"}, false},
        {{"SELECT COD_EMPL FROM PTU_EMPL -- WHERE COD_CIAS = 1"}, false},
        {{"SELECT NOWHERE FROM PTU_EMPL"}, false},
        {{"SELECT (SELECT MAX(X) FROM T WHERE T.A = 1) FROM PTU_EMPL"}, false},
        {{}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.lines.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(lovStatementHasWhere(test.lines), test.hasWhere);
    }
}

TEST(LovStatement, StructureOnlyOpenWrapsTheWholeStatement) {
    const struct {
        QStringList lines;
        QString inside; // the statement as it stands between the parentheses
    } cases[] = {
        {{"SELECT A FROM T"}, "SELECT A FROM T"},
        {{"SELECT A FROM T", "where B = 2 OR C = 3", "ORDER BY A"},
         "SELECT A FROM T\nwhere B = 2 OR C = 3\nORDER BY A"},
        // The closing semicolon goes, a quoted one stays.
        {{"SELECT A FROM T;  "}, "SELECT A FROM T"},
        {{"SELECT ';' FROM T"}, "SELECT ';' FROM T"},
        {{"SELECT A FROM T -- the rest;"}, "SELECT A FROM T -- the rest;"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.lines.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(lovStructureOnlyStatement(test.lines),
                  "SELECT * FROM (\n" + test.inside + "\n) AS LOV_ROWS WHERE 1=0");
    }
}

} // namespace
} // namespace cnm
