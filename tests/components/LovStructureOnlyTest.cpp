// The columns-only open of the list of values against the real server, on both engines: the
// statement it runs gives the columns of the lookup statement and never a row, whatever the
// lookup statement ends with.
#include "components/LovStatement.h"
#include "platform/Exceptions.h"
#include "remote/SClientDataSet.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "tests/support/DemoDatabaseTest.h"
#include "tests/support/EmbeddedSession.h"

#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

class LovStructureOnly : public test::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        session = std::make_unique<test::EmbeddedSession>(QString(), QString(), database.urlText());
    }

    struct Opened {
        QStringList fields;
        int rows = 0;
    };

    // What the statement opens; a refusal fails the case and opens nothing.
    Opened open(const QString& statement) {
        SClientDataSet lookup;
        lookup.setRemoteServer(&session->connection());
        lookup.setProviderName(QStringLiteral("DtsPTemporal"));
        lookup.setCommandText(statement);
        Opened opened;
        try {
            lookup.Open();
        } catch (const Exception& error) {
            ADD_FAILURE() << error.message().toStdString();
            opened.rows = -1;
            return opened;
        }
        for (int i = 0; i < lookup.FieldCount(); ++i)
            opened.fields.append(lookup.Fields()[i].FieldName());
        opened.rows = lookup.RecordCount();
        return opened;
    }

    std::unique_ptr<test::EmbeddedSession> session;
};

TEST_P(LovStructureOnly, GivesTheColumnsAndNoRowWhateverTheStatementEndsWith) {
    const QStringList cases[] = {
        {"SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE"},
        {"SELECT COD_EMPL, NOM_EMPL", "FROM BI_EMPLE", "where COD_EMPR = 1"},
        // A condition appended here would follow the ORDER BY, or join the last term of the OR.
        {"SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE", "ORDER BY APE_EMPL"},
        {"SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 OR COD_EMPR = 2"},
        {"SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 2 OR COD_EMPL > 0 ORDER BY 1 DESC"},
        {"SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE LIMIT 5"},
        {"SELECT COD_EMPL FROM BI_EMPLE GROUP BY COD_EMPL HAVING COUNT(*) > 0"},
        {"SELECT COD_EMPL FROM BI_EMPLE UNION SELECT COD_EMPL FROM NM_CONTR"},
        {"SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE NOM_EMPL <> ';';"},
        {"SELECT COD_EMPL FROM BI_EMPLE -- every employee"},
    };
    for (const QStringList& lines : cases) {
        SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
        const Opened rows = open(lines.join(QLatin1Char('\n')));
        ASSERT_GT(rows.rows, 0);
        const Opened columns = open(lovStructureOnlyStatement(lines));
        EXPECT_EQ(columns.fields.join(u',').toStdString(), rows.fields.join(u',').toStdString());
        EXPECT_EQ(columns.rows, 0);
    }
}

// Parentheses that do not balance could close the subquery early and let rows through; the
// statement goes as it is, and the server refuses it.
TEST_P(LovStructureOnly, AStatementWithUnbalancedParenthesesIsRefused) {
    const QStringList cases[] = {
        {"SELECT COD_EMPL FROM BI_EMPLE) UNION SELECT COD_EMPL FROM (SELECT COD_EMPL FROM "
         "BI_EMPLE"},
        {"SELECT COD_EMPL FROM BI_EMPLE WHERE (COD_EMPR = 1"},
    };
    for (const QStringList& lines : cases) {
        SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(lovStructureOnlyStatement(lines), lines.join(QLatin1Char('\n')));
        SClientDataSet lookup;
        lookup.setRemoteServer(&session->connection());
        lookup.setProviderName(QStringLiteral("DtsPTemporal"));
        lookup.setCommandText(lovStructureOnlyStatement(lines));
        EXPECT_THROW(lookup.Open(), Exception);
        EXPECT_FALSE(lookup.Active());
    }
}

CNM_FOR_BOTH_ENGINES(LovStructureOnly);

} // namespace
} // namespace cnm
