// The record count of a query: the statement that counts, and the count on the real server of
// a database holding more rows than one fetch brings.
#include "forms/master/RecordCount.h"

#include "forms/master/SessionCompany.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerCore.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(RecordCountTest, CountStatements) {
    struct Case {
        QString commandText;
        QString counted; // what the count wraps
    };
    const Case cases[] = {
        {u"SELECT * FROM NM_RUVEL"_s, u"SELECT * FROM NM_RUVEL"_s},
        {u"SELECT *\r\nFROM NM_RUVEL\r\nWHERE COD_EMPR = :P_COD_EMPR\r\nORDER BY COD_EMPL"_s,
         u"SELECT *\r\nFROM NM_RUVEL\r\nWHERE COD_EMPR = :P_COD_EMPR"_s},
        // Words are upper-cased; literals and quoted names mean what they say.
        {u"select * from nm_ruvel where act_esta = 'a' and :p_cod_empr = 1 order by cod_empl"_s,
         u"SELECT * FROM NM_RUVEL WHERE ACT_ESTA = 'a' AND :P_COD_EMPR = 1"_s},
        {u"SELECT \"Nombre\" FROM T Order  By 1"_s, u"SELECT \"Nombre\" FROM T"_s},
        {u"SELECT * FROM T WHERE A = 'x ORDER BY y'"_s,
         u"SELECT * FROM T WHERE A = 'x ORDER BY y'"_s},
        {u"SELECT * FROM T WHERE A = 'it''s' ORDER BY A DESC, B"_s,
         u"SELECT * FROM T WHERE A = 'it''s'"_s},
        // Comments go; a trailing line comment would swallow the wrapper's parenthesis.
        {u"SELECT * FROM T -- ORDER BY A\nWHERE B = 1"_s, u"SELECT * FROM T WHERE B = 1"_s},
        {u"SELECT * FROM T /* ORDER BY A */ WHERE B = 1 -- the last one"_s,
         u"SELECT * FROM T WHERE B = 1"_s},
        // An ORDER BY in parentheses belongs to a sub-select or a window and stays.
        {u"SELECT * FROM (SELECT * FROM T ORDER BY A LIMIT 5) B ORDER BY C"_s,
         u"SELECT * FROM (SELECT * FROM T ORDER BY A LIMIT 5) B"_s},
        {u"SELECT ROW_NUMBER() OVER (ORDER BY A) N FROM T"_s,
         u"SELECT ROW_NUMBER() OVER (ORDER BY A) N FROM T"_s},
        // A limit still limits what is counted.
        {u"SELECT * FROM T ORDER BY A LIMIT 10 OFFSET 5"_s, u"SELECT * FROM T LIMIT 10 OFFSET 5"_s},
        {u"SELECT * FROM T ORDER BY A;"_s, u"SELECT * FROM T"_s},
        {u"SELECT A FROM T UNION SELECT A FROM U ORDER BY 1"_s,
         u"SELECT A FROM T UNION SELECT A FROM U"_s},
        // Unreadable: as written, for the server to refuse.
        {u"select * from t where a = 'open"_s, u"select * from t where a = 'open"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandText.toStdString());
        EXPECT_EQ(countStatement(c.commandText),
                  u"SELECT COUNT(COD_EMPR) FROM (%1) A"_s.arg(c.counted));
    }
}

TEST(RecordCountTest, OnlyAFetchOfAllRowsIsLimited) {
    for (const int packet : {-1, 0, 20, 100000}) {
        ClientDataSet dataSet;
        dataSet.setPacketRecords(packet);
        limitFetch(dataSet);
        EXPECT_EQ(dataSet.PacketRecords(), packet == -1 ? fetchLimit : packet);
    }
}

constexpr int bulkRows = 50001;
constexpr double firstBulkEmployee = 900000000;

// The demo data and 50 001 more PTU records of company 1, stamped on 2020-01-01.
class RecordCountOnServer : public testing::TestWithParam<server::Engine> {
protected:
    void SetUp() override {
        CNM_REQUIRE_DATABASE(database);
        server::ServerSettings settings;
        settings.database = database.url();
        settings.fileFolder = files.path();
        {
            server::ServerCore core(settings);
            server::ensureSchema(core.database());
            server::seedDemoData(core.database(), files.path());
            server::inTransaction(core.database(), [](QSqlDatabase& db) {
                QSqlQuery bulk(db);
                const bool done = bulk.exec(
                    u"INSERT INTO NM_RUVEL (ACT_USUA, ACT_ESTA, ACT_HORA, COD_EMPR, ANO_PROC, "
                    "COD_EMPL, NRO_CONT, TIP_LIQU, SEC_LIQU, EST_LIQU) "
                    "WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                    "SELECT 'ADMIN', 'A', '2020-01-01 00:00:00', 1, 2020, %2 + I, 'MASIVO', 'N', "
                    "1, 'S' FROM N"_s.arg(bulkRows - 1)
                        .arg(qint64(firstBulkEmployee)));
                if (!done)
                    throw Exception(bulk.lastError().text());
            });
            QSqlQuery demo(core.database().connection());
            ASSERT_TRUE(demo.exec(u"SELECT COUNT(*) FROM NM_RUVEL WHERE COD_EMPR = 1"_s) &&
                        demo.next());
            companyRows = demo.value(0).toInt();
        }
        ASSERT_GT(companyRows, bulkRows);
        session = std::make_unique<test::EmbeddedSession>(QString(), QString(), database.urlText());
        bound = std::make_unique<test::BoundDataModule>(*session);
        setSessionCompany(1);
    }

    // Opens the PTU records with a statement of company 1, fetching at most a limit of rows.
    SClientDataSet& open(const QString& statement) {
        SClientDataSet& records = bound->data.QryNmRuvel;
        records.Close();
        records.setCommandText(statement);
        records.Params().ParamByName(u"P_COD_EMPR"_s).setAsSmallInt(1);
        limitFetch(records);
        records.Open();
        return records;
    }

    int count(SClientDataSet& records) {
        return countRecords(records, bound->scratch, SessionCompany());
    }

    test::TestDatabase database{GetParam()};
    QTemporaryDir files;
    int companyRows = 0;
    std::unique_ptr<test::EmbeddedSession> session;
    std::unique_ptr<test::BoundDataModule> bound;
};

TEST_P(RecordCountOnServer, TheServerCountsWhatTheFetchLimitCut) {
    // 49 999 rows: the dataset's own count, the server not asked.
    SClientDataSet& records =
        open(u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL >= %1 AND "
             "COD_EMPL < %2 ORDER BY COD_EMPL"_s.arg(qint64(firstBulkEmployee))
                 .arg(qint64(firstBulkEmployee) + fetchLimit - 1));
    int reads = bound->connection.reads();
    EXPECT_EQ(count(records), fetchLimit - 1);
    EXPECT_EQ(bound->connection.reads(), reads);

    // Every record of the company: the fetch stops at 50 000, the server counts them all.
    open(u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = :P_COD_EMPR ORDER BY COD_EMPL"_s);
    EXPECT_EQ(records.RecordCount(), fetchLimit);
    reads = bound->connection.reads();
    EXPECT_EQ(count(records), companyRows);
    EXPECT_EQ(bound->connection.reads(), reads + 1);

    // The audit-date filter's parameters come along to the count.
    records.Close();
    records.setCommandText(u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA "
                           "BETWEEN :PDT_ACT_HORA_INIC AND :PDT_ACT_HORA_FINA ORDER BY ACT_HORA"_s);
    records.Params().ParamByName(u"P_COD_EMPR"_s).setAsSmallInt(1);
    records.Params()
        .ParamByName(u"PDT_ACT_HORA_INIC"_s)
        .setAsDateTime(DateTime::fromDate(QDate(2019, 12, 31)));
    records.Params()
        .ParamByName(u"PDT_ACT_HORA_FINA"_s)
        .setAsDateTime(DateTime::fromDate(QDate(2020, 1, 2)));
    records.Open();
    EXPECT_EQ(records.RecordCount(), fetchLimit);
    EXPECT_EQ(count(records), bulkRows);
    EXPECT_FALSE(bound->scratch.Active());
}

CNM_FOR_BOTH_ENGINES(RecordCountOnServer);

} // namespace
} // namespace cnm
