/*
 * Checks what analyseQbeStatement reads from the text of a SELECT, without any database. Each case
 * pairs a statement with the shape expected of it, and one loop compares the shape field by field.
 * The cases cover comma lists, JOIN syntax, aliases, literals, subqueries and empty text.
 */
#include "components/QbeStatement.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

TEST(QbeStatement, ReadsTheTablesAliasAndSelectItems) {
    // Only a comma list in FROM counts as a join here; JOIN ... ON leaves the flag false, and with
    // it the select items stay empty. WHERE, ORDER and JOIN after a table name are not taken for
    // its alias.
    const struct {
        const char* statement;
        bool join;
        bool alias;
        const char* companyTable;
        QStringList selectItems;
        bool employees;
        bool contracts;
    } cases[] = {
        {"SELECT * FROM BI_EMPLE", false, false, "BI_EMPLE", {}, true, false},
        {"select * from bi_emple where cod_empr = 1", false, false, "bi_emple", {}, true, false},
        {"SELECT * FROM NM_CONTR C WHERE C.COD_EMPR = 1", false, true, "C", {}, false, true},
        {"SELECT * FROM NM_CONTR AS C", false, true, "C", {}, false, true},
        {"SELECT * FROM BI_EMPLE ORDER BY COD_EMPL", false, false, "BI_EMPLE", {}, true, false},
        {"SELECT E.COD_EMPL, E.APE_EMPL NOMBRE, C.NRO_CONT\nFROM BI_EMPLE E, NM_CONTR C "
         "WHERE E.COD_EMPL = C.COD_EMPL",
         true,
         true,
         "E",
         {u"E.COD_EMPL"_s, u"NOMBRE"_s, u"C.NRO_CONT"_s},
         true,
         true},
        {"SELECT DISTINCT E.COD_EMPL, COUNT(C.NRO_CONT, 1) N FROM BI_EMPLE E, NM_CONTR C",
         true,
         true,
         "E",
         {u"N"_s},
         true,
         true},
        {"SELECT A.X FROM GN_TABLA A JOIN OTRA B ON A.X = B.X", false, true, "A", {}, false, false},
        {"SELECT X FROM GN_TABLA JOIN OTRA ON 1 = 1", false, false, "GN_TABLA", {}, false, false},
        {"SELECT 'FROM BI_EMPLE, X' FROM GN_TABLA", false, false, "GN_TABLA", {}, false, false},
        {"SELECT (SELECT 1 FROM NM_CONTR) FROM GN_TABLA",
         false,
         false,
         "GN_TABLA",
         {},
         false,
         false},
        {"", false, false, "", {}, false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.statement);
        const QbeStatementShape shape = analyseQbeStatement(QString::fromLatin1(test.statement));
        EXPECT_EQ(shape.join, test.join);
        EXPECT_EQ(shape.alias, test.alias);
        // The alias if the first table has one, otherwise the table name, in the letter case of
        // the statement.
        EXPECT_EQ(shape.companyTable, QString::fromLatin1(test.companyTable));
        EXPECT_EQ(shape.selectItems, test.selectItems);
        // Only the outer FROM counts: BI_EMPLE inside a literal and NM_CONTR inside a subquery
        // leave these flags false.
        EXPECT_EQ(shape.namesEmployees, test.employees);
        EXPECT_EQ(shape.namesContracts, test.contracts);
    }
}

} // namespace
} // namespace cnm
