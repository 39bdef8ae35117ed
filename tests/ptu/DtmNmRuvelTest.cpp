// The PTU data module's rules and display fields against the in-process server's demo data,
// bound to a context of its own as the master form binds it.
#include "ptu/DtmNmRuvel.h"

#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/ScopedSetting.h"

#include <QFile>
#include <QStringView>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Runs the PTU data module against an in-process server and checks what its rules, stamps, display
// fields and lookups leave in the record set. SetUp picks company 1 and opens its NM_RUVEL rows,
// and the tests reach them through records(). The rule tests fill an insert with appendRecord and
// send it with postMessage, which turns a refusal into text that is compared word for word with
// the constants below. A record refused by the module stays in insert state, so a test has to
// cancel it before it starts another. The last test only computes paths and needs no session.
const QString duplicateMessage = QStringLiteral(
    "Ya existe registro para este empleado este año, con el mismo tipo de liquidación y "
    "secuencial. Verifique los datos.");
const QString sequenceOneMessage = QStringLiteral(
    "No se puede crear un registro de ese tipo con secuencial 1. Este secuencial es exclusivo "
    "del tipo normal.");
// Expected for type N on either side of sequence 1: the case table tries 0 and 2.
const QString normalMessage = QStringLiteral(
    "No se puede crear un registro normal con un secuencial diferente de 1. Este secuencial es "
    "exclusivo del tipo normal.");
// The trailing space belongs to the text. Messages are compared for exact equality, so trimming it
// would fail the closed cases.
const QString closedMessage = QStringLiteral(
    "No se encuentra el registro de este tipo de liquidación y secuencial en ZNmPaptu, o bien el "
    "proceso está cerrado y no se puede insertar o modificar. Verifique los datos. ");

class DtmNmRuvelTest : public testing::Test {
protected:
    // The session and the SQL text use the same company number: the opened rows are those of
    // company 1, and a new record is expected to carry COD_EMPR 1.
    void SetUp() override {
        setSessionCompany(1);
        records().setCommandText(QStringLiteral(
            "SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY COD_EMPL, ANO_PROC, TIP_LIQU"));
        records().Open();
    }

    SClientDataSet& records() { return data.QryNmRuvel; }

    // A new record of the first employee on a contract of its own, so that only the rule under
    // test can refuse it.
    void appendRecord(int year, const QString& type, int sequence) {
        // The employee is copied out before Append, because after it FieldByName reads the new
        // record instead of the first one.
        records().First();
        const Variant employee = records().FieldByName(QStringLiteral("COD_EMPL")).Value();
        records().Append();
        // The employee goes in before the contract. Changing COD_EMPL proposes a contract of its
        // own, so the other order would overwrite the test's NRO_CONT.
        records().FieldByName(QStringLiteral("COD_EMPL")).setValue(employee);
        // Type R with sequence 2 gives PRUEBA-R2, a contract that differs from case to case within
        // one year.
        records()
            .FieldByName(QStringLiteral("NRO_CONT"))
            .setAsString(QStringLiteral("PRUEBA-%1%2").arg(type).arg(sequence));
        records().FieldByName(QStringLiteral("ANO_PROC")).setAsInteger(year);
        records().FieldByName(QStringLiteral("TIP_LIQU")).setAsString(type);
        records().FieldByName(QStringLiteral("SEC_LIQU")).setAsInteger(sequence);
    }

    // Gives the refusal's message, or an empty string when the post went through. It does not
    // cancel, so the caller can still look at the state of the refused record.
    QString postMessage() {
        try {
            records().Post();
        } catch (const Exception& error) {
            return error.message();
        }
        return QString();
    }

    test::EmbeddedSession session;
    // The downloaded signature lands in the user's local application data: the test's own.
    test::ScopedSetting localAppData{"XDG_DATA_HOME",
                                     session.baseFolder() + QStringLiteral("/local-share")};
    test::BoundDataModule bound{session};
    DataModuleContext& context = bound.context;
    TDtmNmRuvel& data = bound.data;
};

TEST_F(DtmNmRuvelTest, ANewRecordGetsItsDefaults) {
    records().Append();
    EXPECT_EQ(records().FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 1);
    EXPECT_EQ(records().FieldByName(QStringLiteral("ACT_USUA")).AsString(),
              QStringLiteral("ADMIN"));
    EXPECT_EQ(records().FieldByName(QStringLiteral("ACT_ESTA")).AsString(), QStringLiteral("A"));
    EXPECT_EQ(records().FieldByName(QStringLiteral("TIP_LIQU")).AsString(), QStringLiteral("N"));
    EXPECT_EQ(records().FieldByName(QStringLiteral("SEC_LIQU")).AsInteger(), 1);
    EXPECT_EQ(records().FieldByName(QStringLiteral("EST_LIQU")).AsString(), QStringLiteral("S"));
    // The difference is in days, so 1e-3 allows about 86 seconds between the stamp and the check.
    EXPECT_LT(DateTime::now().days() -
                  records().FieldByName(QStringLiteral("ACT_HORA")).AsDateTime().days(),
              1e-3);
    records().Cancel();

    // The cancelled append leaves the cursor on an existing row. The status turns to M on entering
    // the edit, before a field is changed.
    records().Edit();
    EXPECT_EQ(records().FieldByName(QStringLiteral("ACT_ESTA")).AsString(), QStringLiteral("M"));
    records().Cancel();
}

// The user comes from the context when the record is stamped: the master form sets it at its
// login, after it bound the data module.
TEST_F(DtmNmRuvelTest, StampsTakeTheContextsUserOfTheMoment) {
    // context refers to the object the module is already bound to, so this reaches the module
    // without binding it again.
    context.user = QStringLiteral("NOMINA");
    records().Append();
    EXPECT_EQ(records().FieldByName(QStringLiteral("ACT_USUA")).AsString(),
              QStringLiteral("NOMINA"));
    records().Cancel();

    // The user changes between two stamps of the same module. A name remembered from the binding
    // or from the append would fail the check below.
    context.user = QStringLiteral("AUDITOR");
    records().Edit();
    EXPECT_EQ(records().FieldByName(QStringLiteral("ACT_USUA")).AsString(),
              QStringLiteral("AUDITOR"));
    EXPECT_LT(DateTime::now().days() -
                  records().FieldByName(QStringLiteral("ACT_HORA")).AsDateTime().days(),
              1e-3);
    records().Cancel();
    // Both records were cancelled, so their stamps must not remain as pending changes.
    EXPECT_EQ(records().ChangeCount(), 0);
}

// The cases share one record set and run in order, and accepted rows stay for the later ones. Each
// check therefore compares with the count taken just before its own append.
TEST_F(DtmNmRuvelTest, TypeSequenceAndOpenLiquidationRules) {
    struct Case {
        int year;
        const char* type;
        int sequence;
        // Empty when the post must be accepted, which is also what postMessage returns then.
        QString message;
    };
    const Case cases[] = {
        {2024, "N", 1, QString()},
        {2024, "N", 0, normalMessage},
        {2024, "N", 2, normalMessage},
        {2024, "R", 1, sequenceOneMessage},
        {2024, "D", 1, sequenceOneMessage},
        {2024, "R", 2, QString()},
        // A difference is checked against the open re-liquidation of its sequence.
        {2024, "D", 2, QString()},
        {2024, "D", 3, closedMessage},
        {2023, "N", 1, closedMessage}, // the 2023 liquidations are closed
        {2023, "D", 2, closedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(c.year)
                         .arg(QString::fromLatin1(c.type))
                         .arg(c.sequence)
                         .toStdString());
        // Taken anew for each case, since N 1, R 2 and D 2 of 2024 are accepted and each raises
        // the count by one.
        const int before = records().RecordCount();
        appendRecord(c.year, QString::fromLatin1(c.type), c.sequence);
        EXPECT_EQ(postMessage(), c.message);
        if (c.message.isEmpty()) {
            EXPECT_EQ(records().State(), DataSetState::Browse);
            EXPECT_EQ(records().RecordCount(), before + 1);
            // No pending change after an accepted post means that Post itself sent the record to
            // the server.
            EXPECT_EQ(records().ChangeCount(), 0);
        } else {
            // Refused: still inserting, nothing sent.
            EXPECT_EQ(records().State(), DataSetState::Insert);
            records().Cancel();
            EXPECT_EQ(records().RecordCount(), before);
        }
    }
}

// Posts a copy of an existing record twice over: first under engine names for which the module
// refuses it, then under the one name for which the refusal has to come from the server.
TEST_F(DtmNmRuvelTest, TheDuplicateCheckAndItsSkipOnOracle) {
    records().Locate(QStringLiteral("ANO_PROC;TIP_LIQU"), VarArrayOf({2024, QStringLiteral("N")}));
    const Variant employee = records().FieldByName(QStringLiteral("COD_EMPL")).Value();
    const Variant contract = records().FieldByName(QStringLiteral("NRO_CONT")).Value();
    // Type and sequence are left at their defaults, N and 1. Together with the copied employee,
    // the contract and year 2024 they repeat the normal liquidation found above. The contract
    // again follows the employee, whose change would replace it.
    auto appendCopy = [&] {
        records().Append();
        records().FieldByName(QStringLiteral("COD_EMPL")).setValue(employee);
        records().FieldByName(QStringLiteral("NRO_CONT")).setValue(contract);
        records().FieldByName(QStringLiteral("ANO_PROC")).setAsInteger(2024);
    };
    // Only the engine named exactly "ORA" leaves the check to the server.
    for (const char* engine : {"SQLITE", "PG", "MSSQL", "ora", "ORACLE", ""}) {
        SCOPED_TRACE(engine);
        // The module reads the engine when it posts, so a new name takes effect without another
        // binding. The names "ora" and "ORACLE" show that case and length count.
        context.engine = QString::fromLatin1(engine);
        appendCopy();
        EXPECT_EQ(postMessage(), duplicateMessage);
        // The local rule stopped the record before it was posted, so it is still an open insert
        // and Cancel is enough to drop it.
        records().Cancel();
    }

    // On an Oracle connection the server is left to refuse it.
    context.engine = QStringLiteral("ORA");
    // Has to be in place before the post: it hands the server's refusal to the record set's own
    // routine, and the text that arrives in postMessage is checked below.
    records().OnReconcileError = [this](ClientDataSet& d, const ReconcileError& e, UpdateKind k,
                                        ReconcileAction& a) {
        records().ZuveraReconcileError(d, e, k, a);
    };
    appendCopy();
    const QString message = postMessage();
    // Only the prefix with the record set's name is fixed here. What follows it is left open,
    // except that it must not be the module's own duplicate text.
    EXPECT_TRUE(message.startsWith(QStringLiteral("QryNmRuvel: "))) << qPrintable(message);
    EXPECT_NE(message, duplicateMessage);
    EXPECT_EQ(records().ChangeCount(), 1); // the refused insert stays pending
    // Here the insert has passed the local post and waits as a pending change, so Cancel would not
    // remove it; CancelUpdates does.
    records().CancelUpdates();
}

TEST_F(DtmNmRuvelTest, ClosedProcessesRefuseDeletes) {
    // Fatal on purpose: without a 2023 row under the cursor the delete below would test another
    // rule.
    ASSERT_TRUE(records().Locate(QStringLiteral("ANO_PROC"), 2023));
    const int before = records().RecordCount();
    try {
        records().Delete();
        // FAIL returns from the test and throws no Exception, so the handler below cannot mistake
        // it for a refusal.
        FAIL() << "deleted a record of a closed process";
    } catch (const Exception& error) {
        EXPECT_EQ(
            error.message(),
            QStringLiteral("No se puede eliminar el registro porque el proceso está cerrado."));
    }
    EXPECT_EQ(records().RecordCount(), before);
    ASSERT_TRUE(records().Locate(QStringLiteral("ANO_PROC;TIP_LIQU"),
                                 VarArrayOf({2024, QStringLiteral("D")})));
    // The open year's record goes at once: one row fewer than before, and nothing left to send.
    // The count from the start still holds because the refused delete changed nothing.
    records().Delete();
    EXPECT_EQ(records().RecordCount(), before - 1);
    EXPECT_EQ(records().ChangeCount(), 0);
}

TEST_F(DtmNmRuvelTest, DisplayFields) {
    // Kept as a reference and read again after each change, so the checks follow the calculated
    // value while the record is being edited.
    Field& total = records().FieldByName(QStringLiteral("DtfTotalPtu"));
    records().Edit();
    // With both parts null the total must come out as 0.
    records().FieldByName(QStringLiteral("PTU_DIAS")).Clear();
    records().FieldByName(QStringLiteral("PTU_SALA")).Clear();
    EXPECT_DOUBLE_EQ(total.AsFloat(), 0.0);
    // 100.5 + 200.25 = 300.75, which binary floating point holds exactly. The display text pads it
    // to eight decimals.
    records().FieldByName(QStringLiteral("PTU_DIAS")).setAsFloat(100.5);
    records().FieldByName(QStringLiteral("PTU_SALA")).setAsFloat(200.25);
    EXPECT_DOUBLE_EQ(total.AsFloat(), 300.75);
    EXPECT_EQ(total.DisplayText(), QStringLiteral("300.75000000"));
    records().Cancel();

    // Names and document type come from the employee; "C" is shown as "DNI", anything else "CE".
    SClientDataSet& temporal = bound.scratch;
    temporal.setCommandText(
        QStringLiteral("SELECT COD_EMPL, NOM_EMPL, TIP_DOCU FROM BI_EMPLE WHERE COD_EMPR = 1"));
    temporal.Open();
    // Keyed by the code as a double. The lookup below reads its code through AsFloat too, so equal
    // codes meet.
    QHash<double, std::pair<QString, QString>> people;
    for (temporal.First(); !temporal.Eof(); temporal.Next())
        people.insert(temporal.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(),
                      {temporal.FieldByName(QStringLiteral("NOM_EMPL")).AsString(),
                       temporal.FieldByName(QStringLiteral("TIP_DOCU")).AsString()});
    temporal.Close();
    QSet<QString> shown;
    // Stops as soon as both DNI and CE have been seen, or at the last record if only one of them
    // occurs.
    for (records().First(); !records().Eof() && shown.size() < 2; records().Next()) {
        const auto person =
            people.value(records().FieldByName(QStringLiteral("COD_EMPL")).AsFloat());
        EXPECT_EQ(records().FieldByName(QStringLiteral("DtfNomEmpleado")).AsString(), person.first);
        const QString expected =
            person.second == QStringLiteral("C") ? QStringLiteral("DNI") : QStringLiteral("CE");
        EXPECT_EQ(records().FieldByName(QStringLiteral("DtfNmbTipDocu")).AsString(), expected);
        // The expected texts are not loaded here, so these two lookups are only required to find
        // something.
        EXPECT_FALSE(records().FieldByName(QStringLiteral("DtfNmbMpiResi")).AsString().isEmpty());
        EXPECT_FALSE(records().FieldByName(QStringLiteral("DtfNmbCargo")).AsString().isEmpty());
        shown.insert(expected);
    }
}

TEST_F(DtmNmRuvelTest, ChangingTheEmployeeProposesTheActiveContract) {
    SClientDataSet& temporal = bound.scratch;
    temporal.setCommandText(QStringLiteral(
        "SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = 1 AND IND_ACTI = 'A'"));
    temporal.Open();
    // Both values are copied out before the scratch set is closed, since its fields belong to the
    // open row.
    const Variant employee = temporal.FieldByName(QStringLiteral("COD_EMPL")).Value();
    const QString contract = temporal.FieldByName(QStringLiteral("NRO_CONT")).AsString();
    temporal.Close();
    records().Append();
    records().FieldByName(QStringLiteral("COD_EMPL")).setValue(employee);
    // Nothing has been posted yet: setting the employee alone must fill in the contract.
    EXPECT_EQ(records().FieldByName(QStringLiteral("NRO_CONT")).AsString(), contract);
    records().FieldByName(QStringLiteral("COD_EMPL")).setAsFloat(-5); // nobody
    // An unknown employee must clear the earlier proposal, not leave the previous person's
    // contract in the record.
    EXPECT_EQ(records().FieldByName(QStringLiteral("NRO_CONT")).AsString(), QString());
    records().Cancel();
}

TEST_F(DtmNmRuvelTest, ScrollingBringsTheLiquidationParametersAndTheSignature) {
    ASSERT_TRUE(records().Locate(QStringLiteral("ANO_PROC;TIP_LIQU"),
                                 VarArrayOf({2024, QStringLiteral("R")})));
    // The test does not open this set itself. Moving the main record set to the 2024 R record has
    // to do it.
    SClientDataSet& parameters = data.QryNmPaptu;
    ASSERT_TRUE(parameters.Active());
    ASSERT_FALSE(parameters.IsEmpty());
    EXPECT_GT(parameters.FieldByName(QStringLiteral("PTU_VALR")).AsFloat(), 0);
    EXPECT_FALSE(parameters.FieldByName(QStringLiteral("DtfNomTerc")).AsString().isEmpty());

    // LeerImagen gets a set that has the one blob field but no rows, and it must add exactly one
    // row holding the image.
    ClientDataSet signature;
    signature.FieldDefs().Add(QStringLiteral("REP_FIRM"), FieldType::Blob);
    signature.CreateDataSet();
    data.LeerImagen(signature);
    ASSERT_EQ(signature.RecordCount(), 1);
    // These four bytes open every PNG file. The hex escape ends at the P, which is not a hex
    // digit, so the literal reads as intended.
    EXPECT_TRUE(
        signature.FieldByName(QStringLiteral("REP_FIRM")).Value().toBytes().startsWith("\x89PNG"));
    // The path is derived from the server's file name by the same function that SignaturePathTest
    // checks, and the image must exist there after LeerImagen.
    const QString local =
        TDtmNmRuvel::localSignaturePath(QStringView(server::DemoSignatureFile).toString());
    EXPECT_TRUE(QFile::exists(local));

    // A new record has no liquidation yet: no parameters, and no error either.
    records().Append();
    EXPECT_FALSE(parameters.Active());
    records().Cancel();
}

TEST(SignaturePathTest, OnlyTheNamePartIsKept) {
    struct Case {
        const char* server;
        const char* name; // empty: refused
    };
    // Both kinds of separator end a folder part, so the climbing path is cut down to .bashrc. A
    // last part that is "..", or empty after a closing separator, names no file and is refused.
    const Case cases[] = {
        {"C:\\Firmas\\firma.png", "firma.png"},
        {"/srv/firmas/firma.png", "firma.png"},
        {"firma.png", "firma.png"},
        {"..\\..\\..\\.bashrc", ".bashrc"},
        {"C:\\Firmas\\..", ""},
        {"C:\\Firmas\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString path = TDtmNmRuvel::localSignaturePath(QString::fromLatin1(c.server));
        // An empty name marks a refusal, for which the function gives an empty path; the check for
        // the folder does not apply then.
        if (!*c.name) {
            EXPECT_TRUE(path.isEmpty()) << c.server;
            continue;
        }
        // Only the end is compared, because the folder in front of it depends on the machine and
        // the user.
        EXPECT_TRUE(path.endsWith(QStringLiteral("/Trevalcor/Zuvera/Tmp/ZNmRuvel/") +
                                  QString::fromLatin1(c.name)))
            << c.server << " " << qPrintable(path);
    }
}

} // namespace
} // namespace cnm
