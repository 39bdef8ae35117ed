// The change log against the in-process server on its demo database, read back from GN_LOGBO.
#include "remote/ZDatasetLog.h"

#include "platform/Exceptions.h"
#include "remote/LocalMachine.h"
#include "remote/SClientDataSet.h"
#include "remote/SQuery.h"
#include "remote/ZDatasetLogList.h"
#include "server/EmbeddedServer.h"
#include "server/SqlGuard.h"
#include "tests/support/EmbeddedSession.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

// The session's own user: the server takes log rows of nobody else.
const QString User = QStringLiteral("ADMIN");
// Set through COMPUTERNAME for the length of a test, so the terminal in a log row can be compared
// with a known text on whatever machine runs the tests.
const QString Machine = QStringLiteral("PUESTO-PTU-07");
// Ends the lines of a log record, the last one included.
const QString CRLF = QStringLiteral("\r\n");
const QString NotModifiable = QStringLiteral(
    "La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla");
// Edit records list these fields even when they did not change. Their order here is of no account,
// since editText follows the order of the dataset's fields.
const QStringList PtuKeyFields{QStringLiteral("ACT_HORA"), QStringLiteral("COD_EMPR"),
                               QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};

// The idle timer needs the main thread's event dispatcher, which comes with the application
// object. Listing the tests sets up no environment, so none is created then.
class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // QCoreApplication keeps a reference to argc and the pointers in argv, so they are static
        // and outlive it.
        static int argc = 1;
        static char name[] = "remote_dataset_log_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The application is destroyed here, while the test program is still running, and not during
    // the destruction of static objects.
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QCoreApplication> application_;
};
// The initializer registers the environment before main runs the tests. The framework takes
// ownership of the object, so nothing here deletes it, and the pointer exists just to have
// something to initialize.
[[maybe_unused]] testing::Environment* const applicationEnvironment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Sets COMPUTERNAME (or clears it, for an empty value) and puts back what was there.
class ScopedComputerName {
public:
    // The old state is saved by the initializers, before the body changes the variable. The
    // separate flag is needed because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    explicit ScopedComputerName(const QString& value)
        : wasSet_(qEnvironmentVariableIsSet("COMPUTERNAME")), previous_(qgetenv("COMPUTERNAME")) {
        if (value.isEmpty())
            qunsetenv("COMPUTERNAME");
        else
            qputenv("COMPUTERNAME", value.toUtf8());
    }
    ~ScopedComputerName() {
        if (wasSet_)
            qputenv("COMPUTERNAME", previous_);
        else
            qunsetenv("COMPUTERNAME");
    }

private:
    bool wasSet_;
    QByteArray previous_;
};

// One row of GN_LOGBO. The order of the members matters, because logRows fills them by position.
struct LogRow {
    QString tipo;
    QString usua;
    DateTime fech;
    QString tabl;
    QString regi;
    QString ipdi;
    QString term;
    double empl = 0.0;
};

enum class Operation { Delete, Post };

// Sets up datasets, performs logged operations on them and reads the log back through readers that
// are not logged themselves. Tests register their datasets with the list, so a helper that edits
// or deletes a record also causes the log row it is checked by.
class ZDatasetLogTest : public testing::Test {
protected:
    // PTU records of company 1 through the module's provider, on a normal liquidation record.
    void preparePtu(SClientDataSet& dataSet,
                    const QString& mainTable = QStringLiteral("NM_RUVEL")) {
        dataSet.setName(QStringLiteral("QryNmRuvel"));
        dataSet.setRemoteServer(&session.connection());
        dataSet.setProviderName(QStringLiteral("DtsPNmRuvel"));
        dataSet.setCommandText(QStringLiteral(
            "SELECT * FROM NM_RUVEL WHERE COD_EMPR = :PSM_COD_EMPR ORDER BY COD_EMPL, ANO_PROC"));
        dataSet.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(1);
        // The log takes its table name from this property on the suite's dataset; tests pass blank
        // or padded names to see how it copes.
        dataSet.setSMainTable(mainTable);
        dataSet.Open();
        // The position matters as well as the success: tests edit or delete the current record,
        // and one of them expects TIP_LIQU to be N there.
        ASSERT_TRUE(dataSet.Locate(QStringLiteral("TIP_LIQU"), QStringLiteral("N")));
    }

    // A plain client dataset on the scratch provider.
    void prepareScratch(ClientDataSet& dataSet, const QString& commandText) {
        // The parameter is the base type, which is given no main table here, so the log has to
        // find the table name in the command text.
        dataSet.setRemoteServer(&session.connection());
        dataSet.setProviderName(QStringLiteral("DtsPTemporal"));
        dataSet.setCommandText(commandText);
        dataSet.Open();
        // The tests edit the current record, so an empty result would be of no use to them.
        ASSERT_FALSE(dataSet.IsEmpty());
    }

    QList<LogRow> logRows() {
        // A new reader is opened on each call, so the rows returned include those written since
        // the last call. Tests can therefore compare sizes before and after an operation.
        SClientDataSet reader;
        reader.setRemoteServer(&session.connection());
        reader.setProviderName(QStringLiteral("DtsPTemporal"));
        reader.setCommandText(QStringLiteral("SELECT * FROM GN_LOGBO"));
        reader.Open();
        QList<LogRow> rows;
        for (; !reader.Eof(); reader.Next()) {
            auto text = [&reader](const char* name) {
                return reader.FieldByName(QString::fromLatin1(name)).AsString();
            };
            // The values follow the order in which LogRow declares its members; swapping two texts
            // would compile and mix up the columns.
            rows.append({text("LOG_TIPO"), text("LOG_USUA"),
                         reader.FieldByName(QStringLiteral("LOG_FECH")).AsDateTime(),
                         text("LOG_TABL"), text("LOG_REGI"), text("LOG_IPDI"), text("LOG_TERM"),
                         reader.FieldByName(QStringLiteral("COD_EMPL")).AsFloat()});
        }
        return rows;
    }

    int ptuRecordsOnServer() {
        SClientDataSet reader;
        reader.setRemoteServer(&session.connection());
        reader.setProviderName(QStringLiteral("DtsPTemporal"));
        // Counts the records of all companies, so one delete lowers the result by exactly one,
        // whichever record it hits.
        reader.setCommandText(QStringLiteral("SELECT COUNT(*) AS N FROM NM_RUVEL"));
        reader.Open();
        return reader.Fields()[0].AsInteger();
    }

    // The lines of an edit record for the named fields, in field order.
    static QString editText(const DataSet& dataSet, const QHash<QString, QString>& before,
                            const QStringList& reported) {
        // Expects the dataset to stand on the posted record, since the current values come from it
        // and the old ones from the map. A salary going from 10 to 11 gives "SAL_ANUA: Anterior =
        // 10, Actual = 11" and a line break.
        QString text;
        for (const Field& field : dataSet.Fields())
            if (reported.contains(field.FieldName(), Qt::CaseInsensitive))
                text += field.FieldName() + QStringLiteral(": Anterior = ") +
                        before.value(field.FieldName()) + QStringLiteral(", Actual = ") +
                        field.AsString() + CRLF;
        return text;
    }

    // Takes the field texts of the current record. It has to be called before Edit and Post,
    // because afterwards the old values can no longer be read from the fields.
    static QHash<QString, QString> textsOf(const DataSet& dataSet) {
        QHash<QString, QString> texts;
        for (const Field& field : dataSet.Fields())
            texts.insert(field.FieldName(), field.AsString());
        return texts;
    }

    static void perform(DataSet& dataSet, Operation operation) {
        if (operation == Operation::Delete) {
            dataSet.Delete();
            return;
        }
        // A dataset already in Edit is posted as it stands. That serves the read-only case, which
        // prepares its own edit, and a retry after a refused Post, which must not raise the salary
        // a second time.
        if (dataSet.State() != DataSetState::Edit) {
            dataSet.Edit();
            Field& salary = dataSet.FieldByName(QStringLiteral("SAL_ANUA"));
            // The salary goes up by one so that the post carries a real change.
            salary.setAsFloat(salary.AsFloat() + 1);
        }
        dataSet.Post();
    }

    // Performs the operation and returns the message it was refused with.
    static QString refusal(DataSet& dataSet, Operation operation) {
        try {
            perform(dataSet, operation);
        } catch (const Exception& error) {
            return error.message();
        }
        // A text that matches no expected message, so an operation that went through shows up as a
        // failed comparison in the test.
        return QStringLiteral("(not refused)");
    }

    // The database refuses every new log row from now on, until allowLogRows.
    void refuseLogRows() {
        // The trigger aborts the insert with its own message, which the tests expect to see
        // unchanged in the exception. Reading the table is not affected. It stays in the database
        // until dropped, so a call has to be paired with allowLogRows before the next one.
        runOnDatabase(QStringLiteral("CREATE TRIGGER GN_LOGBO_LLENO BEFORE INSERT ON GN_LOGBO "
                                     "BEGIN SELECT RAISE(ABORT, 'Bitácora cerrada'); END"));
    }
    void allowLogRows() { runOnDatabase(QStringLiteral("DROP TRIGGER GN_LOGBO_LLENO")); }

    // Members are built in this order and destroyed in reverse. The computer name is thus in place
    // before the session and the list exist, and the list goes before the owner, whose destruction
    // frees the logs it is parent to.
    ScopedComputerName computerName{Machine};
    test::EmbeddedSession session;
    QObject owner;
    TZDatasetLogList logs{&owner, User};

private:
    void runOnDatabase(const QString& sql) {
        // A connection name of its own keeps the default connection and the server's connections
        // out of this.
        const QString connection = QStringLiteral("zdatasetlog-test");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            // Opens the database file the embedded server works on, so that a trigger created here
            // acts on the server's inserts.
            db.setDatabaseName(server::embeddedServerSettings().database.sqliteFile);
            ASSERT_TRUE(db.open()) << qPrintable(db.lastError().text());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql)) << qPrintable(query.lastError().text());
        }
        // Qt wants no database or query object left on a connection when it is removed; the inner
        // block above ends their lives first.
        QSqlDatabase::removeDatabase(connection);
    }
};

TEST_F(ZDatasetLogTest, ADeleteRecordsTheDataFieldsTheEmployeeAndWhereItCameFrom) {
    SClientDataSet ptu;
    // Fields declared before opening limit the dataset to these few, although the query selects
    // all columns. This keeps the expected record short enough to spell out.
    ptu.addField(QStringLiteral("COD_EMPR"), FieldType::Smallint);
    ptu.addField(QStringLiteral("COD_EMPL"), FieldType::Float)
        .setDisplayLabel(QStringLiteral("Empleado"));
    ptu.addField(QStringLiteral("SAL_ANUA"), FieldType::Float);
    ptu.addField(QStringLiteral("TIP_LIQU"), FieldType::String, 1);
    // A calculated field holds no stored data, so the expected record below has no line for DOBLE.
    ptu.addField(QStringLiteral("DOBLE"), FieldType::Float, 0, FieldKind::Calculated);
    ptu.OnCalcFields = [](DataSet& dataSet) {
        dataSet.FieldByName(QStringLiteral("DOBLE"))
            .setAsFloat(2 * dataSet.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat());
    };
    preparePtu(ptu);
    logs.Add(ptu);
    // Read before the delete, which takes the record out from under the cursor. The same goes for
    // the expected text.
    const double employee = ptu.FieldByName(QStringLiteral("COD_EMPL")).AsFloat();
    // A line consists of the display label, an equals sign and the value. COD_EMPL therefore
    // appears as Empleado, while the fields without a label of their own appear under their names.
    const QString expected = QStringLiteral("COD_EMPR = 1") + CRLF + QStringLiteral("Empleado = ") +
                             ptu.FieldByName(QStringLiteral("COD_EMPL")).AsString() + CRLF +
                             QStringLiteral("SAL_ANUA = ") +
                             ptu.FieldByName(QStringLiteral("SAL_ANUA")).AsString() + CRLF +
                             QStringLiteral("TIP_LIQU = N") + CRLF;
    const int before = ptuRecordsOnServer();
    const DateTime start = DateTime::now();

    ptu.Delete();

    const DateTime end = DateTime::now();
    EXPECT_EQ(ptuRecordsOnServer(), before - 1);
    const QList<LogRow> rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    const LogRow& row = rows[0];
    EXPECT_EQ(row.tipo, QStringLiteral("D"));
    EXPECT_EQ(row.usua, User);
    // One second expressed in days, the unit of days(). The bounds are widened by it on both
    // sides, so a time stored without its milliseconds still fits.
    const double second = 1000 / DateTime::MillisecondsPerDay;
    EXPECT_GE(row.fech.days(), start.days() - second);
    EXPECT_LE(row.fech.days(), end.days() + second);
    EXPECT_EQ(row.tabl, QStringLiteral("NM_RUVEL"));
    EXPECT_EQ(row.regi, expected);
    EXPECT_EQ(row.ipdi, localMachineAddress());
    EXPECT_EQ(row.term, Machine);
    EXPECT_DOUBLE_EQ(row.empl, employee);
}

// The cases share one dataset and one record and run in order. The salary changes in the first one
// and is left alone in the others, so it must be absent from their records.
TEST_F(ZDatasetLogTest, AnEditRecordListsTheChangedKeyAndRequestedFields) {
    struct Case {
        const char* label;
        bool changeSalary;
        const char* fieldsToReportOnEdit;
        QStringList reported;
    };
    const Case cases[] = {
        {"a changed field", true, "", PtuKeyFields + QStringList{QStringLiteral("SAL_ANUA")}},
        {"nothing changed: the key fields still", false, "", PtuKeyFields},
        {"fields to report, in any case", false, "dia_labo;Fec_Pago",
         PtuKeyFields + QStringList{QStringLiteral("DIA_LABO"), QStringLiteral("FEC_PAGO")}},
    };
    SClientDataSet ptu;
    preparePtu(ptu);
    TZDatasetLog& log = *logs[logs.Add(ptu)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set again in each pass, so a list given to one case does not carry over to the next.
        log.setFieldsToReportOnEdit(QString::fromLatin1(c.fieldsToReportOnEdit));
        // The old texts are taken before Edit; editText later pairs them with the values found
        // after the post.
        const QHash<QString, QString> before = textsOf(ptu);
        ptu.Edit();
        if (c.changeSalary)
            ptu.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(987654.25);
        ptu.Post();
        // Zero pending changes means the server took the edit, so the log row is compared for an
        // operation that really happened.
        ASSERT_EQ(ptu.ChangeCount(), 0);
        const QList<LogRow> rows = logRows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.last().tipo, QStringLiteral("E"));
        EXPECT_EQ(rows.last().regi, editText(ptu, before, c.reported));
        EXPECT_DOUBLE_EQ(rows.last().empl, ptu.FieldByName(QStringLiteral("COD_EMPL")).AsFloat());
    }
    // One row per case: an edit that changes nothing is logged as well, and none is logged twice.
    EXPECT_EQ(logRows().size(), std::size(cases));
}

// The match is a search for the field name inside the index's field list, ignoring case. EMPR is
// no index field, yet it occurs within cod_empr and so counts as key. SAL_ANUA occurs nowhere in
// the list and is left out of the record.
TEST_F(ZDatasetLogTest, FieldsCountAsKeyWhenTheirNameIsPartOfThePrimaryIndex) {
    ClientDataSet scratch;
    scratch.IndexDefs().Add(QStringLiteral("PK"), QStringLiteral("cod_empr;cod_empl"),
                            IndexOption::Primary);
    scratch.setPacketRecords(1);
    prepareScratch(scratch, QStringLiteral("select cod_empr, cod_empr as empr, cod_empl, sal_anua "
                                           "from nm_ruvel where cod_empr = 1"));
    // Only the index makes EMPR a key field: the server flags it as nothing.
    ASSERT_FALSE(
        scratch.FieldByName(QStringLiteral("EMPR")).ProviderFlags().testFlag(ProviderFlag::InKey));
    logs.Add(scratch);
    const QHash<QString, QString> before = textsOf(scratch);
    // Nothing is changed between Edit and Post, so the fields reported are the key fields alone.
    scratch.Edit();
    scratch.Post();
    const QList<LogRow> rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].regi, editText(scratch, before,
                                     {QStringLiteral("COD_EMPR"), QStringLiteral("EMPR"),
                                      QStringLiteral("COD_EMPL")}));
}

TEST_F(ZDatasetLogTest, TheTableNameComesFromTheMainTableOrTheFromClause) {
    struct Case {
        const char* label;
        const char* commandText; // empty: the suite's PTU dataset
        const char* mainTable;
        const char* expected;
    };
    // In several plain cases a decoy comes before the real clause. In "cod_empl as fromx" the
    // first match for the word would be inside the alias, and the literal, the comments and the
    // subquery name gn_empre, while the expected table is nm_ruvel throughout.
    const Case cases[] = {
        {"suite dataset: its main table, trimmed", "", "  NM_RUVEL ", "NM_RUVEL"},
        {"plain dataset: the name after FROM, as written",
         "select * from nm_ruvel where cod_empr = 1", "", "nm_ruvel"},
        {"plain dataset: FROM and the name on lines of their own",
         "SELECT *\r\n  FROM\r\n    NM_RUVEL\r\n WHERE COD_EMPR = 1", "", "NM_RUVEL"},
        {"plain dataset: FROM inside a longer name is not the keyword",
         "select cod_empl as fromx, sal_anua from nm_ruvel r where r.cod_empr = 1", "", "nm_ruvel"},
        {"plain dataset: FROM in a literal or a comment is not the clause",
         "select 'from gn_empre' as t, /* from gn_empre */ cod_empl -- from gn_empre\n"
         "from nm_ruvel where cod_empr = 1",
         "", "nm_ruvel"},
        {"plain dataset: FROM inside parentheses is not the clause",
         "select cod_empl, (select nom_empr from gn_empre e where e.cod_empr = r.cod_empr) as "
         "empresa, substr(nro_cont, 1, 2) as serie from nm_ruvel r where r.cod_empr = 1",
         "", "nm_ruvel"},
        {"plain dataset: a quoted name without its quotes",
         "select * from \"nm_ruvel\" where cod_empr = 1", "", "nm_ruvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString commandText = QString::fromLatin1(c.commandText);
        std::unique_ptr<ClientDataSet> dataSet;
        if (commandText.isEmpty()) {
            auto suite = std::make_unique<SClientDataSet>();
            // The padded name goes in untouched; trimming it is up to the log.
            preparePtu(*suite, QString::fromLatin1(c.mainTable));
            dataSet = std::move(suite);
        } else {
            dataSet = std::make_unique<ClientDataSet>();
            prepareScratch(*dataSet, commandText);
        }
        logs.Add(*dataSet);
        // An edit without changes is enough to get a log row, which is all this test needs.
        dataSet->Edit();
        dataSet->Post();
        const QList<LogRow> rows = logRows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.last().tabl, QString::fromLatin1(c.expected));
        // The log names the table the server writes the dataset's changes to.
        if (!commandText.isEmpty()) {
            // The server's function gives the name in upper case and the log keeps it as written,
            // hence the conversion. The two ways of finding the table have to be kept in step, or
            // the log would name another table than the one changed.
            EXPECT_EQ(rows.last().tabl.toUpper(), server::singleTableOfFrom(commandText));
        }
    }
}

// A missing main table, a dataset that cannot be modified and a missing user must each stop the
// operation before anything reaches the server, for deletes as well as posts.
TEST_F(ZDatasetLogTest, WhatTheLogCannotRecordCancelsTheOperation) {
    struct Case {
        const char* label;
        const char* mainTable;
        QString user;
        bool readOnlyBeforePost;
        Operation operation;
        QString message;
    };
    const QString noMainTable = QStringLiteral("La consulta no tiene asignada la tabla principal");
    const Case cases[] = {
        {"no main table: delete", "", User, false, Operation::Delete, noMainTable},
        {"blank main table: post", "   ", User, false, Operation::Post, noMainTable},
        {"read-only dataset", "NM_RUVEL", User, true, Operation::Post, NotModifiable},
        {"no user", "NM_RUVEL", QString(), false, Operation::Delete,
         QStringLiteral("No se ha asignado el campo usuario para las pistas de Auditoria")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A list of its own lets a case choose the user; the fixture's list has a valid one.
        TZDatasetLogList list(&owner, c.user);
        SClientDataSet ptu;
        preparePtu(ptu, QString::fromLatin1(c.mainTable));
        list.Add(ptu);
        const int records = ptuRecordsOnServer();
        const double salary = ptu.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat();
        // The dataset becomes read-only after Edit, because a read-only dataset would refuse Edit
        // itself. perform then finds it in Edit and goes straight to Post, where the log has to
        // object.
        if (c.readOnlyBeforePost) {
            ptu.Edit();
            ptu.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(salary + 1);
            ptu.setReadOnly(true);
        }
        EXPECT_EQ(refusal(ptu, c.operation), c.message);
        EXPECT_EQ(ptuRecordsOnServer(), records);
        EXPECT_EQ(ptu.ChangeCount(), 0);
        // A refused post leaves the new salary in the edit buffer. Cancel drops it, and the old
        // value must be back in the record; after a refused delete there is no edit to drop.
        ptu.Cancel();
        EXPECT_DOUBLE_EQ(ptu.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat(), salary);
    }
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(ZDatasetLogTest, OnlyClientDatasetsCanBeLogged) {
    DataSet memory;
    memory.FieldDefs().Add(QStringLiteral("COD_EMPL"), FieldType::Float);
    memory.CreateDataSet();
    memory.Append();
    memory.Fields()[0].setAsFloat(7);
    memory.Post();
    // Add accepts the dataset without complaint. The refusal comes with the operation, and the
    // record stays where it is.
    logs.Add(memory);
    EXPECT_EQ(refusal(memory, Operation::Delete),
              QStringLiteral("El componente DataSet no tiene programación"));
    EXPECT_EQ(memory.RecordCount(), 1);

    const QString connection = QStringLiteral("zdatasetlog-local");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        SQuery local;
        local.setConnectionName(connection);
        local.setSQL(QStringLiteral("SELECT 7 AS COD_EMPL, 10.5 AS SAL_ANUA"));
        // The main table is set so that the refusal cannot be the one about a missing table.
        local.SMainTable = QStringLiteral("NM_RUVEL");
        local.Open();
        logs.Add(local);
        // A local query's rows are never written back.
        EXPECT_EQ(refusal(local, Operation::Delete), NotModifiable);
        EXPECT_EQ(refusal(local, Operation::Post), NotModifiable);
        // perform had raised the salary from 10.5 to 11.5 before the post was refused; Cancel
        // brings 10.5 back.
        local.Cancel();
        EXPECT_EQ(local.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(local.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat(), 10.5);
    }
    QSqlDatabase::removeDatabase(connection);
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(ZDatasetLogTest, ALogRowTheServerRefusesCancelsTheOperationAndIsNotKept) {
    for (Operation operation : {Operation::Delete, Operation::Post}) {
        SCOPED_TRACE(operation == Operation::Delete ? "delete" : "post");
        SClientDataSet ptu;
        preparePtu(ptu);
        logs.Add(ptu);
        const int records = ptuRecordsOnServer();
        // The second pass starts with the row the first one logged, so sizes are compared with
        // this count and not with fixed numbers: 0 becomes 1, then 1 becomes 2.
        const int logged = static_cast<int>(logRows().size());

        refuseLogRows();
        EXPECT_EQ(refusal(ptu, operation), QStringLiteral("Bitácora cerrada"));
        EXPECT_EQ(ptuRecordsOnServer(), records);
        // Neither the operation nor the refused log row may stay behind as a pending change, or a
        // later apply would send it.
        EXPECT_EQ(ptu.ChangeCount(), 0);
        EXPECT_EQ(logRows().size(), logged);

        // Once the server takes rows again, the same operation is logged once.
        allowLogRows();
        // After the refused post the dataset is still in Edit, so this posts the same edit again.
        // A delete is simply repeated on the same record.
        perform(ptu, operation);
        EXPECT_EQ(ptu.ChangeCount(), 0);
        EXPECT_EQ(ptuRecordsOnServer(), records - (operation == Operation::Delete ? 1 : 0));
        const QList<LogRow> rows = logRows();
        // Exactly one more row: if the refused log row had been kept, it would be sent along now
        // and make two.
        ASSERT_EQ(rows.size(), logged + 1);
        EXPECT_EQ(rows.last().tipo, QString(operation == Operation::Delete ? QStringLiteral("D")
                                                                           : QStringLiteral("E")));
    }
}

TEST_F(ZDatasetLogTest, InsertsAreNotLogged) {
    SClientDataSet ptu;
    preparePtu(ptu);
    logs.Add(ptu);
    // Copied before Append, while the fields still show the existing record.
    QList<Variant> existing;
    for (const Field& field : ptu.Fields())
        existing.append(field.Value());
    ptu.Append();
    for (int i = 0; i < ptu.FieldCount(); ++i)
        ptu.Fields()[i].setValue(existing[i]);
    // Another key and another year: a record the server takes.
    ptu.FieldByName(QStringLiteral("ACT_HORA")).setAsDateTime(DateTime::now().addDays(1));
    ptu.FieldByName(QStringLiteral("ANO_PROC")).setAsInteger(1999);
    ptu.Post();
    EXPECT_EQ(ptu.ChangeCount(), 0);
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(ZDatasetLogTest, PreviousHandlersRunFirstAndAloneWhenDisabled) {
    SClientDataSet ptu;
    preparePtu(ptu);
    QStringList calls;
    bool refusePost = false;
    // The handlers are assigned before the dataset is added to the list, so the log finds them and
    // can chain them.
    ptu.BeforeDelete = [&calls](DataSet&) { calls.append(QStringLiteral("delete")); };
    ptu.BeforeEdit = [&calls](DataSet&) { calls.append(QStringLiteral("edit")); };
    ptu.BeforePost = [&calls, &refusePost](DataSet&) {
        calls.append(QStringLiteral("post"));
        if (refusePost)
            throw ZuveraException(QStringLiteral("Regla"));
    };
    TZDatasetLog& log = *logs[logs.Add(ptu)];

    // A rule that refuses the post: nothing is logged.
    refusePost = true;
    // The dataset's own handler runs before the log's and throws, so the log does not get as far
    // as writing a row.
    EXPECT_EQ(refusal(ptu, Operation::Post), QStringLiteral("Regla"));
    EXPECT_TRUE(logRows().isEmpty());
    refusePost = false;
    perform(ptu, Operation::Post);
    // There is one edit but two posts, because the refused post left the dataset in Edit and the
    // second perform only had to post.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("edit"), QStringLiteral("post"),
                                  QStringLiteral("post")}));
    ASSERT_EQ(logRows().size(), 1);

    // A disabled log stays hooked to the dataset and still passes the events on to the earlier
    // handlers; it just writes no rows.
    log.setEnabled(false);
    calls.clear();
    perform(ptu, Operation::Post);
    perform(ptu, Operation::Delete);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("edit"), QStringLiteral("post"),
                                  QStringLiteral("delete")}));
    EXPECT_EQ(ptu.ChangeCount(), 0);
    EXPECT_EQ(logRows().size(), 1);
}

TEST_F(ZDatasetLogTest, TheListKeepsOneLogPerDataset) {
    SClientDataSet first, second;
    preparePtu(first);
    preparePtu(second);
    EXPECT_EQ(logs.Add(first), 0);
    // The pointer is kept because it is needed after the log has left the list.
    TZDatasetLog* log = logs[0];
    log->setEnabled(false);
    // Changes the user of the logs already in the list, not the user the list was created with.
    logs.SetUsua(QStringLiteral("AUDITOR"));
    EXPECT_EQ(log->Usuario(), QStringLiteral("AUDITOR"));

    // Adding it again re-enables it with the list's user, and chains nothing twice.
    EXPECT_EQ(logs.Add(first), 0);
    EXPECT_EQ(logs.Count(), 1);
    EXPECT_TRUE(log->Enabled());
    EXPECT_EQ(log->Usuario(), User);
    // One delete must give one row; a second chaining of the handlers would give two.
    first.Delete();
    EXPECT_EQ(logRows().size(), 1);

    // A user set on the list is not the one later logs get.
    logs.SetUsua(QStringLiteral("AUDITOR"));
    EXPECT_EQ(logs.Add(second), 1);
    EXPECT_EQ(logs[1]->Usuario(), User);
    EXPECT_EQ(log->Usuario(), QStringLiteral("AUDITOR"));

    EXPECT_EQ(logs.IndexOf(second), 1);
    // Remove returns the index the log had, and those behind it move down, so the second one goes
    // from 1 to 0. Removing the dataset again returns -1.
    EXPECT_EQ(logs.Remove(first), 0);
    EXPECT_FALSE(logs.Contains(first));
    EXPECT_EQ(logs.IndexOf(second), 0);
    EXPECT_EQ(logs.Remove(first), -1);
    // Leaving the list does not destroy the log: it still belongs to the owner.
    EXPECT_EQ(log->parent(), &owner);
}

TEST_F(ZDatasetLogTest, WithoutAnOwnerTheApplicationOwnsTheLogs) {
    SClientDataSet ptu;
    preparePtu(ptu);
    TZDatasetLogList list(nullptr, User);
    TZDatasetLog* log = list[list.Add(ptu)];
    EXPECT_EQ(log->parent(), QCoreApplication::instance());
    // Deleting a log by hand leaves a null entry in the list, not a dangling pointer. IndexOf
    // passes over it and no longer finds the dataset.
    delete log; // the application would free it only at the end of the run
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list.IndexOf(ptu), -1);
}

TEST_F(ZDatasetLogTest, ALogAndItsDatasetMayGoInEitherOrder) {
    // The log goes first: the dataset keeps its own handler and logs nothing.
    SClientDataSet ptu;
    preparePtu(ptu);
    int deletes = 0;
    ptu.BeforeDelete = [&deletes](DataSet&) { ++deletes; };
    {
        // Declared before the list, so it is destroyed after it. Its destruction deletes the log,
        // which must then unhook itself from a dataset that is still open.
        QObject shortLived;
        TZDatasetLogList list(&shortLived, User);
        list.Add(ptu);
    }
    // The dataset's own handler runs once, which shows that it was put back and not lost with the
    // log.
    ptu.Delete();
    EXPECT_EQ(deletes, 1);
    EXPECT_TRUE(logRows().isEmpty());

    // The dataset goes first: its log forgets it.
    auto watched = std::make_unique<SClientDataSet>();
    preparePtu(*watched);
    TZDatasetLog* log = logs[logs.Add(*watched)];
    // The log belongs to the owner and outlives the dataset, with a null in place of it.
    watched.reset();
    EXPECT_EQ(log->DataSet(), nullptr);
    EXPECT_EQ(logs.IndexOf(ptu), -1);
    // The log without a dataset keeps its place at index 0, so the new one gets 1.
    EXPECT_EQ(logs.Add(ptu), 1);
}

TEST_F(ZDatasetLogTest, TheIdleTimerRunsWhileChangesAreLogged) {
    SClientDataSet ptu;
    preparePtu(ptu);
    TZDatasetLog& log = *logs[logs.Add(ptu)];
    EXPECT_TRUE(log.idleTimerActive());
    // idleTick is called directly, so the test need not wait for the timer. With no change logged
    // so far, the tick stops it.
    log.idleTick(); // nothing was ever logged
    EXPECT_FALSE(log.idleTimerActive());
    // Logging a change starts the timer again.
    perform(ptu, Operation::Post);
    EXPECT_TRUE(log.idleTimerActive());
    log.idleTick(); // well within a minute of that change
    EXPECT_TRUE(log.idleTimerActive());
}

TEST(LocalMachineTest, TheNameIsComputerNameWhenSetElseTheHostName) {
    {
        // The inner block restores the variable before the second half of the test takes over.
        ScopedComputerName name(QStringLiteral("CAJA-3"));
        EXPECT_EQ(localMachineName(), QStringLiteral("CAJA-3"));
    }
    // An empty value clears the variable. The braces are needed: with parentheses the line would
    // declare a function.
    ScopedComputerName none{QString()};
    EXPECT_EQ(localMachineName(), QSysInfo::machineHostName());
}

TEST(LocalMachineTest, TheAddressIsLoopbackOnlyWhenThereIsNoOther) {
    const QString address = localMachineAddress();
    ASSERT_FALSE(address.isEmpty());
    if (address.startsWith(QStringLiteral("127.")) || address == QStringLiteral("::1")) {
        EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
    }
}

} // namespace
} // namespace cnm
