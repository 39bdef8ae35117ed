// The master form's hooks on the PTU records of the real server: rights, the delete question,
// the server's time on posts, and the data module's own handlers before and after.
#include "forms/master/RecordHooks.h"

#include "platform/Exceptions.h"
#include "tests/forms/master/PtuRecordsFixture.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

// The full set, from which the cases below take away one right at a time.
constexpr UserRights allRights =
    UserRight::Edit | UserRight::Insert | UserRight::Delete | UserRight::Query;
const QString deleteQuestion = u"Eliminar Registro ?"_s;

class RecordHooksTest : public test::PtuRecordsFixture {
protected:
    // The hooks come back not yet installed, so each test calls install() when its own handlers
    // are in place. Their clock is serverNow(), which lets timesServerAsked tell how often a stamp
    // was requested. The lambda keeps a pointer to the fixture, so the hooks must not outlive the
    // test.
    std::unique_ptr<RecordHooks> hooksWith(UserRights granted,
                                           std::function<void(DataSet&)> afterOpen = {}) {
        return std::make_unique<RecordHooks>(
            records(), [this] { return serverNow(); },
            RecordHookOptions{granted, std::move(afterOpen), {}});
    }

    // What an action did: "aborted" (silently), "asked" (the delete question), or the state it
    // left the dataset in. Leaves the dataset browsing.
    QString outcome(const std::function<void()>& action) {
        // Questions from earlier actions are dropped, so that the comparison below sees only what
        // this action asked.
        dialogs.forget();
        QString result;
        try {
            action();
            result = records().State() == DataSetState::Insert ? u"insert"_s
                     : records().State() == DataSetState::Edit ? u"edit"_s
                                                               : u"browse"_s;
        } catch (const EAbort&) {
            // An abort counts as "asked" only if the delete question was put exactly once and
            // nothing else was asked. A delete answered with yes does not abort and would give
            // "browse".
            result = dialogs.questions() == QStringList{deleteQuestion} ? u"asked"_s : u"aborted"_s;
        }
        // An allowed Insert or Edit leaves the dataset in that state; cancelling it lets the next
        // action start clean.
        if (records().State() != DataSetState::Browse)
            records().Cancel();
        EXPECT_TRUE(dialogs.messages().isEmpty());
        return result;
    }
};

TEST_F(RecordHooksTest, RefusedRightsAbortSilentlyAndChangeNothing) {
    const QList<QList<Variant>> before = serverRecords();
    // Answering no makes an allowed delete stop after its question, so the same record survives
    // all the cases and can serve each of them.
    dialogs.answerConfirmations(false);
    struct Case {
        const char* name;
        UserRights granted;
        const char* insert;
        const char* edit;
        const char* remove;
    };
    // The last three columns are the expected results of outcome(). For "no edit", Insert opens a
    // new row and gives "insert", Edit aborts without a question and gives "aborted", and Delete
    // gets as far as the question and gives "asked".
    const Case cases[] = {
        {"everything", allRights, "insert", "edit", "asked"},
        {"no insert", allRights & ~UserRights(UserRight::Insert), "aborted", "edit", "asked"},
        {"no edit", allRights & ~UserRights(UserRight::Edit), "insert", "aborted", "asked"},
        {"no delete", allRights & ~UserRights(UserRight::Delete), "insert", "edit", "aborted"},
        {"query only", UserRight::Query, "aborted", "aborted", "aborted"},
        {"nothing", {}, "aborted", "aborted", "aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hooks live for one pass. Their destruction gives the dataset its former handlers
        // back before the next pass installs its own.
        const auto hooks = hooksWith(c.granted);
        hooks->install();
        EXPECT_EQ(outcome([this] { records().Insert(); }), QString::fromLatin1(c.insert));
        EXPECT_EQ(outcome([this] { records().Edit(); }), QString::fromLatin1(c.edit));
        EXPECT_EQ(outcome([this] { records().Delete(); }), QString::fromLatin1(c.remove));
    }
    EXPECT_EQ(records().ChangeCount(), 0);
    EXPECT_EQ(serverRecords(), before);
}

TEST_F(RecordHooksTest, TheDeleteQuestionGuardsTheDataModulesRules) {
    const auto hooks = hooksWith(allRights);
    hooks->install();
    const int count = records().RecordCount();
    const QHash<QString, Variant> record = currentValues();
    // Looks the record up by key values saved beforehand, because after the delete the dataset's
    // cursor is on another row.
    const auto onServer = [&] {
        return serverRecord(record[u"COD_EMPL"_s], record[u"NRO_CONT"_s].toString(), 2024, u"N"_s,
                            1);
    };

    // No: nothing asked of the server, the rules not run.
    dialogs.answerConfirmations(false);
    int reads = bound.connection.reads();
    EXPECT_THROW(records().Delete(), EAbort);
    EXPECT_EQ(dialogs.questions(), QStringList{deleteQuestion});
    EXPECT_EQ(bound.connection.reads(), reads);
    EXPECT_EQ(records().RecordCount(), count);
    EXPECT_FALSE(onServer().isEmpty());

    // Yes: the rules run and the server deletes it.
    dialogs.answerConfirmations(true);
    records().Delete();
    EXPECT_GT(bound.connection.reads(), reads);
    EXPECT_EQ(records().RecordCount(), count - 1);
    EXPECT_TRUE(onServer().isEmpty());

    // The rules' refusal of a closed liquidation reaches the caller as they raised it.
    ASSERT_TRUE(records().Locate(u"ANO_PROC"_s, 2023));
    // The yes answer still stands, so the question is passed and the rules decide. EAbort has its
    // own handler ahead of the general one, to tell a silent abort from the rules' error.
    try {
        records().Delete();
        FAIL() << "deleted a record of a closed liquidation";
    } catch (const EAbort&) {
        FAIL() << "the rules' error became a silent abort";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
                  u"No se puede eliminar el registro porque el proceso está cerrado."_s);
    }
    EXPECT_EQ(records().RecordCount(), count - 1);
}

TEST_F(RecordHooksTest, PostsAreStampedWithTheServersTime) {
    const auto hooks = hooksWith(allRights);
    hooks->install();
    // Registered twice on purpose: the single post below must still ask the server for the time
    // once.
    hooks->addBeforePost(records());
    hooks->addBeforePost(records()); // once is enough
    const QHash<QString, Variant> record = currentValues();

    records().Edit();
    records().FieldByName(u"SAL_ANUA"_s).setAsFloat(12345.5);
    records().Post();
    EXPECT_EQ(timesServerAsked, 1);
    EXPECT_EQ(records().FieldByName(u"ACT_HORA"_s).Value(), lastServerTime);
    const QHash<QString, Variant> stored =
        serverRecord(record[u"COD_EMPL"_s], record[u"NRO_CONT"_s].toString(), 2024, u"N"_s, 1);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored[u"SAL_ANUA"_s].toDouble(), 12345.5);
    EXPECT_LE(test::millisecondsBetween(stored[u"ACT_HORA"_s], lastServerTime), 1.0);

    // The data module's rules still run after the stamp, and refuse as they do.
    records().Edit();
    // Type R with the sequence 1 that the record already has breaks a rule of the data module. The
    // stamp comes first, so this refused post asks for the time as well.
    records().FieldByName(u"TIP_LIQU"_s).setAsString(u"R"_s);
    try {
        records().Post();
        FAIL() << "posted a re-liquidation of sequence 1";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), u"No se puede crear un registro de ese tipo con secuencial 1. "
                                   "Este secuencial es exclusivo del tipo normal."_s);
    }
    // A refused post leaves the edit open, and it has to be cancelled explicitly.
    EXPECT_EQ(records().State(), DataSetState::Edit);
    records().Cancel();

    // Another dataset of the list: without ACT_HORA only its own handler runs.
    ClientDataSet other;
    other.FieldDefs().Add(u"NOM_CAMP"_s, FieldType::String, 10);
    other.CreateDataSet();
    int ownPosts = 0;
    // The handler is set before addBeforePost, so that the hooks find it and can chain to it.
    other.BeforePost = [&ownPosts](DataSet&) { ++ownPosts; };
    hooks->addBeforePost(other);
    other.Append();
    other.FieldByName(u"NOM_CAMP"_s).setAsString(u"x"_s);
    other.Post();
    EXPECT_EQ(ownPosts, 1);
    // The first post asked once, the refused one a second time, and the post of the dataset
    // without ACT_HORA not at all, which makes 2.
    EXPECT_EQ(timesServerAsked, 2);
    // Locals are destroyed in reverse order, so the other dataset goes before the hooks do.
    // Uninstalling here lets the hooks release it while it still exists.
    hooks->uninstall();
}

TEST_F(RecordHooksTest, ChainedHandlersRunAfterTheChecks) {
    QStringList calls;
    bool refuseEdit = false;
    // These stand in for the data module's handlers and must be assigned before install(), which
    // chains to what it finds. All of them write to one list, so the list also shows their order.
    records().AfterOpen = [&calls](DataSet&) { calls.append(u"AfterOpen"_s); };
    records().BeforeInsert = [&calls](DataSet&) { calls.append(u"BeforeInsert"_s); };
    records().BeforeEdit = [&](DataSet&) {
        calls.append(u"BeforeEdit"_s);
        if (refuseEdit)
            throw ZuveraException(u"Registro bloqueado"_s);
    };
    const auto hooks = hooksWith(allRights, [&calls](DataSet& d) {
        calls.append(u"form: %1 records"_s.arg(d.RecordCount()));
    });
    hooks->install();
    hooks->install(); // once is enough

    records().Close();
    records().Open();
    records().Insert();
    records().Cancel();
    records().Edit();
    records().Cancel();
    // Reopening gives the form's callback and then AfterOpen, the insert and the edit add one
    // entry each, and the cancels add none. A second set of hooks from the repeated install()
    // would show up as doubled entries.
    EXPECT_EQ(calls, QStringList({u"form: %1 records"_s.arg(records().RecordCount()),
                                  u"AfterOpen"_s, u"BeforeInsert"_s, u"BeforeEdit"_s}));

    // The chained handler now throws. Its exception must reach the caller unchanged and leave the
    // dataset browsing.
    refuseEdit = true;
    try {
        records().Edit();
        FAIL() << "edited";
    } catch (const ZuveraException& error) {
        EXPECT_EQ(error.message(), u"Registro bloqueado"_s);
    }
    EXPECT_EQ(records().State(), DataSetState::Browse);

    // Refused by the rights, the chained handlers are not called.
    const auto refusing = hooksWith(UserRight::Query);
    // The first hooks are removed before the others go in, so that the refusing ones chain
    // directly to the handlers set above.
    hooks->uninstall();
    refusing->install();
    calls.clear();
    EXPECT_THROW(records().Insert(), EAbort);
    EXPECT_THROW(records().Edit(), EAbort);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(RecordHooksTest, GoingAwayGivesTheDataModuleItsHandlersBack) {
    int ownEdits = 0;
    records().BeforeEdit = [&ownEdits](DataSet&) { ++ownEdits; };
    // The first pass calls uninstall(), the second leaves the work to the destructor at the end of
    // the inner block. Everything after that block must behave the same in both.
    for (const bool explicitly : {true, false}) {
        SCOPED_TRACE(explicitly ? "uninstalled" : "destroyed");
        {
            const auto hooks = hooksWith({});
            hooks->install();
            hooks->addBeforePost(records());
            // Without any rights the insert has to abort, which proves that the hooks were active
            // before they go away.
            EXPECT_THROW(records().Insert(), EAbort);
            if (explicitly)
                hooks->uninstall();
        }
        // The data module's defaults, its duplicate rule, no stamp and no question.
        ASSERT_TRUE(records().Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"N"_s})));
        const QHash<QString, Variant> existing = currentValues();
        // This insert would abort if the rights check were still in place.
        records().Insert();
        EXPECT_EQ(records().FieldByName(u"COD_EMPR"_s).AsInteger(), 1);
        EXPECT_EQ(records().FieldByName(u"ACT_USUA"_s).AsString(), u"ADMIN"_s);
        EXPECT_EQ(records().FieldByName(u"ACT_ESTA"_s).AsString(), u"A"_s);
        EXPECT_EQ(records().FieldByName(u"TIP_LIQU"_s).AsString(), u"N"_s);
        EXPECT_EQ(records().FieldByName(u"SEC_LIQU"_s).AsInteger(), 1);
        // Employee, contract and year are taken from the existing record, while type N and
        // sequence 1 are already there as defaults. Together they repeat its key and trigger the
        // duplicate rule.
        records().FieldByName(u"COD_EMPL"_s).setValue(existing[u"COD_EMPL"_s]);
        records().FieldByName(u"NRO_CONT"_s).setValue(existing[u"NRO_CONT"_s]);
        records().FieldByName(u"ANO_PROC"_s).setAsInteger(2024);
        try {
            records().Post();
            FAIL() << "posted a duplicate";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().startsWith(u"Ya existe registro"_s))
                << qPrintable(error.message());
        }
        records().Cancel();
        records().Edit();
        records().Cancel();
        const int count = records().RecordCount();
        // Each pass deletes a record, which is why the loop locates a 2024 row of type N afresh
        // every time.
        records().Delete();
        EXPECT_EQ(records().RecordCount(), count - 1);
    }
    // One edit per pass reached the handler set at the top, so it was restored both times.
    EXPECT_EQ(ownEdits, 2);
    EXPECT_EQ(timesServerAsked, 0);
    EXPECT_TRUE(dialogs.questions().isEmpty());
}

} // namespace
} // namespace cnm
