/*
 * Checks how the text of a base SELECT, the company and the user's condition are merged into one
 * statement, comparing complete strings and running nothing. The helpers analyse the base first,
 * since the merge needs its shape for the alias and the company column. The first two tests go
 * through qbeStatement, which places conditions in a single statement. The last two go through
 * qbeJoinStatement, which adds filters from the contracts or the employees table and then places
 * the user's condition in the same way.
 */
#include "components/QbeStatementText.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// The shape is worked out from the text, while the two flags are only what the caller claims about
// it; cases below pass a hasWhere that disagrees with the statement.
QbeBase baseOf(const QString& statement, const QString& company, bool hasWhere = false,
               bool hasContractNumber = false) {
    return {statement, analyseQbeStatement(statement), company, hasWhere, hasContractNumber};
}

// The statement a base and the user's condition give.
void expectStatement(const char* statement, const char* company, bool hasWhere,
                     const char* condition, const char* result) {
    const QbeBase base =
        baseOf(QString::fromLatin1(statement), QString::fromLatin1(company), hasWhere);
    EXPECT_EQ(qbeStatement(base, QString::fromLatin1(condition)), QString::fromLatin1(result));
}

TEST(QbeStatementText, TheCompanyConditionPrecedesTheUsersCondition) {
    // A company of "0" or blank adds no condition. Otherwise it comes first, after WHERE or after
    // AND if the base already filters, and the user's text follows. An alias prefixes the column
    // in upper case: "bi_emple e" with company 3 gives E.COD_EMPR = 3. The blank at the end of the
    // first base does not double up.
    const struct {
        const char* statement;
        const char* company;
        bool hasWhere;
        const char* condition;
        const char* result;
    } cases[] = {
        {"SELECT * FROM BI_EMPLE ", "3", false, " and (COD_EMPL > 5)",
         "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 3 and (COD_EMPL > 5)"},
        {"select * from bi_emple e", "3", false, "",
         "select * from bi_emple e WHERE E.COD_EMPR = 3"},
        {"SELECT * FROM NM_CONTR WHERE IND_ACTI = 'A'", "3", true, " and (X=1)",
         "SELECT * FROM NM_CONTR WHERE IND_ACTI = 'A' AND COD_EMPR = 3 and (X=1)"},
        {"SELECT * FROM BI_EMPLE", "0", false, " where (COD_EMPL=1)",
         "SELECT * FROM BI_EMPLE where (COD_EMPL=1)"},
        {"SELECT * FROM BI_EMPLE", " ", false, "", "SELECT * FROM BI_EMPLE"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.statement);
        expectStatement(test.statement, test.company, test.hasWhere, test.condition, test.result);
    }
}

TEST(QbeStatementText, TheConditionsGoAtTheEndOfTheBasesOwnWhere) {
    // New conditions belong before the outer GROUP BY, HAVING, ORDER BY or LIMIT, wherever the
    // WHERE ends. Such words inside a literal or a subquery must not attract them: with ORDER BY 1
    // LIMIT 3 in parentheses, the condition still goes after the closing parenthesis.
    const struct {
        const char* name;
        const char* statement;
        const char* company;
        // The text decides, not this flag. An unmarked WHERE turns the user's leading "where" into
        // "and", and a marked one that does not exist turns "and" into "where".
        bool hasWhere;
        // May end in its own order by, which then replaces the base's. When a condition is added
        // to a base with an outer OR, the old condition gets parentheses, because AND binds
        // tighter: without them COD_EMPL = 1 OR COD_EMPL = 2 would be narrowed in its second half
        // only. Existing parentheses are not doubled, and with nothing to add the text stays as it
        // was.
        const char* condition;
        // Comments and the closing semicolon are gone from these results: text placed after "--
        // first only" would become part of the comment, and text after a semicolon a second
        // statement. The open literal is the exception, where the conditions simply go at the end.
        const char* result;
    } cases[] = {
        {"WHERE on another line", "SELECT *\r\nFROM BI_EMPLE\r\nWHERE COD_EMPR = 1", "", true,
         " and (COD_EMPL > 5)",
         "SELECT *\r\nFROM BI_EMPLE\r\nWHERE COD_EMPR = 1 and (COD_EMPL > 5)"},
        {"ORDER BY after the WHERE", "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY APE_EMPL",
         "", true, " and (COD_EMPL > 5)",
         "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 and (COD_EMPL > 5) ORDER BY APE_EMPL"},
        {"ORDER BY without a WHERE", "SELECT * FROM BI_EMPLE ORDER BY APE_EMPL", "3", false,
         " and (COD_EMPL > 5)",
         "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 3 and (COD_EMPL > 5) ORDER BY APE_EMPL"},
        {"the user's order replaces the base's", "SELECT * FROM BI_EMPLE ORDER BY APE_EMPL", "0",
         false, " where (COD_EMPL > 5) order by NOM_EMPL DESC",
         "SELECT * FROM BI_EMPLE where (COD_EMPL > 5) order by NOM_EMPL DESC"},
        {"OR", "SELECT * FROM BI_EMPLE WHERE COD_EMPL = 1 OR COD_EMPL = 2", "3", true,
         " and (SEX_EMPL = 'F')",
         "SELECT * FROM BI_EMPLE WHERE (COD_EMPL = 1 OR COD_EMPL = 2) AND COD_EMPR = 3"
         " and (SEX_EMPL = 'F')"},
        {"OR with ORDER BY", "SELECT * FROM BI_EMPLE WHERE COD_EMPL = 1 or COD_EMPL = 2 ORDER BY 2",
         "", true, " and (SEX_EMPL = 'F') order by APE_EMPL ASC",
         "SELECT * FROM BI_EMPLE WHERE (COD_EMPL = 1 or COD_EMPL = 2) and (SEX_EMPL = 'F')"
         " order by APE_EMPL ASC"},
        {"OR already in parentheses", "SELECT * FROM BI_EMPLE WHERE (COD_EMPL = 1 OR COD_EMPL = 2)",
         "", true, " and (SEX_EMPL = 'F')",
         "SELECT * FROM BI_EMPLE WHERE (COD_EMPL = 1 OR COD_EMPL = 2) and (SEX_EMPL = 'F')"},
        {"OR with nothing added", "SELECT * FROM BI_EMPLE WHERE COD_EMPL = 1 OR COD_EMPL = 2", "0",
         true, "", "SELECT * FROM BI_EMPLE WHERE COD_EMPL = 1 OR COD_EMPL = 2"},
        {"GROUP BY, HAVING and LIMIT",
         "SELECT COD_CARG, COUNT(*) FROM NM_CONTR GROUP BY COD_CARG HAVING COUNT(*) > 1"
         " ORDER BY 2 LIMIT 5",
         "3", false, " and (IND_ACTI = 'A')",
         "SELECT COD_CARG, COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 3 and (IND_ACTI = 'A')"
         " GROUP BY COD_CARG HAVING COUNT(*) > 1 ORDER BY 2 LIMIT 5"},
        {"a literal holding order by", "SELECT * FROM BI_EMPLE WHERE NOM_EMPL <> 'x order by y'",
         "", true, " and (UPPER(APE_EMPL) like UPPER('order by'))",
         "SELECT * FROM BI_EMPLE WHERE NOM_EMPL <> 'x order by y'"
         " and (UPPER(APE_EMPL) like UPPER('order by'))"},
        {"ORDER BY inside a subquery",
         "SELECT * FROM BI_EMPLE WHERE COD_EMPL IN (SELECT COD_EMPL"
         " FROM NM_CONTR ORDER BY 1 LIMIT 3)",
         "", true, " and (SEX_EMPL = 'F')",
         "SELECT * FROM BI_EMPLE WHERE COD_EMPL IN (SELECT COD_EMPL FROM NM_CONTR ORDER BY 1"
         " LIMIT 3) and (SEX_EMPL = 'F')"},
        {"comments", "SELECT * FROM BI_EMPLE -- every employee\nORDER BY APE_EMPL /* by name */",
         "3", false, " and (COD_EMPL > 5)",
         "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 3 and (COD_EMPL > 5) ORDER BY APE_EMPL"},
        {"a closing comment", "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 -- first only", "", true,
         " and (COD_EMPL > 5)", "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 and (COD_EMPL > 5)"},
        {"a closing semicolon", "SELECT * FROM BI_EMPLE ORDER BY APE_EMPL;", "3", false, "",
         "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 3 ORDER BY APE_EMPL"},
        {"a WHERE the owner did not mark", "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1", "0", false,
         " where (COD_EMPL > 5)", "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 and (COD_EMPL > 5)"},
        {"a WHERE the owner marked wrongly", "SELECT * FROM BI_EMPLE", "0", true,
         " and (COD_EMPL > 5)", "SELECT * FROM BI_EMPLE where (COD_EMPL > 5)"},
        {"unreadable: appended for the server to refuse", "SELECT * FROM BI_EMPLE WHERE X = 'open",
         "3", true, " and (A = 1)",
         "SELECT * FROM BI_EMPLE WHERE X = 'open AND COD_EMPR = 3 and (A = 1)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expectStatement(test.statement, test.company, test.hasWhere, test.condition, test.result);
    }
}

TEST(QbeStatementText, ContractFiltersSelectTheEmployeesThatHoldSuchAContract) {
    // Each filter is rendered by its column and value: COD_CARG and TIP_CONT as a LIKE that
    // ignores case, COD_CCOS and the date as a quoted equality, and "> 2" as a comparison. The
    // quote in O'Neil is doubled to stay inside its literal. The blank COD_AREA and the COD_GPRO
    // value leave no condition. The first list filters contracts, the second employees, and each
    // letter of "AI" becomes one quoted state.
    const QbeJoinFilters filters{{{u"COD_CARG"_s, u"ger%"_s},
                                  {u"COD_CCOS"_s, u"100"_s},
                                  {u"RMT_NIVE"_s, u"> 2"_s},
                                  {u"FEC_INGR"_s, u"2024-01-31"_s},
                                  {u"TIP_CONT"_s, u"O'Neil"_s},
                                  {u"COD_AREA"_s, u"  "_s},
                                  {u"COD_GPRO"_s, u"1; DROP TABLE BI_EMPLE"_s}},
                                 {},
                                 u"AI"_s};
    const QbeBase base = baseOf(u"SELECT * FROM BI_EMPLE E ORDER BY E.APE_EMPL"_s, u"3"_s);
    // The contracts stay inside IN, so an employee with several matching ones still gives one row.
    // The company condition appears inside and outside, since each SELECT needs its own. The
    // user's condition applies to the outer rows and must come before the base's ORDER BY.
    EXPECT_EQ(qbeJoinStatement(base, filters, u" and (E.COD_EMPL > 5)"_s),
              u"SELECT E.* FROM BI_EMPLE E WHERE E.COD_EMPR = 3 AND E.COD_EMPL IN ("
              u"SELECT DISTINCT E.COD_EMPL FROM BI_EMPLE E, NM_CONTR WHERE E.COD_EMPR = 3"
              u" AND E.COD_EMPR = NM_CONTR.COD_EMPR AND E.COD_EMPL = NM_CONTR.COD_EMPL"
              u" AND (UPPER(NM_CONTR.COD_CARG) LIKE UPPER('ger%'))"
              u" AND (NM_CONTR.COD_CCOS='100') AND (NM_CONTR.RMT_NIVE > 2)"
              u" AND (NM_CONTR.FEC_INGR='2024-01-31')"
              u" AND (UPPER(NM_CONTR.TIP_CONT) LIKE UPPER('O''Neil'))"
              u" AND NM_CONTR.IND_ACTI in ('A','I'))"
              u" and (E.COD_EMPL > 5) ORDER BY E.APE_EMPL"_s);
}

TEST(QbeStatementText, WithAContractNumberTheJoinSelectsTheRowsDirectly) {
    const QbeJoinFilters filters{{}, {{u"SEX_EMPL"_s, u"F"_s}}, u"A"_s};
    // The last true stands for a contract number in the base, which selects the plain join instead
    // of the IN form. "0" leaves the company out.
    const QbeBase base = baseOf(u"SELECT * FROM NM_CONTR"_s, u"0"_s, false, true);
    EXPECT_EQ(
        qbeJoinStatement(base, filters, u" where (NRO_CONT = '1') order by NRO_CONT ASC"_s),
        u"SELECT NM_CONTR.* FROM NM_CONTR, BI_EMPLE WHERE"
        u" NM_CONTR.COD_EMPR = NM_CONTR.COD_EMPR AND NM_CONTR.COD_EMPL = NM_CONTR.COD_EMPL"
        u" AND NM_CONTR.NRO_CONT = NM_CONTR.NRO_CONT AND NM_CONTR.IND_ACTI in ('A')"
        u" AND NM_CONTR.COD_EMPR = BI_EMPLE.COD_EMPR AND NM_CONTR.COD_EMPL = BI_EMPLE.COD_EMPL"
        u" AND (UPPER(BI_EMPLE.SEX_EMPL) LIKE UPPER('F'))"
        u" and (NRO_CONT = '1') order by NRO_CONT ASC"_s);
}

} // namespace
} // namespace cnm
