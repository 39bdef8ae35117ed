// In-memory client datasets, their XML packets, and local queries.
#include "platform/ClientDataSet.h"

#include "platform/Exceptions.h"
#include "platform/LocalQuery.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

void defineLog(ClientDataSet& dataSet) {
    dataSet.FieldDefs().Add(QStringLiteral("COD_EMPR"), FieldType::Smallint, 0, true);
    dataSet.FieldDefs().Add(QStringLiteral("NOM_EMPL"), FieldType::String, 40);
    dataSet.FieldDefs().Add(QStringLiteral("SAL_ANUA"), FieldType::Float);
    dataSet.FieldDefs().Add(QStringLiteral("FEC_PAGO"), FieldType::DateTime);
    dataSet.FieldDefs().Add(QStringLiteral("REP_FIRM"), FieldType::Blob);
    dataSet.CreateDataSet();
}

TEST(ClientDataSetFileTest, SavedPacketsLoadBackWithTheirTypes) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("datos.xml"));
    ClientDataSet source;
    defineLog(source);
    const DateTime paid = DateTime::fromDateTime({2024, 4, 30}, {10, 15, 30, 250});
    source.Append();
    source.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(1);
    source.FieldByName(QStringLiteral("NOM_EMPL"))
        .setAsString(QStringLiteral("Núñez \"el <Chato>\" & Cía"));
    source.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(12345.678901234);
    source.FieldByName(QStringLiteral("FEC_PAGO")).setAsDateTime(paid);
    source.FieldByName(QStringLiteral("REP_FIRM")).setValue(QByteArray("\x89PNG\0\x01", 6));
    source.Post();
    source.Append();
    source.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(2);
    source.Post(); // the other columns stay null
    source.SaveToFile(file);

    ClientDataSet loaded;
    loaded.LoadFromFile(file);
    ASSERT_EQ(loaded.RecordCount(), 2);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("COD_EMPR")).Value().type(), varSmallint);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("NOM_EMPL")).AsString(),
              QStringLiteral("Núñez \"el <Chato>\" & Cía"));
    EXPECT_DOUBLE_EQ(loaded.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat(), 12345.678901234);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("FEC_PAGO")).AsDateTime().toQDateTime(),
              paid.toQDateTime());
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("REP_FIRM")).Value().toBytes(),
              QByteArray("\x89PNG\0\x01", 6));
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("COD_EMPR")).Required());
    loaded.Next();
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("NOM_EMPL")).IsNull());
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("FEC_PAGO")).IsNull());
}

TEST(ClientDataSetFileTest, ABadFileLeavesTheDatasetAsItWas) {
    QTemporaryDir folder;
    ClientDataSet dataSet;
    defineLog(dataSet);
    dataSet.Append();
    dataSet.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(7);
    dataSet.Post();
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"missing.xml", {}},
        {"garbage.xml", "this is not xml"},
        {"other.xml", "<?xml version=\"1.0\"?><OTRO/>"},
        {"badvalue.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i2\"/>"
                         "</FIELDS></METADATA><ROWDATA><ROW A=\"uno\"/></ROWDATA></DATAPACKET>"},
        {"badtype.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"raro\"/>"
                        "</FIELDS></METADATA></DATAPACKET>"},
    };
    for (const Case& c : cases) {
        const QString file = folder.filePath(QString::fromLatin1(c.name));
        if (!c.content.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        EXPECT_THROW(dataSet.LoadFromFile(file), EDatabaseError) << c.name;
        ASSERT_TRUE(dataSet.Active()) << c.name;
        EXPECT_EQ(dataSet.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 7) << c.name;
    }
    EXPECT_THROW(dataSet.SaveToFile(folder.filePath(QStringLiteral("no/such/folder/x.xml"))),
                 EDatabaseError);
}

TEST(ClientDataSetFileTest, WithoutAProviderApplyingIsAnError) {
    ClientDataSet dataSet;
    defineLog(dataSet);
    EXPECT_EQ(dataSet.ApplyUpdates(0), 0); // nothing to send
    dataSet.Append();
    dataSet.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(1);
    dataSet.Post();
    EXPECT_THROW(dataSet.ApplyUpdates(0), EDatabaseError);
    EXPECT_EQ(dataSet.ChangeCount(), 1);
    ClientDataSet noProvider;
    noProvider.setProviderName(QStringLiteral("DtsPNmRuvel"));
    EXPECT_THROW(noProvider.Open(), EDatabaseError);
}

TEST(LocalQueryTest, ReadsWithBoundParameters) {
    QTemporaryDir folder;
    const QString name = QStringLiteral("local-query-test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder.filePath(QStringLiteral("local.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery setup(db);
        ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT, C REAL)")));
        ASSERT_TRUE(
            setup.exec(QStringLiteral("INSERT INTO T VALUES (1, 'uno', 1.5), (2, 'dos', NULL)")));
        LocalQuery query;
        query.setConnectionName(name);
        query.setSQL(QStringLiteral("SELECT A, B, C FROM T WHERE B = :P_B OR A = :P_A"));
        query.Params().ParamByName(QStringLiteral("P_B")).setAsString(QStringLiteral("dos"));
        query.Params().ParamByName(QStringLiteral("P_A")).setAsInteger(-1);
        query.Open();
        ASSERT_EQ(query.RecordCount(), 1);
        EXPECT_EQ(query.FieldByName(QStringLiteral("A")).AsInteger(), 2);
        EXPECT_TRUE(query.FieldByName(QStringLiteral("C")).IsNull());
        query.Close();
        query.setSQL(QStringLiteral("SELECT * FROM NOWHERE"));
        EXPECT_THROW(query.Open(), EDatabaseError);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace
} // namespace cnm
