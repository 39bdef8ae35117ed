// The providers on a fresh schema with a few rows of their own, on both engines.
#include "server/ProviderEngine.h"

#include "platform/Exceptions.h"
#include "server/ProviderCatalogue.h"
#include "server/Schema.h"
#include "server/SqlGuard.h"
#include "tests/support/PacketFields.h"
#include "tests/support/ProviderEngineFixture.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace cnm::server {
namespace {

// The audit time of the three seeded records, in the text form used for storage. Its milliseconds
// matter, since ACT_HORA is part of the key and is compared exactly.
const QString recordTime = QStringLiteral("2024-03-05 10:11:12.345");
// Planted so that tests can check that refused statements left the credentials as they were.
const QString credentialHash = QStringLiteral("hash-that-must-stay");

// Parts left out are zero, so a plain date compares as midnight of that day.
DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
            int msec = 0) {
    return DateTime::fromDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

class ProviderEngineTest : public test::ProviderEngineFixture {
protected:
    void SetUp() override {
        ProviderEngineFixture::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Uno'), "
                            "(2, 'Dos')"));
        for (int employee : {1001, 1002, 1003})
            exec(QStringLiteral("INSERT INTO NM_RUVEL (ACT_USUA, ACT_ESTA, ACT_HORA, COD_EMPR, "
                                "ANO_PROC, COD_EMPL, NRO_CONT, SAL_ANUA, DIA_LABO, FEC_PAGO, "
                                "TIP_LIQU, SEC_LIQU, EST_LIQU) VALUES ('NOMINA', 'A', '%1', 1, "
                                "2023, %2, 'C-%2', 12000.5, 300, '2024-04-30 00:00:00.000', "
                                "'N', 1, 'S')")
                     .arg(recordTime)
                     .arg(employee));
        exec(QStringLiteral("INSERT INTO ZV_CREDE (COD_USUA, PWD_HASH) VALUES ('ADMIN', '%1')")
                 .arg(credentialHash));
    }

    // A value read with plain Qt SQL, beside the engine.
    QVariant scalar(const QString& sql) {
        QSqlQuery query(database->connection());
        // A statement that fails and one that finds no row are both reported. The empty value
        // returned then reads as 0 or as empty text, so the caller can continue.
        if (!query.exec(sql) || !query.next()) {
            ADD_FAILURE() << query.lastError().text().toStdString();
            return {};
        }
        return query.value(0);
    }

    int ruvelCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL")).toInt(); }

    // Goes through the provider that has no statement of its own and runs the one given by the
    // caller; -1 asks for all rows.
    DataPacket read(const QString& sql, const QList<ProviderParam>& params = {}) {
        return engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPTemporal"), sql,
                                  params, -1);
    }

    // The empty text makes the provider use its own statement. Each call reads afresh, so tests
    // call it again after a change.
    DataPacket ruvelRecords() {
        return engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), {}, {},
                                  -1);
    }
};

using test::fieldIndex;

// The result points into the packet, so it holds only while the packet lives unchanged. It is null
// when no row matches; callers that dereference it at once rely on the employee being there.
const QList<Variant>* rowOfEmployee(const DataPacket& packet, double employee) {
    const int column = fieldIndex(packet, QStringLiteral("COD_EMPL"));
    for (const QList<Variant>& row : packet.rows)
        if (row[column].toDouble() == employee)
            return &row;
    return nullptr;
}

// A modification of `row` that changes the given fields and leaves the others Empty.
DeltaRow modification(const DataPacket& packet, const QList<Variant>& row,
                      const QHash<QString, Variant>& changes) {
    // The whole row as read goes in as the old values, from which the engine finds the record. The
    // new values start as Empty, which means unchanged and is not the same as Null.
    DeltaRow change{UpdateKind::Modify, row, QList<Variant>(row.size())};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        change.newValues[fieldIndex(packet, it.key())] = it.value();
    return change;
}

// A new PTU record built from a read row: another employee and contract.
DeltaRow insertion(const DataPacket& packet, QList<Variant> row, double employee) {
    // The row is a copy, so the packet keeps its own. The contract changes along with the employee
    // because it is part of the key: for 2001 it becomes N-2001, which no seeded record has.
    row[fieldIndex(packet, QStringLiteral("COD_EMPL"))] = employee;
    row[fieldIndex(packet, QStringLiteral("NRO_CONT"))] = QStringLiteral("N-%1").arg(employee);
    // An insertion has no old values, as there is no record to look for.
    return {UpdateKind::Insert, {}, row};
}

TEST_P(ProviderEngineTest, ReadsInsertsModifiesAndDeletesPtuRecords) {
    DataPacket packet = ruvelRecords();
    ASSERT_EQ(packet.rows.size(), 3);
    const QList<Variant> first = *rowOfEmployee(packet, 1001);

    Delta delta;
    delta.fields = packet.fields;
    delta.rows.append(insertion(packet, first, 2001));
    // ACT_HORA is both a key field and a changed one. The update must find the record by the old
    // time and then write the new one.
    delta.rows.append(modification(packet, *rowOfEmployee(packet, 1002),
                                   {{QStringLiteral("SAL_ANUA"), 15000.25},
                                    {QStringLiteral("ACT_HORA"), at(2024, 6, 1, 8, 30)},
                                    {QStringLiteral("ADJ_GUID"), QStringLiteral("guid")}}));
    // A deletion needs only the old values, which say which record goes.
    delta.rows.append({UpdateKind::Delete, *rowOfEmployee(packet, 1003), {}});

    // The limit of 0 accepts no error at all, so an empty result means that all three changes were
    // applied together.
    const QList<ReconcileError> errors =
        engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), delta, 0);
    ASSERT_TRUE(errors.isEmpty()) << errors[0].message.toStdString();

    const DataPacket after = ruvelRecords();
    // One record added and one deleted leave the count at 3, so the count alone proves little and
    // each record is looked up below.
    ASSERT_EQ(after.rows.size(), 3);
    const QList<Variant>* inserted = rowOfEmployee(after, 2001);
    ASSERT_NE(inserted, nullptr);
    // Compares the remaining fields with the source row, so a value lost or converted on the way
    // in or out is reported by field name.
    for (int i = 0; i < packet.fields.size(); ++i) {
        if (packet.fields[i].Name != QStringLiteral("COD_EMPL") &&
            packet.fields[i].Name != QStringLiteral("NRO_CONT")) {
            EXPECT_TRUE((*inserted)[i] == first[i]) << packet.fields[i].Name.toStdString();
        }
    }
    const QList<Variant>* modified = rowOfEmployee(after, 1002);
    ASSERT_NE(modified, nullptr);
    EXPECT_EQ((*modified)[fieldIndex(after, QStringLiteral("SAL_ANUA"))].toDouble(), 15000.25);
    EXPECT_EQ((*modified)[fieldIndex(after, QStringLiteral("ACT_HORA"))].toDateTime(),
              at(2024, 6, 1, 8, 30));
    EXPECT_EQ((*modified)[fieldIndex(after, QStringLiteral("ADJ_GUID"))].toString(),
              QStringLiteral("guid"));
    // DIA_LABO was Empty in the modification and must keep its stored value instead of turning
    // into null or zero.
    EXPECT_EQ((*modified)[fieldIndex(after, QStringLiteral("DIA_LABO"))].toInt(), 300);
    EXPECT_EQ(rowOfEmployee(after, 1003), nullptr);
    // A record that was not in the delta stays as it was, so the conditions of the update and the
    // deletion were narrow enough.
    EXPECT_EQ(rowOfEmployee(after, 1001)->at(fieldIndex(after, QStringLiteral("SAL_ANUA"))),
              Variant(12000.5));
}

TEST_P(ProviderEngineTest, ValuesKeepTheirTypesOnBothEngines) {
    exec(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, FEC_NACI) "
                        "VALUES (1, 1001, 'Ana', 'Paz', '1990-07-15')"));
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end; all 7 bytes must come back.
    const QByteArray logo("\x89PNG\0\x01\xff", 7);
    QSqlQuery store(database->connection());
    // Binary data is bound as a value, since the text of a statement cannot carry it in one form
    // for both engines.
    store.prepare(QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = ? WHERE COD_EMPR = 1"));
    store.addBindValue(logo);
    ASSERT_TRUE(store.exec()) << store.lastError().text().toStdString();

    const DataPacket packet =
        read(QStringLiteral("SELECT R.COD_EMPR, R.SEC_LIQU, R.SAL_ANUA, R.ACT_HORA, R.NRO_CONT, "
                            "R.DIA_NOLA, E.FEC_NACI, G.BMP_REPO, COUNT(*) AS TOTAL "
                            "FROM NM_RUVEL R JOIN BI_EMPLE E ON E.COD_EMPL = R.COD_EMPL "
                            "JOIN GN_EMPRE G ON G.COD_EMPR = R.COD_EMPR "
                            "GROUP BY R.COD_EMPR, R.SEC_LIQU, R.SAL_ANUA, R.ACT_HORA, "
                            "R.NRO_CONT, R.DIA_NOLA, E.FEC_NACI, G.BMP_REPO"));
    // Only employee 1001 has a row in BI_EMPLE, so the join keeps one of the three records and
    // TOTAL is 1.
    ASSERT_EQ(packet.rows.size(), 1);
    struct Expected {
        const char* field;
        FieldType type;
        quint16 varType;
        Variant value;
    };
    // The type of the field and the type of the value are checked apart. DIA_NOLA was never
    // filled, so its field is still Smallint while its value is Null. COUNT(*) belongs to no table
    // column and must still be Integer, although PostgreSQL counts in a wider type.
    const Expected expected[] = {
        {"COD_EMPR", FieldType::Smallint, varSmallint, Variant::fromSmallint(1)},
        {"SEC_LIQU", FieldType::Integer, varInteger, 1},
        {"SAL_ANUA", FieldType::Float, varDouble, 12000.5},
        {"ACT_HORA", FieldType::DateTime, varDate, at(2024, 3, 5, 10, 11, 12, 345)},
        {"NRO_CONT", FieldType::FixedChar, varUString, QStringLiteral("C-1001")},
        {"DIA_NOLA", FieldType::Smallint, varNull, Variant::null()},
        {"FEC_NACI", FieldType::Date, varDate, at(1990, 7, 15)},
        {"BMP_REPO", FieldType::Blob, varArray | varByte, Variant(logo)},
        {"TOTAL", FieldType::Integer, varInteger, 1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.field);
        const int i = fieldIndex(packet, QString::fromLatin1(e.field));
        EXPECT_EQ(packet.fields[i].DataType, e.type);
        EXPECT_EQ(packet.rows[0][i].type(), e.varType);
        EXPECT_TRUE(packet.rows[0][i] == e.value) << VarToStr(packet.rows[0][i]).toStdString();
    }
    // Checks the bytes themselves as well, beside the comparison of variants above.
    EXPECT_EQ(packet.rows[0][fieldIndex(packet, QStringLiteral("BMP_REPO"))].toBytes(), logo);
}

TEST_P(ProviderEngineTest, DescribesFieldsFromTheCatalogueAndTheResolveTable) {
    const DataPacket own = ruvelRecords();
    struct Expected {
        const char* field;
        FieldType type;
        int size;
        bool required;
        bool inKey;
    };
    // Required and key are separate marks: ANO_PROC must have a value but does not identify the
    // record. A size other than 0 appears here only for the text fields.
    const Expected expected[] = {
        {"ACT_HORA", FieldType::DateTime, 0, true, true},
        {"COD_EMPR", FieldType::Smallint, 0, true, true},
        {"NRO_CONT", FieldType::FixedChar, 12, true, true},
        {"ANO_PROC", FieldType::Smallint, 0, true, false},
        {"SAL_ANUA", FieldType::Float, 0, false, false},
        {"ADJ_GUID", FieldType::String, 36, false, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.field);
        const FieldDef& field = own.fields[fieldIndex(own, QString::fromLatin1(e.field))];
        EXPECT_EQ(field.DataType, e.type);
        EXPECT_EQ(field.Size, e.size);
        EXPECT_EQ(field.Required, e.required);
        EXPECT_EQ(field.InKey, e.inKey);
        EXPECT_FALSE(field.ReadOnly);
    }

    // A column brought from another table cannot be written through the records' table.
    const DataPacket withName =
        read(QStringLiteral("select r.cod_empr, r.cod_empl, (select e.nom_empr from gn_empre e "
                            "where e.cod_empr = r.cod_empr) as nom_empr from nm_ruvel r"));
    // The field that does belong to the table of the statement stays writable and keeps its key
    // mark, even with a foreign column beside it.
    EXPECT_FALSE(withName.fields[fieldIndex(withName, QStringLiteral("COD_EMPR"))].ReadOnly);
    EXPECT_TRUE(withName.fields[fieldIndex(withName, QStringLiteral("COD_EMPR"))].InKey);
    // The name comes from a subquery on another table, so it is read-only, yet it is still
    // described with its own type and its length of 100.
    const FieldDef& name = withName.fields[fieldIndex(withName, QStringLiteral("NOM_EMPR"))];
    EXPECT_TRUE(name.ReadOnly);
    EXPECT_FALSE(name.InKey);
    EXPECT_EQ(name.DataType, FieldType::String);
    EXPECT_EQ(name.Size, 100);

    // A join has no table to write to: everything is read-only.
    const DataPacket joined = read(QStringLiteral("SELECT R.COD_EMPR, E.NOM_EMPR FROM NM_RUVEL R "
                                                  "JOIN GN_EMPRE E ON E.COD_EMPR = R.COD_EMPR"));
    for (const FieldDef& field : joined.fields) {
        EXPECT_TRUE(field.ReadOnly) << field.Name.toStdString();
        EXPECT_FALSE(field.InKey) << field.Name.toStdString();
    }
    // The delta has no rows, so the refusal cannot come from a change that failed. Here the tables
    // are listed with a comma, a join without the word JOIN.
    EXPECT_THROW(engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPTemporal"),
                                      Delta{joined.fields, {}}, 0,
                                      QStringLiteral("SELECT R.COD_EMPR, E.NOM_EMPR FROM "
                                                     "NM_RUVEL R, GN_EMPRE E")),
                 Exception);
}

TEST_P(ProviderEngineTest, EveryProviderStatementRunsOnTheSchema) {
    // Walks the whole catalogue, so a provider added later is covered without a change here. It
    // shows that a statement runs and is described on each engine, not that it finds the right
    // rows.
    for (const ProviderDef& def : providerCatalogue()) {
        // A provider without a statement has nothing to run by itself.
        if (def.statement.isEmpty())
            continue;
        SCOPED_TRACE(def.name.toStdString());
        QList<ProviderParam> params;
        // The names are taken from the statement itself. Each gets Null, which is enough for
        // binding: an equality with Null finds no row, and rows are not needed here.
        for (const QString& name : toPositional(def.statement).parameters)
            params.append({name, FieldType::Unknown, Variant::null()});
        // Caught inside the loop, so one failing statement is reported under its provider and the
        // others are still tried.
        try {
            const DataPacket packet =
                engine->getRecords(test::fullRightsClient(), def.name, {}, params, -1);
            EXPECT_FALSE(packet.fields.isEmpty());
            // The types must be known even when the result has no rows to derive them from.
            for (const FieldDef& field : packet.fields)
                EXPECT_NE(field.DataType, FieldType::Unknown) << field.Name.toStdString();
        } catch (const Exception& error) {
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

TEST_P(ProviderEngineTest, StopsAfterMaxRows) {
    // Covers no rows, fewer than the 3 stored, exactly 3, more than 3, and -1 for no limit.
    for (int maxRows : {0, 2, 3, 10, -1}) {
        const DataPacket packet = engine->getRecords(
            test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), {}, {}, maxRows);
        EXPECT_EQ(packet.rows.size(), maxRows < 0 ? 3 : qMin(maxRows, 3)) << maxRows;
        // The fields are described in full whatever the limit, so maxRows 0 serves to get the
        // structure alone.
        EXPECT_EQ(packet.fields.size(), 20) << maxRows;
    }
}

TEST_P(ProviderEngineTest, BindsParametersByName) {
    // Names match without regard to case and with or without the leading colon. Values are
    // converted to the declared type, as with the text 2023 for a Smallint, and a parameter the
    // statement does not use is ignored.
    QList<ProviderParam> params{
        {QStringLiteral("P_COD_EMPR"), FieldType::Smallint, 1},
        {QStringLiteral("p_cod_empl"), FieldType::Float, 1002},
        {QStringLiteral(":P_NRO_CONT"), FieldType::String, QStringLiteral("C-1002")},
        {QStringLiteral("P_ANO_PROC"), FieldType::Smallint, QStringLiteral("2023")},
        {QStringLiteral("P_TIP_LIQU"), FieldType::String, QStringLiteral("N")},
        {QStringLiteral("P_SEC_LIQU"), FieldType::Integer, 1},
        {QStringLiteral("P_NOT_USED"), FieldType::String, QStringLiteral("ignored")},
    };
    DataPacket found = engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPNmRuvelC"),
                                          {}, params, -1);
    ASSERT_EQ(found.rows.size(), 1);
    EXPECT_EQ(found.rows[0][0].toDouble(), 1002.0);

    // The same name twice takes the same value; a date binds as a date on both engines.
    const DataPacket dated =
        read(QStringLiteral("SELECT COD_EMPL FROM NM_RUVEL WHERE ACT_HORA = :T AND ACT_HORA <= :t "
                            "AND FEC_PAGO < :LIMIT"),
             {{QStringLiteral("T"), FieldType::DateTime, at(2024, 3, 5, 10, 11, 12, 345)},
              {QStringLiteral("LIMIT"), FieldType::Date, at(2024, 5, 1)}});
    // All three records carry the same audit time, equal to the bound value down to the
    // millisecond, and 30 April lies before the limit of 1 May.
    EXPECT_EQ(dated.rows.size(), 3);

    // Renaming one parameter to OTHER leaves its place in the statement without a value. Unused
    // names are ignored, so the gap is the only fault, and the message must name the parameter
    // that is missing.
    for (const QString& missing : {QStringLiteral("P_SEC_LIQU"), QStringLiteral("P_COD_EMPR")}) {
        QList<ProviderParam> incomplete = params;
        for (ProviderParam& param : incomplete)
            if (param.name == missing)
                param.name = QStringLiteral("OTHER");
        try {
            engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPNmRuvelC"), {},
                               incomplete, -1);
            ADD_FAILURE() << "no error for " << missing.toStdString();
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(missing)) << error.message().toStdString();
        }
    }
    params[0].value = Variant(); // an unassigned value is no value
    EXPECT_THROW(engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPNmRuvelC"), {},
                                    params, -1),
                 Exception);
}

TEST_P(ProviderEngineTest, RefusesUnknownProvidersAndTextTheyDoNotAccept) {
    try {
        engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPNoSuch"), {}, {}, -1);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        // The message is compared whole, with the name of the provider in it.
        EXPECT_EQ(error.message(), QStringLiteral("Unknown provider DtsPNoSuch"));
    }
    EXPECT_THROW(
        engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNoSuch"), {}, 0),
        Exception);

    // All the parameters of the provider are supplied, so the first call below can fail only
    // because of its foreign statement.
    const QList<ProviderParam> params{{QStringLiteral("PSM_COD_EMPR"), FieldType::Smallint, 1},
                                      {QStringLiteral("PSM_ANO_EJER"), FieldType::Smallint, 2023},
                                      {QStringLiteral("PSM_SEC_LIQU"), FieldType::Integer, 1}};
    EXPECT_THROW(engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPNmPaptu"),
                                    QStringLiteral("SELECT * FROM NM_RUVEL"), params, -1),
                 Exception);
    // Its own statement, laid out differently, is no change of statement.
    EXPECT_NO_THROW(engine->getRecords(
        test::fullRightsClient(), QStringLiteral("DtsPNmPaptu"),
        QStringLiteral("SELECT REN_NETA, DIA_TRAB, VAL_SALA, PTU_PORC, PTU_VALR, COD_TERC, "
                       "RUT_FIRM FROM NM_PAPTU WHERE COD_EMPR = :PSM_COD_EMPR AND ANO_EJER = "
                       ":PSM_ANO_EJER AND SEC_LIQU = :PSM_SEC_LIQU\r\n"),
        params, -1));
    // Read-only providers take no delta, and the scratch provider needs a statement.
    EXPECT_THROW(
        engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNmPaptu"), {}, 0),
        Exception);
    EXPECT_THROW(
        engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPTemporal"), {}, {}, -1),
        Exception);
}

TEST_P(ProviderEngineTest, ClientReadsNeverWrite) {
    // The cases are a second statement after a read, a plain deletion, a deletion inside a WITH,
    // and the credentials table reached by name, by quoted name in lower case, and from a text
    // that a function would run.
    const QString refused[] = {
        QStringLiteral("SELECT COD_EMPL FROM NM_RUVEL; DELETE FROM NM_RUVEL"),
        QStringLiteral("DELETE FROM NM_RUVEL"),
        QStringLiteral("WITH D AS (DELETE FROM NM_RUVEL RETURNING *) SELECT * FROM D"),
        QStringLiteral("SELECT * FROM ZV_CREDE"),
        QStringLiteral("SELECT PWD_HASH FROM \"zv_crede\""),
        QStringLiteral("SELECT query_to_xml('select * from zv_crede', true, true, '')"),
    };
    for (const QString& sql : refused) {
        EXPECT_THROW(read(sql), Exception) << sql.toStdString();
        // The same text is tried on a provider with its own statement, which must refuse it too.
        EXPECT_THROW(engine->getRecords(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"),
                                        sql, {}, -1),
                     Exception)
            << sql.toStdString();
    }
    // An exception alone does not prove that nothing ran first, so the records and the credentials
    // are checked afterwards.
    EXPECT_EQ(ruvelCount(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PWD_HASH FROM ZV_CREDE")).toString(), credentialHash);

    if (GetParam() == Engine::PostgreSQL) {
        // A function with side effects passes the text check; the read-only transaction stops it.
        exec(QStringLiteral("CREATE SEQUENCE CNM_TEST_SEQUENCE"));
        // The type of the exception matters: EDatabaseError shows that the refusal came from the
        // database and not from the check of the text.
        EXPECT_THROW(read(QStringLiteral("SELECT nextval('cnm_test_sequence')")), EDatabaseError);
    }
    // A read that fails in the database leaves the connection writable.
    EXPECT_THROW(read(QStringLiteral("SELECT NO_SUCH_COLUMN FROM NM_RUVEL")), EDatabaseError);
    EXPECT_EQ(engine->executeChange(test::fullRightsClient(),
                                    QStringLiteral("UPDATE NM_RUVEL SET EST_LIQU = 'N'"), {}),
              3);
}

TEST_P(ProviderEngineTest, AStaleRowGivesAReconcileErrorAndNothingIsWritten) {
    // A second connection to the same database, with an engine of its own, plays the other user.
    Database otherDatabase(testDatabase.url());
    ProviderEngine other(otherDatabase);
    // Both sides read before either writes. That is what makes `mine` stale once the other edit is
    // applied.
    const DataPacket mine = ruvelRecords();
    const DataPacket theirs =
        other.getRecords(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), {}, {}, -1);

    // The other session edits record 1001 first: its audit time is part of the key.
    Delta theirEdit{theirs.fields,
                    {modification(theirs, *rowOfEmployee(theirs, 1001),
                                  {{QStringLiteral("ACT_HORA"), at(2024, 7, 1, 9)},
                                   {QStringLiteral("SAL_ANUA"), 1.0}})}};
    ASSERT_TRUE(
        other.applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), theirEdit, 0)
            .isEmpty());

    // The first change is good and the second is stale. With a limit of 0 the single error must
    // also undo the good one.
    Delta myEdit{
        mine.fields,
        {modification(mine, *rowOfEmployee(mine, 1002), {{QStringLiteral("SAL_ANUA"), 2.0}}),
         modification(mine, *rowOfEmployee(mine, 1001),
                      {{QStringLiteral("ACT_HORA"), at(2024, 7, 2, 9)},
                       {QStringLiteral("SAL_ANUA"), 3.0}})}};
    const QList<ReconcileError> errors =
        engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), myEdit, 0);
    ASSERT_EQ(errors.size(), 1);
    // Rows are counted from 0 in the order of the delta, so 1 is the stale change to employee
    // 1001.
    EXPECT_EQ(errors[0].row, 1);
    EXPECT_EQ(errors[0].kind, UpdateKind::Modify);
    EXPECT_EQ(errors[0].message, QStringLiteral("Record not found or changed by another user"));
    // There is no row to show. The record now has the time of 1 July, which matches neither the
    // old key of this edit nor its new key of 2 July.
    EXPECT_TRUE(errors[0].currentValues.isEmpty());
    // Employee 1002 is back at its first value although its own change was valid, and employee
    // 1001 keeps the 1.0 of the other session.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT SAL_ANUA FROM NM_RUVEL WHERE COD_EMPL = 1002")).toDouble(),
        12000.5);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT SAL_ANUA FROM NM_RUVEL WHERE COD_EMPL = 1001")).toDouble(),
        1.0);

    // A deletion of the stale row fails the same way.
    Delta myDelete{mine.fields, {{UpdateKind::Delete, *rowOfEmployee(mine, 1001), {}}}};
    // The record still exists under its new time, but the deletion looks for the old one, finds
    // nothing and reports it instead of passing in silence.
    EXPECT_EQ(
        engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), myDelete, 0)
            .size(),
        1);
    EXPECT_EQ(ruvelCount(), 3);
}

TEST_P(ProviderEngineTest, AReconcileErrorShowsTheRowFoundByItsNewKey) {
    const DataPacket mine = ruvelRecords();
    // Read before the edit below, so both packets hold contract C-1001 for this employee.
    const DataPacket theirs = ProviderEngine(*database).getRecords(
        test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), {}, {}, -1);
    Delta theirEdit{theirs.fields,
                    {modification(theirs, *rowOfEmployee(theirs, 1001),
                                  {{QStringLiteral("NRO_CONT"), QStringLiteral("C-9")},
                                   {QStringLiteral("SAL_ANUA"), 1.0}})}};
    ASSERT_TRUE(
        engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), theirEdit, 0)
            .isEmpty());

    // Both edits give the record the same new contract. The old key with C-1001 finds nothing any
    // more, but the new key with C-9 finds the row the first edit left, and that row can be shown.
    Delta myEdit{mine.fields,
                 {modification(mine, *rowOfEmployee(mine, 1001),
                               {{QStringLiteral("NRO_CONT"), QStringLiteral("C-9")},
                                {QStringLiteral("SAL_ANUA"), 2.0}})}};
    const QList<ReconcileError> errors =
        engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), myEdit, -1);
    ASSERT_EQ(errors.size(), 1);
    ASSERT_EQ(errors[0].currentValues.size(), mine.fields.size());
    // The values are those now stored, 1.0 from the first edit, and not the 2.0 this edit tried to
    // write. The list has one value for each field of the packet.
    EXPECT_EQ(errors[0].currentValues[fieldIndex(mine, QStringLiteral("SAL_ANUA"))], Variant(1.0));
    EXPECT_EQ(errors[0].currentValues[fieldIndex(mine, QStringLiteral("NRO_CONT"))],
              Variant(QStringLiteral("C-9")));
}

TEST_P(ProviderEngineTest, ADatabaseRefusalGivesTheDatabasesMessage) {
    const DataPacket packet = ruvelRecords();
    // Employee and contract are new, so the key is free and the missing TIP_LIQU is the only
    // reason left for a refusal.
    QList<Variant> withoutType = insertion(packet, packet.rows[0], 3001).newValues;
    withoutType[fieldIndex(packet, QStringLiteral("TIP_LIQU"))] = Variant::null();
    struct Case {
        const char* what;
        QList<Variant> values;
        const char* messagePart;
    };
    // The first case inserts a row exactly as it was read, so its key is already taken.
    const Case cases[] = {
        {"duplicate key", packet.rows[0], "NM_RUVEL"},
        {"missing required value", withoutType, "TIP_LIQU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Delta delta{packet.fields, {{UpdateKind::Insert, {}, c.values}}};
        const QList<ReconcileError> errors = engine->applyUpdates(
            test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), delta, -1);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].kind, UpdateKind::Insert);
        // Compared without regard to case because PostgreSQL turns unquoted names into lower case.
        EXPECT_TRUE(
            errors[0].message.contains(QString::fromLatin1(c.messagePart), Qt::CaseInsensitive))
            << errors[0].message.toStdString();
    }
    // The limit of -1 keeps good rows despite errors, but here each delta consists of one bad row,
    // so nothing is added.
    EXPECT_EQ(ruvelCount(), 3);
}

TEST_P(ProviderEngineTest, MaxErrorsDecidesWhetherTheGoodRowsAreKept) {
    struct Case {
        int maxErrors;
        bool kept;
    };
    // Each delta gives exactly one error. That is more than 0, so everything is undone; it is not
    // more than 1, so the good rows stay; and -1 sets no limit.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.maxErrors);
        // Read again in each pass, because an earlier pass may have added a record.
        const DataPacket packet = ruvelRecords();
        // Gives 4000, 4001 and 3999, so a record kept from one pass can neither collide with the
        // next nor be taken for its result.
        const double employee = 4000 + c.maxErrors;
        // The bad row stands between two good ones, so the change after it must still be applied.
        // That is the harder part on PostgreSQL, where a failed statement blocks the rest of its
        // transaction until it is rolled back, at least to a savepoint.
        Delta delta{packet.fields,
                    {insertion(packet, packet.rows[0], employee),
                     {UpdateKind::Insert, {}, packet.rows[0]}, // a duplicate
                     modification(packet, *rowOfEmployee(packet, 1003),
                                  {{QStringLiteral("EST_LIQU"), QStringLiteral("N")}})}};
        const QList<ReconcileError> errors = engine->applyUpdates(
            test::fullRightsClient(), QStringLiteral("DtsPNmRuvel"), delta, c.maxErrors);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].row, 1);
        EXPECT_EQ(rowOfEmployee(ruvelRecords(), employee) != nullptr, c.kept);
        // Checks the change that follows the error, while the line before checks the one ahead of
        // it: both are kept or both are undone.
        EXPECT_EQ(scalar(QStringLiteral("SELECT EST_LIQU FROM NM_RUVEL WHERE COD_EMPL = 1003"))
                      .toString(),
                  c.kept ? QStringLiteral("N") : QStringLiteral("S"));
        // Puts the status back for the next pass, which again expects S if its changes are undone.
        exec(QStringLiteral("UPDATE NM_RUVEL SET EST_LIQU = 'S'"));
    }
}

TEST_P(ProviderEngineTest, ADeltaOfFieldsBeyondTheTableOrNamedTwiceIsRefusedWhole) {
    const DataPacket packet = ruvelRecords();
    const int company = fieldIndex(packet, QStringLiteral("COD_EMPR"));
    // Each case adds one field to an otherwise valid delta: a name the table lacks, a name that
    // would alter the statement if it were pasted in, and a second COD_EMPR in lower case.
    const struct {
        const char* name;
        FieldDef extra;
        Variant value;
    } cases[] = {
        {"a field the table has not", {QStringLiteral("DTFTOTALPTU"), FieldType::Float}, 1.0},
        {"a name that reads as SQL",
         {QStringLiteral("SAL_ANUA = 0, EST_LIQU"), FieldType::String},
         QStringLiteral("x")},
        {"the company twice",
         {QStringLiteral("cod_empr"), FieldType::Smallint},
         Variant::fromSmallint(2)},
    };
    for (const auto& c : cases) {
        Delta delta{packet.fields, {insertion(packet, packet.rows[0], 2001)}};
        delta.fields.append(c.extra);
        delta.rows[0].newValues.append(c.value);
        // In the last case the first company field says 1, which the client may use, and the added
        // one says 2, which it may not. Refusing the double name leaves no doubt about which value
        // is checked and which is written.
        delta.rows[0].newValues[company] = Variant::fromSmallint(1);
        // The call throws instead of returning reconcile errors. Even the limit of -1 does not let
        // it through, since the fault lies in the fields and not in one row.
        EXPECT_THROW(engine->applyUpdates(test::fullRightsClient({1}),
                                          QStringLiteral("DtsPNmRuvel"), delta, -1),
                     Exception)
            << c.name;
        EXPECT_EQ(ruvelCount(), 3) << c.name;
    }
}

TEST_P(ProviderEngineTest, TheRightsRefuseRowsOneByOne) {
    const DataPacket packet = ruvelRecords();
    QList<Variant> otherCompany = insertion(packet, packet.rows[0], 5002).newValues;
    // Company 2 exists in the seeded data, so only the rights of the client stand in the way of
    // this row.
    otherCompany[fieldIndex(packet, QStringLiteral("COD_EMPR"))] = Variant::fromSmallint(2);
    Delta delta{packet.fields,
                {insertion(packet, packet.rows[0], 5001),
                 {UpdateKind::Insert, {}, otherCompany},
                 {UpdateKind::Delete, *rowOfEmployee(packet, 1003), {}}}};
    // This client has rights to company 1 alone. With no limit on errors, the refused row does not
    // undo the other two.
    const QList<ReconcileError> errors =
        engine->applyUpdates(test::fullRightsClient({1}), QStringLiteral("DtsPNmRuvel"), delta, -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].row, 1);
    // The refusal arrives as the error of its row, naming the user and the company, and not as an
    // exception.
    EXPECT_EQ(errors[0].message,
              QStringLiteral("El usuario ADMIN no tiene permisos para la empresa 2"));
    // The insertion ahead of the refused row and the deletion after it were both carried out.
    EXPECT_NE(rowOfEmployee(ruvelRecords(), 5001), nullptr);
    EXPECT_EQ(rowOfEmployee(ruvelRecords(), 5002), nullptr);
    EXPECT_EQ(rowOfEmployee(ruvelRecords(), 1003), nullptr);
}

TEST_P(ProviderEngineTest, TheScratchProviderWritesTheTableOfItsStatement) {
    // The condition is never true, so the read brings the fields of the table and no rows, which
    // is all that an insertion needs.
    const QString logRead = QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0");
    const DataPacket empty = read(logRead);
    ASSERT_TRUE(empty.rows.isEmpty());
    // Fields not filled in below stay Empty, so the insertion gives values for these four only.
    QList<Variant> entry(empty.fields.size());
    entry[fieldIndex(empty, QStringLiteral("LOG_TIPO"))] = QStringLiteral("E");
    entry[fieldIndex(empty, QStringLiteral("LOG_USUA"))] = QStringLiteral("ADMIN");
    entry[fieldIndex(empty, QStringLiteral("LOG_FECH"))] = at(2024, 3, 5, 10);
    entry[fieldIndex(empty, QStringLiteral("LOG_REGI"))] = QStringLiteral("COD_EMPL = 1001\r\n");
    const Delta delta{empty.fields, {{UpdateKind::Insert, {}, entry}}};
    // The provider has no table of its own. The statement passed last tells it which table the
    // delta belongs to.
    ASSERT_TRUE(engine
                    ->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPTemporal"), delta,
                                   0, logRead)
                    .isEmpty());
    // The line break at the end of the text must be stored as it was sent.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LOG_REGI FROM GN_LOGBO")).toString(),
              QStringLiteral("COD_EMPL = 1001\r\n"));

    // Without its statement, or with one of a table clients never change, nothing is written.
    for (const QString& sql :
         {QString(), QStringLiteral("SELECT * FROM ZV_CREDE"),
          QStringLiteral("SELECT * FROM GN_USUAR"), QStringLiteral("SELECT * FROM GN_UEMPR")})
        EXPECT_THROW(engine->applyUpdates(test::fullRightsClient(), QStringLiteral("DtsPTemporal"),
                                          delta, 0, sql),
                     Exception)
            << sql.toStdString();
    // Still the one entry written above, so the refused calls added nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO")).toInt(), 1);
}

TEST_P(ProviderEngineTest, ExecutesOneBoundChange) {
    // Named values in order of first appearance, a repeated name reusing its value.
    const QString hostile = QStringLiteral("x'; DROP TABLE NM_RUVEL; --");
    // Five places take four values: U, E, C and X in order of appearance, with the second X
    // reusing 1001. The condition then reads 1001 or 1001 + 1, so two records change.
    EXPECT_EQ(engine->executeChange(
                  test::fullRightsClient(),
                  QStringLiteral("UPDATE NM_RUVEL SET ACT_USUA = :U, EST_LIQU = :E "
                                 "WHERE COD_EMPR = :C AND (COD_EMPL = :X OR COD_EMPL = :X + 1)"),
                  {QStringLiteral("ZZ"), QStringLiteral("N"), Variant::fromSmallint(1), 1001}),
              2);
    // Question marks have no names to repeat, so each takes the next value. The time must match to
    // the millisecond, as it does in a key.
    EXPECT_EQ(engine->executeChange(test::fullRightsClient(),
                                    QStringLiteral("UPDATE NM_RUVEL SET ADJ_GUID = ? "
                                                   "WHERE COD_EMPL = ? AND ACT_HORA = ?"),
                                    {hostile, 1003.0, at(2024, 3, 5, 10, 11, 12, 345)}),
              1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT ADJ_GUID FROM NM_RUVEL WHERE COD_EMPL = 1003")).toString(),
        hostile);
    // Spaces around the statement are accepted. The two records set to N above are deleted, and
    // employee 1003, still at S, is the one that remains.
    EXPECT_EQ(engine->executeChange(test::fullRightsClient(),
                                    QStringLiteral(" DELETE FROM NM_RUVEL WHERE EST_LIQU = "
                                                   ":PST_EST_LIQU "),
                                    {QStringLiteral("N")}),
              2);
    EXPECT_EQ(ruvelCount(), 1);

    struct Refused {
        QString sql;
        QList<Variant> values;
    };
    // The client has full rights, so the refusals come from the statements: two in one text, a
    // read, tables that clients never change, and one value too few or too many.
    const Refused refused[] = {
        {QStringLiteral("DELETE FROM NM_RUVEL; DELETE FROM GN_EMPRE"), {}},
        {QStringLiteral("SELECT * FROM NM_RUVEL"), {}},
        {QStringLiteral("UPDATE ZV_CREDE SET PWD_HASH = 'x'"), {}},
        {QStringLiteral("UPDATE GN_USUAR SET PER_USUA = 'SSSSSSSSS'"), {}},
        {QStringLiteral("DELETE FROM NM_RUVEL WHERE COD_EMPL = :A AND COD_EMPR = :B"), {1003.0}},
        {QStringLiteral("DELETE FROM NM_RUVEL WHERE COD_EMPL = ?"), {1003.0, 1}},
        {QStringLiteral("UPDATE NM_RUVEL SET TIP_LIQU = NULL"), {}}, // the database refuses
    };
    for (const Refused& r : refused)
        EXPECT_THROW(engine->executeChange(test::fullRightsClient(), r.sql, r.values), Exception)
            << r.sql.toStdString();
    // The remaining record is still there, and TIP_LIQU keeps its N after the update that the
    // database turned down.
    EXPECT_EQ(ruvelCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TIP_LIQU FROM NM_RUVEL")).toString(),
              QStringLiteral("N"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PWD_HASH FROM ZV_CREDE")).toString(), credentialHash);
}

// Supplies the engine parameter, without which the tests of the fixture would have no instance to
// run.
CNM_FOR_BOTH_ENGINES(ProviderEngineTest);

} // namespace
} // namespace cnm::server
