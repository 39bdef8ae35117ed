/*
 * Checks how qbeCondition turns the expressions typed in query-by-example rows into the tail of an
 * SQL statement. Rows that give a condition are joined with "and", in parentheses, and the order
 * entries follow as one "order by". The tests cover the row types, the refused words, the choice
 * between "where" and "and", and the alias put before column names.
 */
#include "components/QbeCondition.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// The defaults stand for a statement that already has its where, with no alias and dates typed as
// 2024-03-01.
QbeConditionOptions options(bool openingWhere = false, QString prefix = {}) {
    return {prefix, openingWhere, u"yyyy-mm-dd"_s, u'-'};
}

TEST(QbeCondition, EachRowTypeGivesItsCondition) {
    const struct {
        char type;
        const char* expression;
        const char* condition;
    } cases[] = {
        {'I', "> 100", " and (X > 100)"},
        {'I', "100", " and (X=100)"},
        {'I', "IN (1,2)", " and (X IN (1,2))"},
        {'I', "IS NULL", " and (X IS NULL)"},
        {'S', "Perez", " and (UPPER(X) like UPPER('Perez'))"},
        {'S', "= 'PEREZ'", " and (X = 'PEREZ')"},
        {'S', "<> 'PEREZ'", " and (X <> 'PEREZ')"},
        {'S', "in ('A','B')", " and (X in ('A','B'))"},
        {'S', "Ines", " and (UPPER(X) like UPPER('Ines'))"},
        {'S', "123", " and (X = '123')"},
        {'S', "IS NOT NULL", " and (UPPER(X) IS NOT NULL)"},
        {'S', "O'Brien", " and (UPPER(X) like UPPER('O''Brien'))"},
        {'S', "x') OR (1=1", " and (UPPER(X) like UPPER('x'') OR (1=1'))"},
        {'S', "= ''", ""},
        {'D', "2024-03-01", " and (X = '2024-03-01')"},
        {'D', ">= '2024-03-01'", " and (X >= '2024-03-01')"},
        {'D', "yyyy-mm-dd", ""},
        {'D', "2024-mm-dd", ""},
        {'D', "IS NULL", " and (X IS NULL)"},
        {'M', "%obra%", " and (X like '%obra%')"},
        {'M', "IN ('a')", ""},
        {'M', "IS NULL", " and (X IS NULL)"},
        {'I', "EXPR (X + 1 > 2)", " and (X + 1 > 2)"},
        {'S', "expr(UPPER(X) = 'A''B')", " and (UPPER(X) = 'A''B')"},
        {'I', "  ", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expression);
        // A single entry without order entries, so the result is that row's condition alone or an
        // empty string.
        const QbeFieldEntry entry{u"X"_s, u"Campo"_s, QChar(test.type),
                                  QString::fromLatin1(test.expression)};
        EXPECT_EQ(qbeCondition({entry}, {}, options()), QString::fromLatin1(test.condition));
    }
}

TEST(QbeCondition, WordsThatWriteOrSecondStatementsAreIgnored) {
    for (const char* expression :
         {"1; DELETE FROM BI_EMPLE", "= (select max(X) from T)", "1 union Select 1", "Insert",
          "update", "CREATE", "alter", "modify", "drop", "GRANT", "1 order  by 2", "1 ORDER\tBY 2",
          "EXPR(X IN (SELECT 1))"}) {
        SCOPED_TRACE(expression);
        EXPECT_TRUE(isRefusedQbeExpression(QString::fromLatin1(expression)));
        const QbeFieldEntry entry{u"X"_s, u"Campo"_s, u'I', QString::fromLatin1(expression)};
        // A refused row leaves no trace, not even the opening where.
        EXPECT_EQ(qbeCondition({entry}, {}, options(true)), QString());
    }
    EXPECT_FALSE(isRefusedQbeExpression(u"> 5 and < 9"_s));
}

TEST(QbeCondition, TheFirstConditionOpensTheWhereOnlyWhenNothingPrecedesIt) {
    // The refused first row must not use up the where: the row with > 5 has to open it.
    const QList<QbeFieldEntry> entries{
        {u"COD_EMPL"_s, u"Codigo"_s, u'I', u"drop"_s},
        {u"COD_EMPL"_s, u"Codigo"_s, u'I', u"> 5"_s},
        {u"APE_EMPL"_s, u"Apellidos"_s, u'S', u"Gomez"_s},
    };
    EXPECT_EQ(qbeCondition(entries, {}, options(true)),
              u" where (COD_EMPL > 5) and (UPPER(APE_EMPL) like UPPER('Gomez'))"_s);
    EXPECT_EQ(qbeCondition(entries, {}, options(false)),
              u" and (COD_EMPL > 5) and (UPPER(APE_EMPL) like UPPER('Gomez'))"_s);
}

TEST(QbeCondition, TheAliasPrefixesReferencesAndOrderEntriesWithoutAPoint) {
    const QList<QbeFieldEntry> entries{
        {u"COD_EMPL"_s, u"Codigo"_s, u'I', u"7"_s},
        {u"C.NRO_CONT"_s, u"Contrato"_s, u'S', u"= 'A1'"_s},
    };
    // An entry without a direction sorts ASC, and C.NRO_CONT keeps its own alias instead of taking
    // E.
    EXPECT_EQ(qbeCondition(entries, {u"APE_EMPL - DESC"_s, u"C.NRO_CONT - ASC"_s, u"COD_EMPL"_s},
                           options(true, u"E."_s)),
              u" where (E.COD_EMPL=7) and (C.NRO_CONT = 'A1')"
              u" order by E.APE_EMPL DESC,C.NRO_CONT ASC,E.COD_EMPL ASC"_s);
    // With no condition to open, the where is left out and the order stands alone.
    EXPECT_EQ(qbeCondition({}, {u"APE_EMPL - ASC"_s}, options(true)), u" order by APE_EMPL ASC"_s);
}

} // namespace
} // namespace cnm
