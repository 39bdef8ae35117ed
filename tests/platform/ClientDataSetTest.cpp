// In-memory client datasets and their XML packets.
#include "platform/ClientDataSet.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Gives the dataset one column of each of five types, with only COD_EMPR required. The fields have
// to be defined before CreateDataSet, which opens the dataset without rows, ready for Append.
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
    // The 250 milliseconds are there on purpose: a file that kept whole seconds only would fail
    // the comparison below.
    const DateTime paid = DateTime::fromDateTime({2024, 4, 30}, {10, 15, 30, 250});
    source.Append();
    source.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(1);
    // Accents, quotes, angle brackets and an ampersand all have a meaning in XML or its encoding,
    // so they come back intact only if they are escaped properly.
    source.FieldByName(QStringLiteral("NOM_EMPL"))
        .setAsString(QStringLiteral("Núñez \"el <Chato>\" & Cía"));
    source.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(12345.678901234);
    source.FieldByName(QStringLiteral("FEC_PAGO")).setAsDateTime(paid);
    // The length is given because the fifth byte is zero. Without it the array would end after
    // four bytes, and the test would miss a blob cut short at a zero.
    source.FieldByName(QStringLiteral("REP_FIRM")).setValue(QByteArray("\x89PNG\0\x01", 6));
    source.Post();
    source.Append();
    source.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(2);
    source.Post(); // the other columns stay null
    source.SaveToFile(file);

    ClientDataSet loaded;
    loaded.LoadFromFile(file);
    ASSERT_EQ(loaded.RecordCount(), 2);
    // No cursor move is needed after loading: the first row is current. The type is checked
    // besides the value, since a plain integer would hold the same 1.
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("COD_EMPR")).Value().type(), varSmallint);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("NOM_EMPL")).AsString(),
              QStringLiteral("Núñez \"el <Chato>\" & Cía"));
    EXPECT_DOUBLE_EQ(loaded.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat(), 12345.678901234);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("FEC_PAGO")).AsDateTime().toQDateTime(),
              paid.toQDateTime());
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("REP_FIRM")).Value().toBytes(),
              QByteArray("\x89PNG\0\x01", 6));
    // Required belongs to the field's definition, so it shows that the file carries more than
    // names and types.
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("COD_EMPR")).Required());
    loaded.Next();
    // Null has to stay null and not come back as an empty text or a zero date.
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("NOM_EMPL")).IsNull());
    EXPECT_TRUE(loaded.FieldByName(QStringLiteral("FEC_PAGO")).IsNull());
}

// Integers load with the code their field keeps, as if they had been typed in.
TEST(ClientDataSetFileTest, IntegersLoadAsTheirFieldKeepsThem) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("enteros.xml"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Written by hand, to reach types that defineLog does not use. Each value sits where a wrong
    // type would show: 65535 is the largest unsigned 16-bit number and would be -1 as a signed
    // one, and -9000000000 does not fit into 32 bits.
    out.write("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"W\" fieldtype=\"ui2\"/>"
              "<FIELD attrname=\"N\" fieldtype=\"i4.autoinc\"/>"
              "<FIELD attrname=\"L\" fieldtype=\"i8\"/></FIELDS></METADATA>"
              "<ROWDATA><ROW W=\"65535\" N=\"-7\" L=\"-9000000000\"/></ROWDATA></DATAPACKET>");
    // Closing writes out what is still buffered; the dataset opens the file by itself and would
    // otherwise find it incomplete.
    out.close();
    ClientDataSet loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("W")).Value().type(), varWord);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("W")).AsInteger(), 65535);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("N")).Value().type(), varInteger);
    EXPECT_EQ(loaded.FieldByName(QStringLiteral("L")).Value().toInt64(), -9000000000);
}

TEST(ClientDataSetFileTest, ABadFileLeavesTheDatasetAsItWas) {
    QTemporaryDir folder;
    ClientDataSet dataSet;
    defineLog(dataSet);
    dataSet.Append();
    // The mark by which the old content is recognised after every failed load.
    dataSet.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(7);
    dataSet.Post();
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The cases fail at different depths: no file, no XML, a wrong root element, a text in a
    // number column, an unknown field type, and 65536, which is one more than an unsigned 16-bit
    // field can hold.
    const Case cases[] = {
        {"missing.xml", {}},
        {"garbage.xml", "this is not xml"},
        {"other.xml", "<?xml version=\"1.0\"?><OTRO/>"},
        {"badvalue.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i2\"/>"
                         "</FIELDS></METADATA><ROWDATA><ROW A=\"uno\"/></ROWDATA></DATAPACKET>"},
        {"badtype.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"raro\"/>"
                        "</FIELDS></METADATA></DATAPACKET>"},
        {"badword.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"ui2\"/>"
                        "</FIELDS></METADATA><ROWDATA><ROW A=\"65536\"/></ROWDATA></DATAPACKET>"},
    };
    for (const Case& c : cases) {
        const QString file = folder.filePath(QString::fromLatin1(c.name));
        // Empty content means that no file is written at all, which is how missing.xml comes to be
        // missing.
        if (!c.content.isEmpty()) {
            // Lives only in this block, so the file is closed and complete before it is loaded.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        EXPECT_THROW(dataSet.LoadFromFile(file), EDatabaseError) << c.name;
        // The dataset has to be still open with its row, so a load may replace the old content
        // only after the whole file has proved good.
        ASSERT_TRUE(dataSet.Active()) << c.name;
        EXPECT_EQ(dataSet.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 7) << c.name;
    }
    // Saving reports its failures with the same exception type; here the folder does not exist.
    EXPECT_THROW(dataSet.SaveToFile(folder.filePath(QStringLiteral("no/such/folder/x.xml"))),
                 EDatabaseError);
}

TEST(ClientDataSetFileTest, WithoutAProviderApplyingIsAnError) {
    ClientDataSet dataSet;
    defineLog(dataSet);
    // Without changes the missing provider does not matter, and the result is zero errors.
    EXPECT_EQ(dataSet.ApplyUpdates(0), 0); // nothing to send
    dataSet.Append();
    dataSet.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(1);
    dataSet.Post();
    EXPECT_THROW(dataSet.ApplyUpdates(0), EDatabaseError);
    // The failed attempt must not lose the change: the posted row still waits to be applied.
    EXPECT_EQ(dataSet.ChangeCount(), 1);
    ClientDataSet noProvider;
    // Naming a provider is accepted without a check. The error comes only from Open, which needs
    // the provider and has no connection to reach it through.
    noProvider.setProviderName(QStringLiteral("DtsPNmRuvel"));
    EXPECT_THROW(noProvider.Open(), EDatabaseError);
}

} // namespace
} // namespace cnm
