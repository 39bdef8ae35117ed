/*
 * Checks that an open dataset, the source attached to it and the links attached to that source
 * stay in step, by comparing what the links were told with what was expected. A change starts at
 * the dataset, passes through the source and ends in a link whose overrides append one line of
 * text to a log. The tests attach in that order, clear the log to drop the notices of the setup,
 * make a change and compare. The table tests do this on a fresh dataset per case, while the
 * fixture tests share one prepared chain and also cover disabled controls, source events and
 * destruction in either order.
 */
#include "platform/DataSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <span>

namespace cnm {
namespace {

// A data-aware control that writes down what it is told.
class RecordingLink : public DataLink {
public:
    QStringList log;
    // Typed into the control, written into the field when the dataset asks.
    QString pendingText;

protected:
    // Active() goes through arg as a number, so the tests expect "active 1" or "active 0" and not
    // true or false.
    void ActiveChanged() override { log << QStringLiteral("active %1").arg(Active()); }
    void DataSetChanged() override { log << QStringLiteral("dataset changed"); }
    void DataSetScrolled(int distance) override {
        log << QStringLiteral("scrolled %1").arg(distance);
    }
    void LayoutChanged() override { log << QStringLiteral("layout"); }
    // A null field means that the whole record is concerned rather than one field. It is logged as
    // "-", which is how "record -" arises when an edit begins.
    void RecordChanged(Field* field) override {
        log << QStringLiteral("record ") + (field ? field->FieldName() : QStringLiteral("-"));
    }
    void EditingChanged() override { log << QStringLiteral("editing %1").arg(Editing()); }
    // Called while a post is under way, before the record is stored, so text written here still
    // reaches it. An empty pendingText leaves the field alone, which lets the other tests log the
    // call without altering data.
    void UpdateData() override {
        log << QStringLiteral("update data");
        if (!pendingText.isEmpty()) {
            DataSet()->FieldByName(QStringLiteral("NOMBRE")).setAsString(pendingText);
        }
    }
    void CheckBrowseMode() override { log << QStringLiteral("check browse"); }
};

class DataSourceTest : public ::testing::Test {
protected:
    // Fills the dataset before anything listens, then attaches the source and the link. Attaching
    // to an open dataset logs "active 1", so the log is cleared last and the tests start from an
    // empty one, on "Ana" in browse state.
    void SetUp() override {
        dataSet.FieldDefs().Add(QStringLiteral("NOMBRE"), FieldType::String, 20);
        dataSet.CreateDataSet();
        for (const char* name : {"Ana", "Luis", "Marta"}) {
            dataSet.Append();
            dataSet.FieldByName(QStringLiteral("NOMBRE")).setAsString(QString::fromLatin1(name));
            dataSet.Post();
        }
        dataSet.First();
        source.setDataSet(&dataSet);
        link.setDataSource(&source);
        link.log.clear();
    }

    Field& name() { return dataSet.FieldByName(QStringLiteral("NOMBRE")); }

    // Destruction runs from the last member to the first: the link goes before the source and the
    // source before the dataset. The opposite orders are left to the DataSourceLifetime test.
    DataSet dataSet;
    DataSource source;
    RecordingLink link;
};

// Three records "0", "1", "2", on the first.
void fillThreeNames(DataSet& dataSet) {
    dataSet.FieldDefs().Add(QStringLiteral("NOMBRE"), FieldType::String, 20);
    dataSet.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        dataSet.Append();
        // The field is a string, so the number is stored as its text; the filter case below
        // compares against such text.
        dataSet.FieldByName(QStringLiteral("NOMBRE")).setAsInteger(i);
        dataSet.Post();
    }
    dataSet.First();
}

// One row of a notification table. What prepare triggers is dropped from the log, what act
// triggers is compared with expected, including the order of the entries.
struct NotificationCase {
    const char* name;
    std::function<void(DataSet&)> prepare;
    std::function<void(DataSet&)> act;
    QStringList expected;
};

// Runs each case on three names, a source and a `Link` that logs what it hears; `check` looks
// at the dataset afterwards.
template <typename Link>
void runNotificationCases(std::span<const NotificationCase> cases,
                          const std::function<void(DataSet&)>& check = {}) {
    for (const NotificationCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new dataset, source and link per case keep an edit, a filter or a closed state from
        // reaching the next case. The link is declared last, so it is destroyed first.
        DataSet dataSet;
        fillThreeNames(dataSet);
        DataSource source;
        source.setDataSet(&dataSet);
        Link link;
        link.setDataSource(&source);
        test.prepare(dataSet);
        // Must stand between prepare and act. Otherwise the notices of a preparing Edit() would be
        // counted as part of the change under test.
        link.log.clear();
        test.act(dataSet);
        EXPECT_EQ(link.log, test.expected);
        // The default is an empty std::function, which would throw std::bad_function_call if it
        // were called.
        if (check)
            check(dataSet);
    }
}

// The expected lists fix the order as well as the content. For instance, "update data" comes first
// in a post, so that controls can write their input before the dataset leaves edit state. The
// distance reported is the one really moved: MoveBy(5) from the first of three records gives
// "scrolled 2". Hiding a field is a layout matter, while a new display format only makes the data
// be shown again.
TEST(DataSourceNotifications, LinksHearOfEveryChangeOfTheDataSet) {
    auto nothing = [](DataSet&) {};
    auto edit = [](DataSet& d) { d.Edit(); };
    const NotificationCase cases[] = {
        {"next", nothing, [](DataSet& d) { d.Next(); }, {"check browse", "scrolled 1"}},
        {"move by", nothing, [](DataSet& d) { d.MoveBy(5); }, {"check browse", "scrolled 2"}},
        {"first", nothing, [](DataSet& d) { d.First(); }, {"check browse", "dataset changed"}},
        {"edit", nothing, edit, {"check browse", "editing 1", "record -"}},
        {"field change",
         edit,
         [](DataSet& d) {
             d.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("x"));
         },
         {"record NOMBRE"}},
        {"post",
         edit,
         [](DataSet& d) { d.Post(); },
         {"update data", "check browse", "editing 0", "dataset changed"}},
        {"cancel",
         edit,
         [](DataSet& d) { d.Cancel(); },
         {"check browse", "editing 0", "dataset changed"}},
        {"insert",
         nothing,
         [](DataSet& d) { d.Insert(); },
         {"check browse", "editing 1", "dataset changed"}},
        {"delete", nothing, [](DataSet& d) { d.Delete(); }, {"check browse", "dataset changed"}},
        {"layout",
         nothing,
         [](DataSet& d) { d.FieldByName(QStringLiteral("NOMBRE")).setVisible(false); },
         {"layout"}},
        {"display format",
         nothing,
         [](DataSet& d) {
             d.FieldByName(QStringLiteral("NOMBRE")).setDisplayFormat(QStringLiteral("x"));
         },
         {"dataset changed"}},
        {"close", nothing, [](DataSet& d) { d.Close(); }, {"active 0"}},
        {"close while editing", edit, [](DataSet& d) { d.Close(); }, {"active 0", "editing 0"}},
    };
    runNotificationCases<RecordingLink>(cases);
}

// Writes down what each dataset change did to the visible rows.
class RowChangeLink : public DataLink {
public:
    QStringList log;

protected:
    void DataSetChanged() override {
        // Indexed by the numeric value of the kind, so the order of the names must follow the
        // order of the enumerators.
        static const char* const kinds[] = {"any", "changed", "inserted", "removed", "scrolled"};
        // Has to be read inside the notice: once the dataset has finished telling its links, the
        // kind is back to Any, as the check passed by the test below verifies.
        const RowChange& change = DataSet()->rowChange();
        log << QStringLiteral("%1 %2")
                   .arg(QString::fromLatin1(kinds[static_cast<int>(change.kind)]))
                   .arg(change.row);
    }
};

// Rows count from zero, so the record reached by one Next() is row 1 and an append after three
// records is row 3. A change that cannot be tied to one row, such as emptying the dataset, is told
// as "any -1".
TEST(DataSourceNotifications, DataSetChangesSayWhatTheyDidToTheVisibleRows) {
    auto nothing = [](DataSet&) {};
    auto second = [](DataSet& d) { d.Next(); };
    auto edit = [](DataSet& d) {
        d.Next();
        d.Edit();
        d.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("x"));
    };
    const NotificationCase cases[] = {
        {"post", edit, [](DataSet& d) { d.Post(); }, {"changed 1"}},
        {"cancel an edit", edit, [](DataSet& d) { d.Cancel(); }, {"changed 1"}},
        {"insert", second, [](DataSet& d) { d.Insert(); }, {"inserted 1"}},
        {"append", nothing, [](DataSet& d) { d.Append(); }, {"inserted 3"}},
        {"cancel an insert",
         [](DataSet& d) { d.Append(); },
         [](DataSet& d) { d.Cancel(); },
         {"removed 3"}},
        {"delete", second, [](DataSet& d) { d.Delete(); }, {"removed 1"}},
        {"last", nothing, [](DataSet& d) { d.Last(); }, {"scrolled 2"}},
        {"post out of the filter",
         [](DataSet& d) {
             // The names "0", "1" and "2" pass this filter, so the first record stays visible
             // until it is posted as "x". The post then takes it out of view, and the expected
             // notice is "removed 0" instead of "changed 0".
             d.setFilter(QStringLiteral("NOMBRE <> 'x'"));
             d.setFiltered(true);
             d.Edit();
             d.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("x"));
         },
         [](DataSet& d) { d.Post(); },
         {"removed 0"}},
        {"empty", nothing, [](DataSet& d) { d.EmptyDataSet(); }, {"any -1"}},
        {"controls enabled again",
         [](DataSet& d) {
             // A delete and an append happen unheard. One notice on enabling has to cover both,
             // hence no particular row.
             d.DisableControls();
             d.Delete();
             d.Append();
         },
         [](DataSet& d) { d.EnableControls(); },
         {"any -1"}},
    };
    runNotificationCases<RowChangeLink>(cases, [](DataSet& dataSet) {
        EXPECT_EQ(dataSet.rowChange().kind, RowChange::Kind::Any) << "only while told";
    });
}

// A link attached late to an open dataset is told at once and does not have to wait for the next
// opening. Detaching with nullptr makes it inactive although the dataset stays open.
TEST_F(DataSourceTest, AttachingAndOpeningMakeTheLinkActive) {
    RecordingLink late;
    late.setDataSource(&source);
    EXPECT_EQ(late.log, QStringList({"active 1"}));
    EXPECT_TRUE(late.Active());
    EXPECT_EQ(late.DataSet(), &dataSet);

    dataSet.Close();
    // Drops the "active 0" of the close, leaving just the notice of the reopening.
    late.log.clear();
    dataSet.CreateDataSet();
    EXPECT_EQ(late.log, QStringList({"active 1"}));
    late.setDataSource(nullptr);
    EXPECT_FALSE(late.Active());
}

TEST_F(DataSourceTest, UpdateDataWritesPendingInputBeforeThePost) {
    RecordingLink other;
    other.setDataSource(&source);
    dataSet.Edit();
    // Cleared after Edit() so that the logs hold what Post() causes. During it, the first link
    // writes "Anita" from UpdateData, and the second link is the one that must hear of that field
    // change.
    link.log.clear();
    other.log.clear();
    link.pendingText = QStringLiteral("Anita");
    dataSet.Post();
    EXPECT_EQ(name().AsString(), QStringLiteral("Anita"));
    EXPECT_FALSE(link.log.contains(QStringLiteral("record NOMBRE")))
        << "a link is not told of the change it makes itself";
    EXPECT_TRUE(other.log.contains(QStringLiteral("record NOMBRE")));
}

// Disabling nests: two DisableControls() calls need two EnableControls() calls. The move, the edit
// and the field change made meanwhile are not replayed one by one; the last enable tells the state
// change and then a single "dataset changed".
TEST_F(DataSourceTest, DisabledControlsHearNothingUntilTheLastEnable) {
    dataSet.DisableControls();
    dataSet.DisableControls();
    EXPECT_TRUE(dataSet.ControlsDisabled());
    dataSet.Next();
    dataSet.Edit();
    name().setAsString(QStringLiteral("x"));
    EXPECT_EQ(source.State(), DataSetState::Browse) << "the source lags while disabled";
    dataSet.EnableControls();
    EXPECT_TRUE(link.log.isEmpty());
    dataSet.EnableControls();
    EXPECT_FALSE(dataSet.ControlsDisabled());
    EXPECT_EQ(link.log, QStringList({"editing 1", "dataset changed"}));
    EXPECT_EQ(source.State(), DataSetState::Edit);

    link.log.clear();
    dataSet.EnableControls();
    EXPECT_TRUE(link.log.isEmpty()) << "an extra enable is harmless";

    dataSet.Close();
    // Closing logs its own notice, which would otherwise stand before the expected "active 1".
    link.log.clear();
    dataSet.DisableControls();
    dataSet.CreateDataSet();
    dataSet.EnableControls();
    EXPECT_EQ(link.log, QStringList({"active 1"})) << "opened while disabled: no change notice";
}

// The log follows one full edit: entering it gives "state 2" and "data -", the write gives "data
// NOMBRE", and the post gives "update", "state 1" and "data -". The numbers are the enumerator
// values, 2 for Edit and 1 for Browse.
TEST_F(DataSourceTest, DataSourceEventsAndAutoEdit) {
    QStringList log;
    source.OnStateChange = [&](DataSource& s) {
        log << QStringLiteral("state %1").arg(static_cast<int>(s.State()));
    };
    source.OnDataChange = [&](DataSource&, Field* field) {
        log << QStringLiteral("data ") + (field ? field->FieldName() : QStringLiteral("-"));
    };
    source.OnUpdateData = [&](DataSource&) { log << QStringLiteral("update"); };

    source.Edit();
    EXPECT_EQ(dataSet.State(), DataSetState::Edit);
    name().setAsString(QStringLiteral("y"));
    dataSet.Post();
    EXPECT_EQ(log,
              QStringList({"state 2", "data -", "data NOMBRE", "update", "state 1", "data -"}));

    // Without auto edit, a request coming through the source or a link leaves the dataset in
    // browse state, and the link reports this by returning false.
    source.setAutoEdit(false);
    source.Edit();
    EXPECT_EQ(dataSet.State(), DataSetState::Browse);
    EXPECT_FALSE(link.Edit());
    source.setAutoEdit(true);
    EXPECT_TRUE(link.Edit());

    // The successful link.Edit() above left the dataset in edit state, so it is cancelled before
    // the close and the reopening.
    dataSet.Cancel();
    dataSet.Close();
    log.clear();
    dataSet.CreateDataSet();
    EXPECT_EQ(log, QStringList({"state 1", "data -"})) << "data change on leaving Inactive";
}

// ActiveRecord() is a zero-based row, so the last of three records is 2.
TEST_F(DataSourceTest, ActiveRecordFollowsTheCursor) {
    EXPECT_EQ(link.ActiveRecord(), 0);
    EXPECT_EQ(link.RecordCount(), 3);
    dataSet.Last();
    EXPECT_EQ(link.ActiveRecord(), 2);
    EXPECT_TRUE(link.Active());
    EXPECT_FALSE(link.Editing());
}

TEST(DataSourceLifetime, EachSideDetachesWhenDestroyed) {
    auto dataSet = std::make_unique<DataSet>();
    dataSet->FieldDefs().Add(QStringLiteral("A"), FieldType::Integer);
    dataSet->CreateDataSet();
    auto source = std::make_unique<DataSource>();
    source->setDataSet(dataSet.get());
    RecordingLink link;
    link.setDataSource(source.get());
    auto transient = std::make_unique<RecordingLink>();
    transient->setDataSource(source.get());
    // The link dies while still attached. It has to leave the source's list here, as the notices
    // sent below would otherwise reach a destroyed object.
    transient.reset();

    link.log.clear();
    // The dataset goes first: the source must forget it and the surviving link must hear "active
    // 0" exactly once.
    dataSet.reset();
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_EQ(link.log, QStringList({"active 0"}));

    auto other = std::make_unique<DataSet>();
    other->FieldDefs().Add(QStringLiteral("A"), FieldType::Integer);
    other->CreateDataSet();
    // A source that has lost its dataset can take another, and the link becomes active again
    // without being reattached.
    source->setDataSet(other.get());
    EXPECT_TRUE(link.Active());
    // Now the middle of the chain goes. The link loses its source, and the dataset must drop it
    // too, or the Next() below would notify a destroyed source.
    source.reset();
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_FALSE(link.Active());
    other->Next(); // nobody to tell
}

} // namespace
} // namespace cnm
