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
    QbeRunPtuTest() { setSessionCompany(1); }

    QString runWith(const QString& expression) {
        const QbeFieldEntry year{u"ANO_PROC"_s, u"Año"_s, u'I', expression};
        const QString condition =
            qbeCondition({year}, {u"COD_EMPL - DESC"_s}, {{}, false, u"yyyy-mm-dd"_s, u'-'});
        const QString statement = qbeStatement(base, condition);
        runQbeStatement(records, base.statement, statement, [&] { ++setups; });
        return statement;
    }

    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    SClientDataSet& records = bound.data.QryNmRuvel;
    const QbeBase base{records.CommandText(), analyseQbeStatement(records.CommandText()), u"1"_s};
    int setups = 0;
};

TEST_F(QbeRunPtuTest, TheConditionAndTheCompanyNarrowTheRecords) {
    records.Open();
    const int all = records.RecordCount();
    ASSERT_GT(all, 0);
    runWith(u"2024"_s);
    EXPECT_TRUE(records.Active());
    EXPECT_EQ(setups, 1);
    ASSERT_GT(records.RecordCount(), 0);
    EXPECT_LT(records.RecordCount(), all);
    double previous = 1e18;
    for (records.First(); !records.Eof(); records.Next()) {
        EXPECT_EQ(records.FieldByName(u"ANO_PROC"_s).AsInteger(), 2024);
        EXPECT_EQ(records.FieldByName(u"COD_EMPR"_s).AsInteger(), 1);
        const double employee = records.FieldByName(u"COD_EMPL"_s).AsFloat();
        EXPECT_LE(employee, previous);
        previous = employee;
    }
}

TEST_F(QbeRunPtuTest, ARefusedStatementLeavesTheRecordsClosedWithTheCriterion) {
    records.Open();
    try {
        const QString statement = runWith(u"> NO_SUCH_COLUMN"_s);
        FAIL() << statement.toStdString();
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().contains(
            u"\rCriterio de Busqueda :\rSELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1"
            u" and (ANO_PROC > NO_SUCH_COLUMN) order by COD_EMPL DESC"_s))
            << error.message().toStdString();
    }
    EXPECT_FALSE(records.Active());
    EXPECT_EQ(records.CommandText(), base.statement);
    records.Open();
    EXPECT_GT(records.RecordCount(), 0);
}

} // namespace
} // namespace cnm
