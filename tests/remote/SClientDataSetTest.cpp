// The suite's client dataset against the in-process server on its demo database.
#include "remote/SClientDataSet.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "remote/OpenWithParams.h"
#include "tests/support/EmbeddedSession.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

// CommandText ends its lines with this, the last one included, so the expected texts below close
// with it too.
const QString CRLF = QStringLiteral("\r\n");

// Answers the reconcile dialog with a fixed choice and counts the questions.
class ScriptedDialogs : public Dialogs {
public:
    // The counter is borrowed, not owned, and must outlive this object. The test reads the count
    // from its own variable because the object itself is handed over to setDialogs.
    explicit ScriptedDialogs(ReconcileAction answer, int* asked) : answer_(answer), asked_(asked) {}
    void ShowMessage(const QString&) override {}
    bool Confirm(const QString&) override { return true; }
    // The dataset, the update kind and the error are ignored, so repeated questions get the same
    // answer and differ only in the count.
    ReconcileAction ReconcileErrorAction(ClientDataSet&, UpdateKind,
                                         const ReconcileError&) override {
        ++*asked_;
        return answer_;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ExistingDirectory(const QString&, const QString&) override { return {}; }

private:
    ReconcileAction answer_;
    int* asked_;
};

// Datasets are locals of the test bodies, so they are destroyed before the session member whose
// connection they point to.
class SClientDataSetTest : public testing::Test {
protected:
    // A PTU dataset of company 1 reading the first employee's records.
    void prepare(SClientDataSet& dataSet, const QString& name) {
        // The name matters to the tests: error messages start with it, which is how they tell
        // which dataset raised.
        dataSet.setName(name);
        dataSet.setRemoteServer(&session.connection());
        dataSet.setProviderName(QStringLiteral("DtsPNmRuvel"));
        // The ordering is what lets two datasets prepared this way stop on the same row when both
        // locate the first normal record.
        dataSet.setCommandText(QStringLiteral(
            "SELECT * FROM NM_RUVEL WHERE COD_EMPR = :PSM_COD_EMPR ORDER BY COD_EMPL, ANO_PROC"));
        // The parameter is looked up by name, so the command text that introduces it has to be set
        // first.
        dataSet.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(1);
    }

    // What the server holds now, read through a dataset of its own.
    double serverSalary(const Variant& employee, const Variant& contract, const Variant& year) {
        // A separate dataset fetches from the server again; asking the dataset under test would
        // only show its local copy of the row.
        SClientDataSet reader;
        reader.setRemoteServer(&session.connection());
        reader.setProviderName(QStringLiteral("DtsPTemporal"));
        // The literal 'N' matches the rows locateFirstNormal stops on, so employee, contract and
        // year taken from such a row lead back to it. ACT_HORA is left out of the condition
        // although it is a key field.
        reader.setCommandText(
            QStringLiteral("SELECT SAL_ANUA FROM NM_RUVEL WHERE COD_EMPR = 1 AND COD_EMPL = :E AND "
                           "NRO_CONT = :C AND ANO_PROC = :A AND TIP_LIQU = 'N'"));
        reader.Params().ParamByName(QStringLiteral("E")).setValue(employee);
        reader.Params().ParamByName(QStringLiteral("C")).setValue(contract);
        reader.Params().ParamByName(QStringLiteral("A")).setValue(year);
        reader.Open();
        return reader.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat();
    }

    // Moves the cursor to a row whose TIP_LIQU is N and returns false if there is none. Callers
    // assert the result, since otherwise they would edit whatever row the cursor happens to be on.
    bool locateFirstNormal(SClientDataSet& dataSet) {
        return dataSet.Locate(QStringLiteral("TIP_LIQU"), QStringLiteral("N"));
    }

    test::EmbeddedSession session;
};

TEST_F(SClientDataSetTest, OpensWithTypedFieldsAndKeys) {
    SClientDataSet dataSet;
    prepare(dataSet, QStringLiteral("QryNmRuvel"));
    dataSet.Open();
    // More than 100 rows are required so that the packet limit of 10 set further down really cuts
    // the result short.
    ASSERT_GT(dataSet.RecordCount(), 100);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("COD_EMPR")).Value().type(), varSmallint);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("ACT_HORA")).DataType(), FieldType::DateTime);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("ACT_HORA")).Value().type(), varDate);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("NRO_CONT")).Size(), 12);
    // These four fields must carry the key flag, and SAL_ANUA below must not, so a provider that
    // flagged everything would fail as well.
    for (const char* key : {"ACT_HORA", "COD_EMPR", "COD_EMPL", "NRO_CONT"})
        EXPECT_TRUE(dataSet.FieldByName(QString::fromLatin1(key))
                        .ProviderFlags()
                        .testFlag(ProviderFlag::InKey))
            << key;
    EXPECT_FALSE(dataSet.FieldByName(QStringLiteral("SAL_ANUA"))
                     .ProviderFlags()
                     .testFlag(ProviderFlag::InKey));

    // The packet size governs fetching, so the dataset is closed and opened again for it to count.
    // RecordCount then reports the 10 rows fetched, not the rows of the whole query.
    dataSet.setPacketRecords(10);
    dataSet.Close();
    dataSet.Open();
    EXPECT_EQ(dataSet.RecordCount(), 10);
}

// Relies on AutoApply being on by default: ApplyUpdates is not called here, yet the change count
// is back at zero after Post and after Delete.
TEST_F(SClientDataSetTest, EveryPostAndDeleteReachesTheServerAtOnce) {
    SClientDataSet dataSet;
    prepare(dataSet, QStringLiteral("QryNmRuvel"));
    dataSet.Open();
    ASSERT_TRUE(locateFirstNormal(dataSet));
    const Variant employee = dataSet.FieldByName(QStringLiteral("COD_EMPL")).Value();
    const Variant contract = dataSet.FieldByName(QStringLiteral("NRO_CONT")).Value();
    const Variant year = dataSet.FieldByName(QStringLiteral("ANO_PROC")).Value();
    dataSet.Edit();
    // 123456.75 has an exact binary form, so the value read back can be compared without rounding
    // doubts.
    dataSet.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(123456.75);
    dataSet.Post();
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    EXPECT_DOUBLE_EQ(serverSalary(employee, contract, year), 123456.75);

    // The dataset is reopened before the second count because the local count drops by one even if
    // the server kept the row.
    const int before = dataSet.RecordCount();
    dataSet.Delete();
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    dataSet.Close();
    dataSet.Open();
    EXPECT_EQ(dataSet.RecordCount(), before - 1);
}

TEST_F(SClientDataSetTest, WithoutAutoApplyChangesWaitForApplyUpdates) {
    SClientDataSet dataSet;
    prepare(dataSet, QStringLiteral("QryNmRuvel"));
    dataSet.setAutoApply(false);
    dataSet.Open();
    ASSERT_TRUE(locateFirstNormal(dataSet));
    const Variant employee = dataSet.FieldByName(QStringLiteral("COD_EMPL")).Value();
    const Variant contract = dataSet.FieldByName(QStringLiteral("NRO_CONT")).Value();
    const Variant year = dataSet.FieldByName(QStringLiteral("ANO_PROC")).Value();
    const double original = dataSet.FieldByName(QStringLiteral("SAL_ANUA")).AsFloat();
    dataSet.Edit();
    // Adding 1 to the value read gives a salary that differs from the stored one, whatever the
    // demo database holds.
    dataSet.FieldByName(QStringLiteral("SAL_ANUA")).setAsFloat(original + 1);
    dataSet.Post();
    EXPECT_EQ(dataSet.ChangeCount(), 1);
    // The pending change is visible in the dataset alone; the server still answers with the old
    // salary.
    EXPECT_DOUBLE_EQ(serverSalary(employee, contract, year), original);
    // The argument is the number of errors tolerated and the result is the number that occurred,
    // so 0 means the single change went through. Being applied, it also leaves the change log.
    EXPECT_EQ(dataSet.ApplyUpdates(0), 0);
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    EXPECT_DOUBLE_EQ(serverSalary(employee, contract, year), original + 1);
}

TEST_F(SClientDataSetTest, ARefusedApplyRaisesWithTheDatasetNameAndKeepsTheChange) {
    SClientDataSet first, second;
    prepare(first, QStringLiteral("QryPrimero"));
    prepare(second, QStringLiteral("QrySegundo"));
    // Both datasets must be open before the first one posts, so that the second keeps the old key
    // and its update no longer matches a row on the server.
    first.Open();
    second.Open();
    ASSERT_TRUE(locateFirstNormal(first));
    ASSERT_TRUE(locateFirstNormal(second));

    // Someone else changes the row's key first (the audit time moves on every edit).
    first.Edit();
    // ACT_HORA belongs to the key, and a day from now differs from the value the second dataset
    // has fetched.
    first.FieldByName(QStringLiteral("ACT_HORA")).setAsDateTime(DateTime::now().addDays(1));
    first.Post();

    // With this handler assigned the refused Post ends in an exception. The next test assigns
    // none, and there the refusal becomes a question to the dialogs.
    second.OnReconcileError = [&second](ClientDataSet& d, const ReconcileError& e, UpdateKind k,
                                        ReconcileAction& a) {
        second.ZuveraReconcileError(d, e, k, a);
    };
    second.Edit();
    second.FieldByName(QStringLiteral("DIA_LABO")).setAsInteger(7);
    try {
        second.Post();
        // FAIL records the failure and returns from the test; it is not an exception that the
        // catch below would take for the expected one.
        FAIL() << "a stale row was applied";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("QrySegundo: ")))
            << qPrintable(error.message());
    }
    // The local post had already succeeded when the server refused the update. The dataset is
    // therefore back in Browse, with one change pending and the new value 7 still in the row.
    EXPECT_EQ(second.State(), DataSetState::Browse);
    EXPECT_EQ(second.ChangeCount(), 1);
    EXPECT_EQ(second.FieldByName(QStringLiteral("DIA_LABO")).AsInteger(), 7);
}

TEST_F(SClientDataSetTest, TheStandardReconcileHandlerAsksTheUser) {
    // Pairs an answer with what it leaves behind: Cancel drops the refused row and its change,
    // while Skip keeps the change and puts the dataset in Edit.
    struct Case {
        ReconcileAction answer;
        DataSetState state;
        int changes;
    };
    const Case cases[] = {
        {ReconcileAction::Cancel, DataSetState::Browse, 0},
        {ReconcileAction::Skip, DataSetState::Edit, 1},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The dialogs are shared by the whole program, so the previous ones are kept and put back
        // at the end of the pass, before the counter they replaced them with goes out of scope.
        auto previous = setDialogs(std::make_unique<ScriptedDialogs>(c.answer, &asked));
        SClientDataSet dataSet;
        prepare(dataSet, QStringLiteral("QryNmRuvel"));
        dataSet.Open();
        ASSERT_TRUE(locateFirstNormal(dataSet));
        // The values are copied before Append, because from then on Fields() refers to the new,
        // blank record.
        QList<Variant> existing;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            existing.append(dataSet.Fields()[i].Value());
        // A copy of an existing row: the database refuses the key.
        dataSet.Append();
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            dataSet.Fields()[i].setValue(existing[i]);
        // Post does not raise here, unlike in the test above: the answer from the dialogs settles
        // the error.
        EXPECT_NO_THROW(dataSet.Post());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(dataSet.State(), c.state);
        EXPECT_EQ(dataSet.ChangeCount(), c.changes);
        // After Skip the dataset is still in Edit, so the edit is ended before the dataset is
        // destroyed.
        if (dataSet.State() != DataSetState::Browse)
            dataSet.Cancel();
        setDialogs(std::move(previous));
    }
}

TEST_F(SClientDataSetTest, AFailingServerLeavesTheChangePending) {
    SClientDataSet dataSet;
    prepare(dataSet, QStringLiteral("QryNmRuvel"));
    dataSet.Open();
    ASSERT_TRUE(locateFirstNormal(dataSet));
    // The server goes away and cannot be reached again.
    session.connection().SetConnected(false);
    session.connection().setServerName(QStringLiteral("Nobody.Here"));
    dataSet.Edit();
    dataSet.FieldByName(QStringLiteral("DIA_LABO")).setAsInteger(4);
    try {
        dataSet.Post();
        FAIL() << "applied without a server";
    } catch (const Exception& error) {
        // The dataset name comes first and the connection's own error text follows. The comparison
        // covers just the start of the message, leaving the rest of the text free to vary.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("QryNmRuvel: SDCOM DCOMCnction.")))
            << qPrintable(error.message());
    }
    // The edit survives the failure, both as a pending change and as the value in the row.
    EXPECT_EQ(dataSet.ChangeCount(), 1);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("DIA_LABO")).AsInteger(), 4);
}

// No fixture is needed, since keeping the lines and the command text equal involves no server.
TEST(SClientDataSetTextTest, SqlAndCommandTextStayEqual) {
    SClientDataSet dataSet;
    dataSet.SetSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM NM_RUVEL")});
    EXPECT_EQ(dataSet.CommandText(),
              QStringLiteral("SELECT *") + CRLF + QStringLiteral("FROM NM_RUVEL") + CRLF);

    // The text passes through the SQL lines, so a single line without a break comes back with one
    // added.
    dataSet.setCommandText(QStringLiteral("SELECT COD_EMPR"));
    EXPECT_EQ(dataSet.SQL().Lines(), QStringList{QStringLiteral("SELECT COD_EMPR")});
    EXPECT_EQ(dataSet.CommandText(), QStringLiteral("SELECT COD_EMPR") + CRLF);

    // A lone line feed separates lines as well, and CommandText gives it back as CRLF. Changing
    // the lines also rebuilds the parameters, which the FindParam check below relies on.
    dataSet.SQL().setText(QStringLiteral("SELECT 1\nFROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR"));
    EXPECT_EQ(dataSet.CommandText(),
              QStringLiteral("SELECT 1") + CRLF +
                  QStringLiteral("FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR") + CRLF);
    EXPECT_NE(dataSet.Params().FindParam(QStringLiteral("PSM_COD_EMPR")), nullptr);

    // A stored form: CommandText first, then other SQL lines as one update.
    SClientDataSet stored;
    // Text and lines disagree at this point on purpose: once loaded() has run, the lines assigned
    // last win over the text.
    stored.setCommandText(QStringLiteral("SELECT A FROM T"));
    stored.SQL().BeginUpdate();
    stored.SQL().Assign({QStringLiteral("SELECT B"), QStringLiteral("FROM T")});
    stored.SQL().EndUpdate();
    stored.loaded();
    EXPECT_EQ(stored.CommandText(),
              QStringLiteral("SELECT B") + CRLF + QStringLiteral("FROM T") + CRLF);

    // With the text alone, loaded() must fill the lines from it and not blank it because no lines
    // were assigned.
    SClientDataSet onlyText;
    onlyText.setCommandText(QStringLiteral("SELECT C\r\nFROM T"));
    onlyText.loaded();
    EXPECT_EQ(onlyText.SQL().Lines(),
              (QStringList{QStringLiteral("SELECT C"), QStringLiteral("FROM T")}));
}

// Company, Criteria and SortCriteria accept a value but read back as 0 or empty, while the two
// flags keep theirs. AutoApply is not touched, which pins down the default the tests above depend
// on.
TEST(SClientDataSetTextTest, StoredOnlyProperties) {
    SClientDataSet dataSet;
    dataSet.setCompany(5);
    dataSet.setCriteria(QStringLiteral("X = 1"));
    dataSet.setSortCriteria(QStringLiteral("X"));
    dataSet.setSAuditFields(true);
    dataSet.setDebugMode(true);
    dataSet.CriteriaCR = QStringLiteral("cr");
    EXPECT_EQ(dataSet.Company(), 0);
    EXPECT_TRUE(dataSet.Criteria().isEmpty());
    EXPECT_TRUE(dataSet.SortCriteria().isEmpty());
    EXPECT_TRUE(dataSet.SAuditFields());
    EXPECT_TRUE(dataSet.DebugMode());
    EXPECT_TRUE(dataSet.AutoApply());
}

TEST_F(SClientDataSetTest, OpenWithParamsReopensOnlyWhenItMust) {
    SClientDataSet dataSet;
    dataSet.setName(QStringLiteral("QryGnTerce"));
    dataSet.setRemoteServer(&session.connection());
    dataSet.setProviderName(QStringLiteral("DtsPTemporal"));
    // Values are matched to the parameters by position. With 1 and 2 the OR selects both
    // companies, so two records show that both values arrived.
    dataSet.setCommandText(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR "
                                          "= :PSM_COD_EMPR OR COD_EMPR = :PSM_OTRA"));
    int opens = 0;
    // Counting the opens tells a reopened dataset from one left open, which Active cannot do.
    dataSet.AfterOpen = [&opens](DataSet&) { ++opens; };

    try {
        // One value for two parameters leaves index 1 unassigned. The message counts from one and
        // therefore names parameter 2.
        OpenWithParams(dataSet, {Variant::fromSmallint(1)}, false);
        FAIL() << "opened with a parameter unassigned";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryGnTerce"));
    }
    EXPECT_FALSE(dataSet.Active());

    const QList<Variant> values{Variant::fromSmallint(1), Variant::fromSmallint(2)};
    OpenWithParams(dataSet, values, false);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(dataSet.RecordCount(), 2);
    // The same values without the force flag leave the open dataset alone; the next call passes
    // true and reopens it.
    OpenWithParams(dataSet, values, false);
    EXPECT_EQ(opens, 1);
    OpenWithParams(dataSet, values, true);
    EXPECT_EQ(opens, 2);
    // A null value means "as it was" for the parameter but forces the reopen.
    OpenWithParams(dataSet, {Variant::fromSmallint(1), Variant::null()}, false);
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(dataSet.Params()[1].AsInteger(), 2);
    // An empty list does not match two parameters. Plain integers do match the small integers
    // assigned earlier, so the comparison goes by value and not by variant type.
    EXPECT_FALSE(ParamsUnchanged(dataSet, {}));
    EXPECT_TRUE(ParamsUnchanged(dataSet, {1, 2}));
    EXPECT_EQ(dataSet.RecNo(), 1);
}

} // namespace
} // namespace cnm
