#include "server/Schema.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

namespace cnm::server {
namespace {

std::string text(const QString& value) {
    return value.toStdString();
}

// findColumn takes a column name without a table, so a name must mean the same type everywhere.
// The first table that uses a name sets the expected type, and later tables are compared with it.
TEST(CatalogueTest, GivesEachColumnNameOneTypeInEveryTable) {
    struct Seen {
        FieldType type;
        QString table;
    };
    QHash<QString, Seen> seen;
    for (const TableDef& table : tableCatalogue())
        for (const ColumnDef& column : table.columns) {
            auto found = seen.constFind(column.name);
            // The iterator is read only in the branch that does not insert, because an insertion
            // can rehash the table and invalidate it.
            if (found == seen.constEnd())
                seen.insert(column.name, {column.type, table.name});
            else
                EXPECT_EQ(found->type, column.type)
                    << text(column.name) << " differs between " << text(found->table) << " and "
                    << text(table.name);
            // The lookup without a table must also agree with this table's own definition,
            // whichever table it found the name in.
            EXPECT_EQ(findColumn(column.name)->type, column.type) << text(column.name);
        }
}

TEST(CatalogueTest, KeysNameRequiredColumnsOfTheirOwnTable) {
    for (const TableDef& table : tableCatalogue()) {
        QStringList names;
        for (const ColumnDef& column : table.columns) {
            EXPECT_FALSE(names.contains(column.name)) << text(table.name + u'.' + column.name);
            names.append(column.name);
            // The size rule holds in both directions: a text column without a size fails, and so
            // does a number, date, memo or blob column that carries one.
            const bool sized =
                column.type == FieldType::String || column.type == FieldType::FixedChar;
            EXPECT_EQ(sized, column.size > 0) << text(table.name + u'.' + column.name);
        }
        for (const QString& key : table.primaryKey) {
            const ColumnDef* column = table.column(key);
            // ASSERT rather than EXPECT, because the next line dereferences the pointer. The test
            // then stops at the first unknown key column.
            ASSERT_NE(column, nullptr) << text(table.name + u'.' + key);
            EXPECT_TRUE(column->required) << text(table.name + u'.' + key);
        }
        // Columns of a unique key only have to exist. Unlike those of the primary key they may be
        // optional.
        for (const QStringList& unique : table.uniqueKeys)
            for (const QString& key : unique)
                EXPECT_NE(table.column(key), nullptr) << text(table.name + u'.' + key);
    }
}

TEST(CatalogueTest, FindsTablesAndColumnsWhateverTheirCase) {
    // The name is given in lower case with a blank on each side, so the lookup has to trim as well
    // as ignore case.
    ASSERT_NE(findTable(QStringLiteral(" nm_ruvel ")), nullptr);
    EXPECT_EQ(findTable(QStringLiteral("nm_ruvel"))->name, QStringLiteral("NM_RUVEL"));
    EXPECT_EQ(findTable(QStringLiteral("NM_NADA")), nullptr);
    ASSERT_NE(findColumn(QStringLiteral("cod_empl")), nullptr);
    EXPECT_EQ(findColumn(QStringLiteral("cod_empl"))->type, FieldType::Float);
    // The table's own column lookup ignores case too, not just the two global ones.
    EXPECT_EQ(findTable(QStringLiteral("NM_RUVEL"))->column(QStringLiteral("tip_liqu"))->size, 1);
}

// The change log writes its records by column position.
TEST(CatalogueTest, ChangeLogKeepsItsFirstColumnsInOrder) {
    const QStringList expected{QStringLiteral("LOG_TIPO"), QStringLiteral("LOG_USUA"),
                               QStringLiteral("LOG_FECH"), QStringLiteral("LOG_TABL"),
                               QStringLiteral("LOG_REGI"), QStringLiteral("LOG_IPDI"),
                               QStringLiteral("LOG_TERM")};
    const TableDef* log = findTable(QStringLiteral("GN_LOGBO"));
    ASSERT_NE(log, nullptr);
    // Seven names are compared by index below and the column at index 7 is read after them, so at
    // least eight must exist. Columns appended after those do not disturb the test.
    ASSERT_GE(log->columns.size(), 8);
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log->columns[i].name, expected[i]);
    EXPECT_EQ(log->columns[7].type, FieldType::Float); // the employee code
}

// A value of the column's type, as the suite binds it.
QVariant sampleValue(const ColumnDef& column) {
    // The values are fixed, so two rows built for one table carry equal keys. Tests that need a
    // second row must change a key column or delete the first row.
    switch (column.type) {
    case FieldType::String:
    case FieldType::FixedChar:
        // One character fits any text column, since the catalogue test demands a size above zero.
        return QStringLiteral("A");
    case FieldType::Smallint:
    case FieldType::Integer:
        return 1;
    case FieldType::Float:
        return 1.5;
    case FieldType::Date:
        // Dates and times are bound as text, in the same form that ValuesReadBackAsWritten expects
        // to read back.
        return QStringLiteral("2024-01-31");
    case FieldType::DateTime:
        return QStringLiteral("2024-01-31 08:00:00.000");
    case FieldType::Memo:
        return QStringLiteral("texto");
    case FieldType::Blob:
        return QByteArray("\x01\x02", 2);
    // A field type added without a sample fails the test here by column name. The empty value
    // returned would otherwise only show up later as a refused null.
    default:
        ADD_FAILURE() << "no sample for " << text(column.name);
        return {};
    }
}

// The required columns of a table, with sample values.
QHash<QString, QVariant> minimalRow(const TableDef& table) {
    // Optional columns are left out of the row, so an insert of it also shows that the database
    // does not demand them. Primary key columns are present because the catalogue test requires
    // them to be marked as required.
    QHash<QString, QVariant> row;
    for (const ColumnDef& column : table.columns)
        if (column.required)
            row.insert(column.name, sampleValue(column));
    return row;
}

// Members are destroyed in reverse order, so the connection in `database` goes before the scratch
// database it points to. Keep `scratch` declared first.
class SchemaTest : public testing::TestWithParam<Engine> {
protected:
    test::TestDatabase scratch{GetParam()};
    std::unique_ptr<Database> database;

    // The database is opened here and not in a member initializer, so that the requirement check
    // runs before any connection is tried.
    void SetUp() override {
        CNM_REQUIRE_DATABASE(scratch);
        database = std::make_unique<Database>(scratch.url());
    }

    // The connection is asked for on each call and not stored, so the helpers keep working after a
    // test replaces `database` with a new object.
    QSqlDatabase db() { return database->connection(); }

    // The ASSERT leaves only this helper. The calling test is marked as failed but carries on with
    // its next statement.
    void execute(const QString& sql) {
        QSqlQuery query(db());
        ASSERT_TRUE(query.exec(sql)) << text(sql) << ": " << text(query.lastError().text());
    }

    // Returns the first column of the first row. A failed query or an empty result records a
    // failure and gives an invalid value, which toInt turns into 0. A caller that expects 0
    // therefore still fails when the query itself did not work.
    QVariant single(const QString& sql) {
        QSqlQuery query(db());
        if (!query.exec(sql) || !query.next()) {
            ADD_FAILURE() << text(sql) << ": " << text(query.lastError().text());
            return {};
        }
        return query.value(0);
    }

    // False, with the database's error in `refusal`, when the row does not go in.
    bool insert(const QString& table, const QHash<QString, QVariant>& row) {
        // A QHash has no fixed order, so the keys are taken once and this list decides both the
        // column names and the order of the bound values.
        const QStringList columns = row.keys();
        QSqlQuery query(db());
        // One placeholder is written per column. A row with COD_MONE and NOM_MONE gives "INSERT
        // INTO GN_MONED (COD_MONE,NOM_MONE) VALUES (?,?)", with the two names in either order.
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(u','),
                               QStringList(columns.size(), QStringLiteral("?")).join(u',')));
        // An invalid QVariant is bound as NULL, which RequiredColumnsRefuseNull depends on.
        for (qsizetype i = 0; i < columns.size(); ++i)
            query.bindValue(int(i), row.value(columns[i]));
        const bool inserted = query.exec();
        // Set after a successful insert too, so the text belongs to the latest call and never to
        // an older failure.
        refusal = text(table + QStringLiteral(": ") + query.lastError().text());
        return inserted;
    }
    std::string refusal;

    // The comparison ignores case because an engine may report unquoted table names in a case
    // other than the one they were created with.
    bool tableExists(const QString& name) {
        for (const QString& existing : db().tables())
            if (existing.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

TEST_P(SchemaTest, CreatesEveryTableWithItsColumnsInOrderAndNoUser) {
    ensureSchema(*database);
    for (const TableDef& table : tableCatalogue()) {
        QSqlQuery query(db());
        // The false condition returns no rows, but the result still describes the columns in the
        // order the table holds them.
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name)))
            << text(table.name);
        const QSqlRecord record = query.record();
        // The count must match before the loop, which uses the record's positions as indexes into
        // the catalogue's columns.
        ASSERT_EQ(record.count(), table.columns.size()) << text(table.name);
        for (int i = 0; i < record.count(); ++i)
            EXPECT_EQ(record.fieldName(i).toUpper(), table.columns[i].name) << text(table.name);
    }
    // A new database must already carry the current version, or the next start would take it for
    // an older one.
    EXPECT_EQ(single(QStringLiteral("SELECT VERSION FROM ZV_SCHEMA")).toInt(), schemaVersion());
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM GN_USUAR")).toInt(), 0);
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM ZV_CREDE")).toInt(), 0);
}

TEST_P(SchemaTest, PrimaryKeysRefuseASecondRowWithTheSameKey) {
    ensureSchema(*database);
    for (const TableDef& table : tableCatalogue()) {
        // Tables without a primary key have nothing to refuse the second row with.
        if (table.primaryKey.isEmpty())
            continue;
        const QHash<QString, QVariant> row = minimalRow(table);
        // The same row goes in twice. The count of 1 afterwards shows that the refused insert
        // neither added a row nor replaced the first one.
        EXPECT_TRUE(insert(table.name, row)) << refusal << text(table.name);
        EXPECT_FALSE(insert(table.name, row)) << text(table.name);
        EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name)).toInt(), 1)
            << text(table.name);
    }
}

TEST_P(SchemaTest, PtuRecordsRefuseTheSameLiquidationOfAContractTwice) {
    ensureSchema(*database);
    QHash<QString, QVariant> row = minimalRow(*findTable(QStringLiteral("NM_RUVEL")));
    ASSERT_TRUE(insert(QStringLiteral("NM_RUVEL"), row)) << refusal;
    // With another ACT_HORA, the refusal cannot come from a key that contains this column. It has
    // to come from one made of the values that stayed the same.
    row[QStringLiteral("ACT_HORA")] = QStringLiteral("2024-02-01 09:30:00.000");
    EXPECT_FALSE(insert(QStringLiteral("NM_RUVEL"), row)) << "same liquidation";
    // Only the sequence changes here, so its success shows that SEC_LIQU is part of the key that
    // refused the row before.
    row[QStringLiteral("SEC_LIQU")] = 2;
    EXPECT_TRUE(insert(QStringLiteral("NM_RUVEL"), row)) << refusal << "another sequence";
}

TEST_P(SchemaTest, RequiredColumnsRefuseNull) {
    ensureSchema(*database);
    for (const TableDef& table : tableCatalogue())
        for (const ColumnDef& column : table.columns) {
            if (!column.required)
                continue;
            // A fresh row for each column leaves exactly one null in it. As no insert here may
            // succeed, the tables stay empty and a duplicate key cannot be the cause of a refusal.
            QHash<QString, QVariant> row = minimalRow(table);
            // The column stays in the statement with an explicit null. Leaving it out would let a
            // default value fill it.
            row[column.name] = QVariant();
            EXPECT_FALSE(insert(table.name, row)) << text(table.name + u'.' + column.name);
        }
}

TEST_P(SchemaTest, TextLongerThanItsColumnIsRefused) {
    ensureSchema(*database);
    QHash<QString, QVariant> row = minimalRow(*findTable(QStringLiteral("NM_RUVEL")));
    row[QStringLiteral("NRO_CONT")] = QStringLiteral("1234567890123"); // 13 of 12
    EXPECT_FALSE(insert(QStringLiteral("NM_RUVEL"), row));
    // Eleven digits and "ñ" make 12 characters but 13 bytes in UTF-8, so this passes only where
    // the size counts characters. The previous row was refused, so its equal key does not get in
    // the way.
    row[QStringLiteral("NRO_CONT")] = QStringLiteral("12345678901ñ");
    EXPECT_TRUE(insert(QStringLiteral("NM_RUVEL"), row)) << refusal << "12 characters fit";
}

// One value to store and the column that takes it. Both names must exist in the catalogue, because
// the test dereferences the lookups without a check.
struct StoredValue {
    const char* table;
    const char* column;
    QVariant written;
};

// Both engines give back what was written, in the same form.
TEST_P(SchemaTest, ValuesReadBackAsWritten) {
    ensureSchema(*database);
    // Each byte value from 0 to 255 occurs once, so a blob cut at a zero byte or converted as text
    // would not compare equal.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // 24 characters repeated 800 times give 19200, with accents, both kinds of quote, a backslash
    // and a blank at the very end.
    const QString longText = QStringLiteral("Participación ñandú \"'\\ ").repeated(800);
    const QList<StoredValue> cases{
        {"NM_RUVEL", "NRO_CONT", QStringLiteral("AB")}, // fixed text: no padding
        {"NM_RUVEL", "ACT_USUA", QStringLiteral("X")},
        {"NM_RUVEL", "SAL_ANUA", 1234567.891},
        {"NM_RUVEL", "COD_EMPL", 1010001234.0},
        {"NM_RUVEL", "DIA_LABO", 360},
        {"NM_RUVEL", "ACT_HORA", QStringLiteral("2024-02-29 23:59:58.123")},
        {"BI_EMPLE", "FEC_NACI", QStringLiteral("1999-12-31")},
        {"GN_NOTAS", "LIT_NOTA", longText},
        {"GN_EMPRE", "BMP_REPO", bytes},
    };
    for (const StoredValue& value : cases) {
        const TableDef& table = *findTable(QString::fromLatin1(value.table));
        const ColumnDef& column = *table.column(QString::fromLatin1(value.column));
        // Rows of one table share their sample keys, and NM_RUVEL is used six times, so the
        // previous row has to go. It also leaves a single row for the SELECT below, which has no
        // condition.
        execute(QStringLiteral("DELETE FROM %1").arg(table.name));
        QHash<QString, QVariant> row = minimalRow(table);
        row[column.name] = value.written;
        ASSERT_TRUE(insert(table.name, row)) << refusal << value.column;
        const QVariant read =
            single(QStringLiteral("SELECT %1 FROM %2").arg(column.name, table.name));
        // The catalogue's type decides how values are compared, because drivers may return
        // different QVariant types for the same column.
        switch (column.type) {
        case FieldType::Float:
            EXPECT_EQ(read.toDouble(), value.written.toDouble()) << value.column;
            break;
        case FieldType::Smallint:
            EXPECT_EQ(read.toInt(), value.written.toInt()) << value.column;
            break;
        case FieldType::Blob:
            EXPECT_EQ(read.toByteArray(), value.written.toByteArray()) << value.column;
            break;
        case FieldType::DateTime:
            // A driver may return a date and time or plain text. The first is formatted to
            // milliseconds, so both must end up as the text that was written, including the
            // ".123".
            EXPECT_EQ(read.typeId() == QMetaType::QDateTime
                          ? read.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                          : read.toString(),
                      value.written.toString())
                << value.column;
            break;
        case FieldType::Date:
            EXPECT_EQ(read.typeId() == QMetaType::QDate
                          ? read.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                          : read.toString(),
                      value.written.toString())
                << value.column;
            break;
        // Text and memo values are compared exactly, so "AB" read back from a wider fixed column
        // with trailing blanks would fail.
        default:
            EXPECT_EQ(read.toString(), value.written.toString()) << value.column;
        }
    }
}

TEST_P(SchemaTest, EnsuringTwiceKeepsTablesAndData) {
    ensureSchema(*database);
    ASSERT_TRUE(
        insert(QStringLiteral("GN_MONED"), {{QStringLiteral("COD_MONE"), 1},
                                            {QStringLiteral("NOM_MONE"), QStringLiteral("Sol")}}))
        << refusal;
    // The second call finds the current version and must leave the row in place. It must not add a
    // second row to ZV_SCHEMA either.
    ensureSchema(*database);
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM GN_MONED")).toInt(), 1);
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM ZV_SCHEMA")).toInt(), 1);
    EXPECT_EQ(single(QStringLiteral("SELECT VERSION FROM ZV_SCHEMA")).toInt(), schemaVersion());
}

TEST_P(SchemaTest, TheHashesOfAFirstVersionDatabaseMoveToTheSecretsFile) {
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "only SQLite keeps the secrets in a file of their own";
    // The current layout is built first and then turned back by hand to that of version 1. In
    // SQLite, `main` names the database's own file and `credentials` the attached one with the
    // secrets.
    ensureSchema(*database);
    // A database as the first version left it: the hashes in the database's own file.
    execute(QStringLiteral("CREATE TABLE main.ZV_CREDE (COD_USUA VARCHAR(8) PRIMARY KEY, "
                           "PWD_HASH VARCHAR(255) NOT NULL)"));
    execute(QStringLiteral("INSERT INTO main.ZV_CREDE VALUES ('ADMIN', 'hash-of-admin')"));
    // The first call already created the new table and stored the current version. The table is
    // emptied so that the hash found later can only come from the move, and the version goes back
    // to 1 so that the upgrade runs again.
    execute(QStringLiteral("DELETE FROM credentials.ZV_CREDE"));
    execute(QStringLiteral("UPDATE ZV_SCHEMA SET VERSION = 1"));

    ensureSchema(*database);
    EXPECT_EQ(single(QStringLiteral("SELECT VERSION FROM ZV_SCHEMA")).toInt(), schemaVersion());
    EXPECT_EQ(single(QStringLiteral("SELECT PWD_HASH FROM credentials.ZV_CREDE WHERE COD_USUA = "
                                    "'ADMIN'"))
                  .toString(),
              QStringLiteral("hash-of-admin"));
    // sqlite_master lists what the main file holds. A count of 0 shows that the hashes were moved
    // and not just copied.
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE name = "
                                    "'ZV_CREDE'"))
                  .toInt(),
              0);
}

TEST_P(SchemaTest, ASecondVersionDatabaseGetsTheLogOfMailedStatements) {
    ensureSchema(*database);
    execute(QStringLiteral("DROP TABLE ZV_CORRE"));
    execute(QStringLiteral("UPDATE ZV_SCHEMA SET VERSION = 2"));
    ensureSchema(*database);
    EXPECT_EQ(single(QStringLiteral("SELECT VERSION FROM ZV_SCHEMA")).toInt(), schemaVersion());
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM ZV_CORRE")).toInt(), 0);
}

TEST_P(SchemaTest, OnlyTheServersUserMayReadTheSecretsFile) {
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "only SQLite keeps the secrets in a file of their own";
    ensureSchema(*database);
    // A write makes SQLite create the "-wal" file next to the secrets. That file holds recent
    // changes, hashes included, so its permissions matter as much.
    execute(QStringLiteral("INSERT INTO credentials.ZV_CREDE VALUES ('ADMIN', 'hash-of-admin')"));
    const QString secrets = secretFileOf(scratch.url().sqliteFile);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto othersRights = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const QString& file : {secrets, secrets + QStringLiteral("-wal")}) {
        EXPECT_TRUE(QFile::exists(file)) << text(file);
        EXPECT_FALSE(QFile::permissions(file) & othersRights) << text(file);
    }

    // A file an earlier version left readable by all is closed again on the next open.
    database.reset();
    // The connection was closed just before, so the wider permission is in place when the file is
    // opened again.
    ASSERT_TRUE(QFile::setPermissions(secrets, ownerOnly | QFileDevice::ReadOther));
    database = std::make_unique<Database>(scratch.url());
    // The new connection is used once before the permissions are looked at.
    execute(QStringLiteral("SELECT COUNT(*) FROM credentials.ZV_CREDE"));
    EXPECT_FALSE(QFile::permissions(secrets) & othersRights);
}

// The step belongs to the version after the current one, and both calls ask for that version. The
// first runs it and stores the number, so the second has nothing left to do. The recorded engines
// and the single row both show one run.
TEST_P(SchemaTest, MigrationStepRunsOnceForItsEngine) {
    ensureSchema(*database);
    const int next = schemaVersion() + 1;
    QList<Engine> calls;
    const Migration step{next, [&calls](Engine engine) {
                             calls.append(engine);
                             return QStringList{
                                 QStringLiteral("CREATE TABLE ZV_PRUEBA (ID INTEGER)"),
                                 QStringLiteral("INSERT INTO ZV_PRUEBA (ID) VALUES (7)")};
                         }};
    ensureSchema(*database, next, {step});
    ensureSchema(*database, next, {step});
    EXPECT_EQ(calls, QList<Engine>{GetParam()});
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM ZV_PRUEBA")).toInt(), 1);
    EXPECT_EQ(single(QStringLiteral("SELECT VERSION FROM ZV_SCHEMA")).toInt(), next);
}

// The first statement is valid and the second names a table that does not exist. ZV_PRUEBA must be
// gone afterwards, so the step's statements and the version change have to succeed or be undone
// together, table creation included.
TEST_P(SchemaTest, FailingMigrationLeavesTheSchemaAsItWas) {
    ensureSchema(*database);
    const int next = schemaVersion() + 1;
    const Migration step{next, [](Engine) {
                             return QStringList{
                                 QStringLiteral("CREATE TABLE ZV_PRUEBA (ID INTEGER)"),
                                 QStringLiteral("INSERT INTO ZV_NO_EXISTE (ID) VALUES (7)")};
                         }};
    EXPECT_THROW(ensureSchema(*database, next, {step}), EDatabaseError);
    EXPECT_FALSE(tableExists(QStringLiteral("ZV_PRUEBA")));
    EXPECT_EQ(single(QStringLiteral("SELECT VERSION FROM ZV_SCHEMA")).toInt(), schemaVersion());
}

TEST_P(SchemaTest, NewerStoredVersionIsRefused) {
    ensureSchema(*database);
    const int newer = schemaVersion() + 5;
    execute(QStringLiteral("UPDATE ZV_SCHEMA SET VERSION = %1").arg(newer));
    // The message is checked as well as the type, which EXPECT_THROW cannot do. FAIL returns from
    // the test without throwing, so the handler below does not catch it.
    try {
        ensureSchema(*database);
        FAIL() << "a newer schema was accepted";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("version %1, newer").arg(newer)))
            << text(error.message());
    }
    // The refusal must not lower the stored version to the program's own.
    EXPECT_EQ(single(QStringLiteral("SELECT VERSION FROM ZV_SCHEMA")).toInt(), newer);
}

TEST_P(SchemaTest, TablesOfOursWithoutVersionAreRefusedOthersIgnored) {
    // A table that is not in the catalogue is present before the first call and must not stop the
    // schema from being created.
    execute(QStringLiteral("CREATE TABLE OTRA_TABLA (ID INTEGER)"));
    ensureSchema(*database);
    EXPECT_TRUE(tableExists(QStringLiteral("NM_RUVEL")));

    // Only the version table goes, so catalogue tables remain with nothing to tell which version
    // they have. The call must refuse them and must not create ZV_SCHEMA again, since that would
    // claim a version nobody checked.
    execute(QStringLiteral("DROP TABLE ZV_SCHEMA"));
    EXPECT_THROW(ensureSchema(*database), Exception);
    EXPECT_FALSE(tableExists(QStringLiteral("ZV_SCHEMA")));
}

CNM_FOR_BOTH_ENGINES(SchemaTest);

} // namespace
} // namespace cnm::server
