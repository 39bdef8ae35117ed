// The query by example's statements on the PTU records, through the in-process server on
// fresh demo data.
#include "components/QbeCondition.h"
#include "components/QbeRun.h"
#include "components/QbeStatementText.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/EmbeddedSession.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

class QbeRunPtuTest : public ::testing::Test {
protected:
    // Runs after the members below have been built. The company here and the "1" inside base must
    // agree, since the first test expects COD_EMPR 1 in each record.
    QbeRunPtuTest() { setSessionCompany(1); }

    // Takes one criterion on ANO_PROC through the whole path: condition text, merged statement,
    // execution. The expression goes in as typed, so "> 0; VACUUM" ends up as "(ANO_PROC > 0;
    // VACUUM)". An exception from the run passes to the caller, and then no statement is returned.
    QString runWith(const QString& expression) {
        const QbeFieldEntry year{u"ANO_PROC"_s, u"Año"_s, u'I', expression};
        const QString condition =
            qbeCondition({year}, {u"COD_EMPL - DESC"_s}, {{}, false, u"yyyy-mm-dd"_s, u'-'});
        const QString statement = qbeStatement(base, condition);
        // The base statement goes along with the new one because the records must return to it
        // when the run is refused. The callback counts how often the run asks for the records to
        // be set up.
        runQbeStatement(records, base.statement, statement, [&] { ++setups; });
        return statement;
    }

    // Declaration order is construction order here: bound needs the session, records refers into
    // bound, and base reads the command text from records. GoogleTest builds a new fixture for
    // each test, so setups starts at zero every time.
    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    SClientDataSet& records = bound.data.QryNmRuvel;
    const QbeBase base{records.CommandText(), analyseQbeStatement(records.CommandText()), u"1"_s};
    int setups = 0;
};

TEST_F(QbeRunPtuTest, TheConditionAndTheCompanyNarrowTheRecords) {
    records.Open();
    // The unfiltered count is the yardstick: a filter that did nothing would give the same number.
    const int all = records.RecordCount();
    ASSERT_GT(all, 0);
    runWith(u"2024"_s);
    EXPECT_TRUE(records.Active());
    EXPECT_EQ(setups, 1);
    ASSERT_GT(records.RecordCount(), 0);
    EXPECT_LT(records.RecordCount(), all);
    // Larger than any employee code, so the first record passes. Equal neighbours are allowed
    // because one employee may have several records.
    double previous = 1e18;
    for (records.First(); !records.Eof(); records.Next()) {
        EXPECT_EQ(records.FieldByName(u"ANO_PROC"_s).AsInteger(), 2024);
        EXPECT_EQ(records.FieldByName(u"COD_EMPR"_s).AsInteger(), 1);
        const double employee = records.FieldByName(u"COD_EMPL"_s).AsFloat();
        EXPECT_LE(employee, previous);
        previous = employee;
    }
}

// Appended after the ORDER BY, the condition became an ordering term and every row came back;
// ANDed to an OR, it narrowed the last term only.
TEST_F(QbeRunPtuTest, TheConditionNarrowsABaseWithAnOrderOrAnOr) {
    const QbeFieldEntry year{u"ANO_PROC"_s, u"Año"_s, u'I', u"2024"_s};
    const QString condition = qbeCondition({year}, {}, {{}, false, u"yyyy-mm-dd"_s, u'-'});
    for (const QString& statement :
         {u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY COD_EMPL"_s,
          u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 OR COD_EMPR = 2"_s}) {
        SCOPED_TRACE(statement.toStdString());
        records.Close();
        records.setCommandText(statement);
        records.Open();
        const int all = records.RecordCount();
        // The empty company keeps a company condition out, so only the year narrows the records;
        // the final true says that the statement has its own WHERE.
        const QbeBase ordered{statement, analyseQbeStatement(statement), QString(), true};
        runQbeStatement(records, statement, qbeStatement(ordered, condition), nullptr);
        ASSERT_GT(records.RecordCount(), 0);
        EXPECT_LT(records.RecordCount(), all);
        // The count alone would not prove it. AND binds tighter than OR, so a condition tied only
        // to COD_EMPR = 2 would keep company 1's other years while the count still fell.
        for (records.First(); !records.Eof(); records.Next())
            EXPECT_EQ(records.FieldByName(u"ANO_PROC"_s).AsInteger(), 2024);
    }
}

// Refused by the engine or by the server's own checks before it, the statement comes back in
// the message, and the records stay closed on their base statement.
TEST_F(QbeRunPtuTest, ARefusedStatementLeavesTheRecordsClosedWithTheCriterion) {
    const struct {
        QString expression;
        QString reason;
    } cases[] = {
        {u"> NO_SUCH_COLUMN"_s, u"NO_SUCH_COLUMN"_s},
        {u"> 0; VACUUM"_s, u"Only one statement is accepted"_s},
        {u"> ZV_CREDE.COD_USUA"_s, u"The table ZV_CREDE belongs to the server"_s},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expression.toStdString());
        records.Open();
        try {
            const QString statement = runWith(test.expression);
            // Reached only if the statement was accepted; it ends the test and shows what got
            // through.
            FAIL() << statement.toStdString();
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(test.reason, Qt::CaseInsensitive))
                << error.message().toStdString();
            // The tail is compared in full: the base with its own line break, the company
            // condition, the criterion as typed and the order.
            EXPECT_TRUE(error.message().endsWith(
                u"\rCriterio de Busqueda :\rSELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1"
                u" and (ANO_PROC "_s +
                test.expression + u") order by COD_EMPL DESC"_s))
                << error.message().toStdString();
        }
        EXPECT_FALSE(records.Active());
        EXPECT_EQ(records.CommandText(), base.statement);
        // Opening again proves that the base statement still works after the refusal. Closing then
        // gives the next case the same start.
        records.Open();
        EXPECT_GT(records.RecordCount(), 0);
        records.Close();
    }
}

} // namespace
} // namespace cnm
