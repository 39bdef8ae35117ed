/*
 * Drives DataSet through a subclass that loads a small fixed packet of employees, and checks what
 * callers can observe: field values, cursor position, state, events, error texts and the log of
 * pending changes. Tests on the fixture start with that packet already open on its first row, Ana;
 * the others build their own dataset because they need fields, rows or handlers in place before
 * the open. Two kinds of row number occur: RecNo counts visible records from 1, while the subclass
 * hooks and the change functions take zero-based storage positions that stay put when a row is
 * deleted or filtered out. Checks within a test build on each other, so the cursor position and
 * the pending changes left by one step are the input of the next.
 */
#include "platform/DataSet.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace cnm {
namespace {

// A dataset over a fixed packet, as a provider-backed subclass would load it; it records the
// hooks it is called with.
class PacketDataSet : public DataSet {
public:
    // Both packet members are read when InternalOpen runs, so a test has to fill them before Open.
    // They outlive Close, which is what lets the same dataset be opened again with the same rows.
    cnm::FieldDefs packetDefs;
    QList<QList<Variant>> packetRows;
    // Grows over the whole life of the dataset, across posts, deletes and cancels, so a test
    // compares the full history in order.
    QStringList hooks;
    // When set, InternalPost still logs its call and then throws, which stands in for a server
    // that rejects the change.
    bool failPostHook = false;

    using DataSet::acceptChange;
    using DataSet::allRows;
    using DataSet::changedRows;
    using DataSet::refreshRow;
    using DataSet::revertChange;
    using DataSet::rowOriginalValues;
    using DataSet::rowStatus;
    using DataSet::rowValues;

protected:
    void InternalOpen() override { loadRows(packetDefs, packetRows); }
    // The row is a storage position counted from 0: editing Ana logs "post 0 edit", and the first
    // record appended to the three loaded ones logs "post 3 insert". The entry is written before
    // the throw, so a refused post shows up in the log too.
    void InternalPost(int row, bool isInsert) override {
        hooks << QStringLiteral("post %1 %2").arg(row).arg(isInsert ? "insert" : "edit");
        if (failPostHook) {
            throw EDatabaseError(QStringLiteral("server refused"));
        }
    }
    void InternalDelete(int row) override { hooks << QStringLiteral("delete %1").arg(row); }
    void InternalCancel() override { hooks << QStringLiteral("cancel"); }
};

// Used both in the packet and as a key in the Locate cases, so the two dates are equal by
// construction.
const DateTime payDay = DateTime::fromDate(QDate(2024, 3, 5));

// Must run before Open. The name set here becomes the "QryEmpl: " prefix that the expected error
// texts carry; datasets without a name raise the same kind of errors with no prefix. Luis has no
// payment date and Marta no salary, which gives the tests a null in two different columns.
void fillEmployees(PacketDataSet& dataSet) {
    dataSet.setName(QStringLiteral("QryEmpl"));
    // Add returns the new definition by reference, so the key flag can be set in the same
    // statement. COD_EMPL is the one required column, which is why tests that post a new record
    // give it a value first.
    dataSet.packetDefs.Add(QStringLiteral("COD_EMPL"), FieldType::Integer, 0, true).InKey = true;
    dataSet.packetDefs.Add(QStringLiteral("NOMBRE"), FieldType::String, 20);
    dataSet.packetDefs.Add(QStringLiteral("SALARIO"), FieldType::Float);
    dataSet.packetDefs.Add(QStringLiteral("FEC_PAGO"), FieldType::Date);
    dataSet.packetRows = {
        {Variant(1), Variant("Ana"), Variant(100.5), Variant(payDay)},
        {Variant(2), Variant("Luis"), Variant(200.0), Variant::null()},
        {Variant(3), Variant("Marta"), Variant::null(), Variant(payDay)},
    };
}

// Reads each row through rowValue rather than by moving the cursor, so a test can call it and
// still check RecNo or the current record afterwards. The loop runs over visibleRowCount, so a row
// still being inserted would be listed as well.
QStringList names(DataSet& dataSet) {
    QStringList list;
    Field& name = dataSet.FieldByName(QStringLiteral("NOMBRE"));
    for (int row = 0; row < dataSet.visibleRowCount(); ++row) {
        list << name.textOf(dataSet.rowValue(row, name.Index()));
    }
    return list;
}

// Passes only if the action throws EDatabaseError with exactly this text. An action that returns
// normally is reported as a failure without ending the test, and an exception of another type is
// not caught here and fails the whole test.
void expectDatabaseError(const std::function<void()>& action, const QString& message) {
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << message.toStdString();
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.message(), message);
    }
}

// Every event of the dataset appends its name to a list.
void recordEvents(DataSet& dataSet, QStringList& log) {
    // Pointers to members let one loop attach a handler to each event, with the name to log beside
    // it.
    const std::pair<DataSet::Event DataSet::*, const char*> events[] = {
        {&DataSet::BeforeOpen, "BeforeOpen"},     {&DataSet::AfterOpen, "AfterOpen"},
        {&DataSet::BeforeClose, "BeforeClose"},   {&DataSet::AfterClose, "AfterClose"},
        {&DataSet::BeforeInsert, "BeforeInsert"}, {&DataSet::AfterInsert, "AfterInsert"},
        {&DataSet::OnNewRecord, "OnNewRecord"},   {&DataSet::BeforeEdit, "BeforeEdit"},
        {&DataSet::AfterEdit, "AfterEdit"},       {&DataSet::BeforePost, "BeforePost"},
        {&DataSet::AfterPost, "AfterPost"},       {&DataSet::BeforeCancel, "BeforeCancel"},
        {&DataSet::AfterCancel, "AfterCancel"},   {&DataSet::BeforeDelete, "BeforeDelete"},
        {&DataSet::AfterDelete, "AfterDelete"},   {&DataSet::BeforeScroll, "BeforeScroll"},
        {&DataSet::AfterScroll, "AfterScroll"},
    };
    for (const auto& [event, name] : events) {
        // Replaces a handler already set on the event. The list is held by reference, so the
        // caller can clear it between two steps and see just the events that follow.
        dataSet.*event = [&log, name](DataSet&) { log << QString::fromLatin1(name); };
    }
}

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillEmployees(dataSet);
        dataSet.Open();
    }

    // Looks the field up on each call instead of keeping a reference, because fields made by Open
    // from the definitions are gone after Close.
    Field& field(const char* name) { return dataSet.FieldByName(QString::fromLatin1(name)); }

    PacketDataSet dataSet;
};

TEST_F(DataSetTest, OpensWithFieldsFromTheDefinitions) {
    EXPECT_EQ(dataSet.State(), DataSetState::Browse);
    ASSERT_EQ(dataSet.FieldCount(), 4);
    EXPECT_EQ(dataSet.Fields()[1].FieldName(), QStringLiteral("NOMBRE"));
    // Asked for in lower case although the definition says NOMBRE: field names are matched without
    // regard to case.
    EXPECT_EQ(field("nombre").Size(), 20);
    EXPECT_TRUE(field("COD_EMPL").Required());
    EXPECT_TRUE(field("COD_EMPL").ProviderFlags().testFlag(ProviderFlag::InKey));
    EXPECT_EQ(dataSet.RecordCount(), 3);
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Ana"));
    // The two lookups differ on an unknown name: FindField returns null, FieldByName throws.
    EXPECT_EQ(dataSet.FindField(QStringLiteral("NOPE")), nullptr);
    expectDatabaseError([&] { dataSet.FieldByName(QStringLiteral("NOPE")); },
                        QStringLiteral("QryEmpl: Field 'NOPE' not found"));

    // The second open has to build the four fields again from the definitions, not add to
    // leftovers from the first.
    dataSet.Close();
    EXPECT_EQ(dataSet.FieldCount(), 0) << "fields made for the open go with it";
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldCount(), 4);
}

TEST_F(DataSetTest, NavigatesWithBofEofAndRecNo) {
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_FALSE(dataSet.Eof());
    EXPECT_EQ(dataSet.RecNo(), 1);
    dataSet.Next();
    EXPECT_FALSE(dataSet.Bof());
    EXPECT_EQ(dataSet.RecNo(), 2);
    dataSet.Last();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Marta"));
    // Already on the last record, so Next has nowhere to go: the position stays 3 and Eof stays
    // true.
    dataSet.Next();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(dataSet.RecNo(), 3);
    // The result is the distance really moved. From record 3 only two steps back are possible, so
    // a request for -5 gives -2, stops on record 1 and sets Bof.
    EXPECT_EQ(dataSet.MoveBy(-5), -2);
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_EQ(dataSet.RecNo(), 1);
    dataSet.setRecNo(3);
    EXPECT_EQ(dataSet.RecNo(), 3);
    // A number beyond the last record is ignored without an error, and the cursor stays on record
    // 3.
    dataSet.setRecNo(9);
    EXPECT_EQ(dataSet.RecNo(), 3);

    int visited = 0;
    // Arriving on the last record with Next does not set Eof yet; the Next after it does. That is
    // why this loop visits Marta too and counts 3. Last, by contrast, sets Eof at once, and First
    // clears it again.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        ++visited;
    }
    EXPECT_EQ(visited, 3);
}

TEST_F(DataSetTest, RefusesWhatItsStateDoesNotAllow) {
    expectDatabaseError([&] { dataSet.Post(); },
                        QStringLiteral("QryEmpl: Dataset not in edit or insert mode"));
    expectDatabaseError([&] { field("NOMBRE").setAsString(QStringLiteral("x")); },
                        QStringLiteral("QryEmpl: Dataset not in edit or insert mode"));
    expectDatabaseError(
        [&] { dataSet.addField(QStringLiteral("X"), FieldType::String); },
        QStringLiteral("QryEmpl: Cannot perform this operation on an open dataset"));
    expectDatabaseError(
        [&] { dataSet.CreateDataSet(); },
        QStringLiteral("QryEmpl: Cannot perform this operation on an open dataset"));

    dataSet.setReadOnly(true);
    // The member functions share one signature, so a single loop can try them all. The record
    // count checked after it proves that the refused Insert and Append left no row behind and the
    // refused Delete removed none.
    for (auto action : {&DataSet::Edit, &DataSet::Insert, &DataSet::Append, &DataSet::Delete}) {
        expectDatabaseError([&] { (dataSet.*action)(); },
                            QStringLiteral("QryEmpl: Cannot modify a read-only dataset"));
    }
    EXPECT_EQ(dataSet.RecordCount(), 3);
    // Lifted before closing, so that the errors below can come only from the dataset being closed.
    dataSet.setReadOnly(false);

    dataSet.Close();
    for (auto action : {&DataSet::First, &DataSet::Next, &DataSet::Edit, &DataSet::Delete}) {
        expectDatabaseError([&] { (dataSet.*action)(); },
                            QStringLiteral("QryEmpl: Cannot perform this operation on a closed "
                                           "dataset"));
    }
}

TEST(DataSetWithoutRows, RefusesToOpenWithoutAProviderAndToDeleteNothing) {
    // A bare DataSet has nothing that loads rows, so Open fails and leaves it inactive. It has no
    // name either, hence the message without a prefix.
    DataSet plain;
    expectDatabaseError([&] { plain.Open(); },
                        QStringLiteral("Missing data provider or data packet"));
    EXPECT_FALSE(plain.Active());

    PacketDataSet empty;
    empty.packetDefs.Add(QStringLiteral("A"), FieldType::Integer);
    // Opening with fields but no rows is valid. Bof and Eof are then both true, RecNo is 0 and a
    // field reads as null instead of raising an error.
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.FieldByName(QStringLiteral("A")).IsNull());
    expectDatabaseError([&] { empty.Delete(); },
                        QStringLiteral("Cannot perform this operation on an empty dataset"));
    empty.Edit();
    EXPECT_EQ(empty.State(), DataSetState::Insert) << "Edit of an empty dataset inserts";
}

TEST(DataSetLoading, RefusesRowsOfAnotherWidthAndStaysClosed) {
    PacketDataSet dataSet;
    fillEmployees(dataSet);
    // Takes the payment date from Luis's row, leaving 3 values for 4 fields. The index here is 1,
    // but the message counts rows from 1 and says row 2. The failed open must also take back the
    // fields it had made, which the field count of 0 checks.
    dataSet.packetRows[1].removeLast();
    expectDatabaseError([&] { dataSet.Open(); },
                        QStringLiteral("QryEmpl: Row 2 has 3 values for 4 fields"));
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(dataSet.FieldCount(), 0);
}

TEST(DataSetLoading, BindsDeclaredFieldsByNameAndRefusesAMissingColumn) {
    PacketDataSet dataSet;
    fillEmployees(dataSet);
    // Declared before the open and in another letter case than the packet's column. Open must bind
    // this existing object to NOMBRE instead of making a new one.
    Field& name = dataSet.addField(QStringLiteral("nombre"), FieldType::String, 20);
    name.setDisplayLabel(QStringLiteral("Nombre"));
    Field& code = dataSet.addField(QStringLiteral("COD_EMPL"), FieldType::Integer);
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldCount(), 2) << "only the declared fields are shown";
    EXPECT_EQ(name.AsString(), QStringLiteral("Ana"));
    EXPECT_EQ(code.AsInteger(), 1);
    // The flag was not set on the declared field, so it can only have come from the packet's
    // definition when the two were bound.
    EXPECT_TRUE(code.ProviderFlags().testFlag(ProviderFlag::InKey));
    dataSet.Close();
    // Compares addresses: after Close the lookup must return the very object that addField
    // created, so references held by callers remain good.
    EXPECT_EQ(&dataSet.FieldByName(QStringLiteral("NOMBRE")), &name) << "declared fields stay";

    // A declared field without a column of that name in the packet makes the whole open fail, even
    // though the other two would still bind.
    dataSet.addField(QStringLiteral("MISSING"), FieldType::Integer);
    expectDatabaseError([&] { dataSet.Open(); },
                        QStringLiteral("QryEmpl: Field 'MISSING' not found"));
    EXPECT_FALSE(dataSet.Active());
}

// One row of the event table. Events fired by prepare are thrown away, so expected lists just
// those that act causes.
struct EventCase {
    const char* name;
    std::function<void(DataSet&)> prepare;
    std::function<void(DataSet&)> act;
    QStringList expected;
};

void setName(DataSet& dataSet, const char* name) {
    dataSet.FieldByName(QStringLiteral("NOMBRE")).setAsString(QString::fromLatin1(name));
}

TEST(DataSetEvents, FireInDelphiOrder) {
    auto nothing = [](DataSet&) {};
    const QStringList insertSequence = {"BeforeInsert", "OnNewRecord", "AfterInsert"};
    // The order matters to handlers. An insert announces itself and the scroll first, runs
    // OnNewRecord while the new row is being set up, and reports AfterScroll last. Next on the
    // last record fires BeforeScroll alone, as no move follows. A failed Locate fires nothing, and
    // Close drops an open edit without any cancel events.
    const EventCase cases[] = {
        {"open",
         [](DataSet& d) { d.Close(); },
         [](DataSet& d) { d.Open(); },
         {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"close", nothing, [](DataSet& d) { d.Close(); }, {"BeforeClose", "AfterClose"}},
        {"insert",
         nothing,
         [](DataSet& d) { d.Insert(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"append",
         nothing,
         [](DataSet& d) { d.Append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"edit", nothing, [](DataSet& d) { d.Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"edit while editing", [](DataSet& d) { d.Edit(); }, [](DataSet& d) { d.Edit(); }, {}},
        {"post",
         [](DataSet& d) { d.Edit(); },
         [](DataSet& d) { d.Post(); },
         {"BeforePost", "AfterPost"}},
        {"cancel",
         [](DataSet& d) { d.Edit(); },
         [](DataSet& d) { d.Cancel(); },
         {"BeforeCancel", "AfterCancel"}},
        {"cancel while browsing", nothing, [](DataSet& d) { d.Cancel(); }, {}},
        {"delete",
         nothing,
         [](DataSet& d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"delete while inserting cancels",
         [](DataSet& d) { d.Insert(); },
         [](DataSet& d) { d.Delete(); },
         {"BeforeCancel", "AfterCancel"}},
        {"next", nothing, [](DataSet& d) { d.Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"next at the end",
         [](DataSet& d) { d.Last(); },
         [](DataSet& d) { d.Next(); },
         {"BeforeScroll"}},
        {"first", nothing, [](DataSet& d) { d.First(); }, {"BeforeScroll", "AfterScroll"}},
        {"next posts a typed edit",
         [](DataSet& d) {
             d.Edit();
             // Typing a value is what makes the following Next post the record. A new record in
             // which nothing was typed is cancelled instead, as the case after this one shows.
             setName(d, "Anita");
         },
         [](DataSet& d) { d.Next(); },
         {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"next cancels an untouched insert",
         [](DataSet& d) { d.Insert(); },
         [](DataSet& d) { d.Next(); },
         {"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
        {"close drops an edit silently",
         [](DataSet& d) { d.Edit(); },
         [](DataSet& d) { d.Close(); },
         {"BeforeClose", "AfterClose"}},
        {"locate found",
         nothing,
         [](DataSet& d) { d.Locate(QStringLiteral("NOMBRE"), Variant("Luis")); },
         {"BeforeScroll", "AfterScroll"}},
        {"locate not found",
         nothing,
         [](DataSet& d) { d.Locate(QStringLiteral("NOMBRE"), Variant("Nadie")); },
         {}},
    };
    // Each case gets a fresh dataset, so no state carries over. The handlers are attached before
    // Open and the log is cleared after prepare; clearing it earlier would mix the events of the
    // preparation into the result.
    for (const EventCase& test : cases) {
        SCOPED_TRACE(test.name);
        PacketDataSet dataSet;
        fillEmployees(dataSet);
        QStringList log;
        recordEvents(dataSet, log);
        dataSet.Open();
        test.prepare(dataSet);
        log.clear();
        test.act(dataSet);
        EXPECT_EQ(log, test.expected);
    }
}

TEST_F(DataSetTest, RaisingHandlersLeaveTheRecordAsItWas) {
    dataSet.Edit();
    field("NOMBRE").setAsString(QStringLiteral("Anita"));
    // Abort throws EAbort before anything is stored. The dataset therefore stays in Edit with the
    // typed "Anita" still in the field, and the change count remains 0.
    dataSet.BeforePost = [](DataSet&) { Abort(); };
    EXPECT_THROW(dataSet.Post(), EAbort);
    EXPECT_EQ(dataSet.State(), DataSetState::Edit);
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Anita"));
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    EXPECT_THROW(dataSet.Next(), EAbort) << "scrolling posts, and the post is refused";
    EXPECT_EQ(dataSet.RecNo(), 1);
    dataSet.BeforePost = nullptr;
    dataSet.Cancel();
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Ana"));

    // An exception from BeforeDelete works as a veto: it reaches the caller, and the record and
    // the position are untouched.
    dataSet.BeforeDelete = [](DataSet&) {
        throw EDatabaseError(QStringLiteral("No se puede eliminar el registro"));
    };
    EXPECT_THROW(dataSet.Delete(), EDatabaseError);
    EXPECT_EQ(dataSet.RecordCount(), 3);
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Ana"));
    dataSet.BeforeDelete = nullptr;

    dataSet.Next();
    // Raises after the new row already exists and holds a value. Insert has to take that row away
    // again and return to Browse on Luis, the record that was current before.
    dataSet.OnNewRecord = [](DataSet& d) {
        d.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("x"));
        Abort();
    };
    EXPECT_THROW(dataSet.Insert(), EAbort);
    EXPECT_EQ(dataSet.State(), DataSetState::Browse);
    EXPECT_EQ(dataSet.RecordCount(), 3);
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Luis"));

    dataSet.BeforeEdit = [](DataSet&) { Abort(); };
    EXPECT_THROW(dataSet.Edit(), EAbort);
    EXPECT_EQ(dataSet.State(), DataSetState::Browse);
}

TEST_F(DataSetTest, RequiredFieldsMustHaveAValueAtPost) {
    // The error for a missing value names the field by its display label, not by its field name,
    // and carries no dataset prefix.
    field("COD_EMPL").setDisplayLabel(QStringLiteral("Identificación"));
    dataSet.Append();
    field("NOMBRE").setAsString(QStringLiteral("Nuevo"));
    expectDatabaseError([&] { dataSet.Post(); },
                        QStringLiteral("Field 'Identificación' must have a value"));
    // The refused post keeps the record in Insert with its typed values, so filling in the code
    // and posting again is enough.
    EXPECT_EQ(dataSet.State(), DataSetState::Insert);
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Nuevo"));
    field("COD_EMPL").setAsInteger(4);
    dataSet.Post();
    EXPECT_EQ(dataSet.RecordCount(), 4);
}

TEST_F(DataSetTest, InsertGoesBeforeTheCurrentRowAndCancelRemovesIt) {
    // Moves to Luis, record 2. The new row takes that number and pushes him down to 3; cancelling
    // it makes him current again.
    dataSet.Next();
    dataSet.Insert();
    EXPECT_EQ(dataSet.RecNo(), 2);
    EXPECT_EQ(dataSet.RecordCount(), 3) << "the row being inserted is not counted yet";
    EXPECT_EQ(dataSet.visibleRowCount(), 4) << "but a view shows it";
    EXPECT_TRUE(field("NOMBRE").IsNull());
    dataSet.Cancel();
    EXPECT_EQ(names(dataSet), QStringList({"Ana", "Luis", "Marta"}));
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Luis"));

    // Still on Luis, so Nueva lands between Ana and him, while Append goes to the end whatever the
    // current record is. The last post thus leaves the cursor on record 5.
    dataSet.Insert();
    field("COD_EMPL").setAsInteger(9);
    field("NOMBRE").setAsString(QStringLiteral("Nueva"));
    dataSet.Post();
    dataSet.Append();
    field("COD_EMPL").setAsInteger(10);
    field("NOMBRE").setAsString(QStringLiteral("Última"));
    dataSet.Post();
    EXPECT_EQ(names(dataSet), QStringList({"Ana", "Nueva", "Luis", "Marta", "Última"}));
    EXPECT_EQ(dataSet.RecNo(), 5);
}

TEST_F(DataSetTest, ValuesSetInOnNewRecordDoNotCountAsTyped) {
    // A default set by the handler is visible in the field but does not set Modified. Otherwise
    // merely scrolling away from an empty new record would save it.
    dataSet.OnNewRecord = [](DataSet& d) {
        d.FieldByName(QStringLiteral("COD_EMPL")).setAsInteger(7);
    };
    dataSet.Append();
    EXPECT_EQ(field("COD_EMPL").AsInteger(), 7);
    EXPECT_FALSE(dataSet.Modified());
    dataSet.First();
    EXPECT_EQ(dataSet.RecordCount(), 3) << "an untouched new record is dropped when scrolling";

    // The same handler runs again and supplies the required code 7. This time a name is typed, so
    // First posts the record and the count rises to 4.
    dataSet.Append();
    field("NOMBRE").setAsString(QStringLiteral("Con datos"));
    EXPECT_TRUE(dataSet.Modified());
    dataSet.First();
    EXPECT_EQ(dataSet.RecordCount(), 4);
}

TEST_F(DataSetTest, DeleteMovesToTheNextRow) {
    dataSet.Next();
    // The row below moves up into the gap, so Marta becomes current. Deleting her leaves nothing
    // below and the cursor falls back to Ana.
    dataSet.Delete();
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Marta"));
    dataSet.Delete();
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Ana")) << "the last one leaves the prior";
    dataSet.Delete();
    EXPECT_TRUE(dataSet.IsEmpty());
    EXPECT_TRUE(dataSet.Eof());
}

TEST_F(DataSetTest, CalculatedFieldsAreComputedOnlyForRowsRead) {
    PacketDataSet big;
    big.packetDefs.Add(QStringLiteral("N"), FieldType::Integer);
    for (int i = 0; i < 1000; ++i) {
        big.packetRows.append({Variant(i)});
    }
    big.addField(QStringLiteral("N"), FieldType::Integer);
    Field& twice =
        big.addField(QStringLiteral("TWICE"), FieldType::Integer, 0, FieldKind::Calculated);
    int calls = 0;
    // Counts its runs, so the test can tell a computed value from a kept one. During the call the
    // dataset is in the CalcFields state, which is what permits writing to the calculated field
    // outside an edit.
    big.OnCalcFields = [&](DataSet& d) {
        ++calls;
        EXPECT_EQ(d.State(), DataSetState::CalcFields);
        twice.setAsInteger(d.FieldByName(QStringLiteral("N")).AsInteger() * 2);
    };
    big.Open();
    // Opening 1000 rows computes nothing; the first read of the field triggers the first call. The
    // IsNull check after it uses the kept value, so the count stays at 1.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(twice.AsInteger(), 0);
    EXPECT_FALSE(twice.IsNull());
    EXPECT_EQ(calls, 1) << "kept once computed";
    big.Next();
    EXPECT_EQ(twice.AsInteger(), 2);
    EXPECT_EQ(calls, 2);

    int scrolls = 0;
    big.AfterScroll = [&](DataSet&) { ++scrolls; };
    // Row positions for a view count from 0, so row 500 holds N = 500 and gives 1000. Only that
    // one row is computed, and the current record stays the second.
    EXPECT_EQ(big.rowValue(500, twice.Index()).toInt(), 1000);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(big.RecNo(), 2) << "reading a row for a view does not move";
    EXPECT_EQ(scrolls, 0);

    big.Edit();
    big.FieldByName(QStringLiteral("N")).setAsInteger(21);
    EXPECT_EQ(twice.AsInteger(), 42) << "an edit sees its own typed values";
    big.Post();
    EXPECT_EQ(twice.AsInteger(), 42);
    big.invalidateCalculatedFields();
    // Taken afresh because the test does not fix how many runs the edit and the post above needed.
    // What counts is that dropping the kept values causes exactly one new run.
    int before = calls;
    EXPECT_EQ(twice.AsInteger(), 42);
    EXPECT_EQ(calls, before + 1);
    EXPECT_EQ(big.State(), DataSetState::Browse);
}

// A calculation learns from RecNo which record it computes, wherever that record is read, so
// that it can prepare the records around it at once.
TEST_F(DataSetTest, RecNoWhileCalculatingIsThePlaceOfTheRecordCalculated) {
    PacketDataSet calc;
    fillEmployees(calc);
    calc.addField(QStringLiteral("COD_EMPL"), FieldType::Integer);
    Field& place =
        calc.addField(QStringLiteral("PLACE"), FieldType::Integer, 0, FieldKind::Calculated);
    calc.OnCalcFields = [&](DataSet& d) { place.setAsInteger(d.RecNo()); };
    calc.Open();
    // Row 2 counted from 0 is the third record, so the handler must see RecNo 3 although the
    // cursor is on record 1.
    EXPECT_EQ(calc.rowValue(2, place.Index()).toInt(), 3) << "read for a view";
    EXPECT_EQ(place.AsInteger(), 1) << "the current record";
    EXPECT_EQ(calc.RecNo(), 1);

    calc.setFilter(QStringLiteral("COD_EMPL > 1"));
    calc.setFiltered(true);
    // Marta's place was computed as 3 before the filter. Dropping the kept values makes sure it is
    // worked out again among the two visible records, where she is second.
    calc.invalidateCalculatedFields();
    EXPECT_EQ(calc.rowValue(1, place.Index()).toInt(), 2) << "among the visible records";
    calc.Last();
    calc.Edit();
    // The new code 7 still passes the filter, and changing a data field makes the calculation run
    // again on the record being edited.
    calc.FieldByName(QStringLiteral("COD_EMPL")).setAsInteger(7);
    EXPECT_EQ(place.AsInteger(), 2) << "the record being edited";
    calc.Cancel();
}

TEST_F(DataSetTest, CalcPassMayNotWriteDataFieldsNorMove) {
    PacketDataSet calc;
    fillEmployees(calc);
    calc.addField(QStringLiteral("NOMBRE"), FieldType::String, 20);
    Field& label =
        calc.addField(QStringLiteral("ETIQUETA"), FieldType::String, 30, FieldKind::Calculated);
    // The handler holds this by reference, so assigning another function changes what the next
    // calculation does without touching the handler.
    std::function<void(DataSet&)> misbehave;
    calc.OnCalcFields = [&](DataSet& d) {
        label.setAsString(QStringLiteral("Sr(a). ") +
                          d.FieldByName(QStringLiteral("NOMBRE")).AsString());
        if (misbehave) {
            misbehave(d);
        }
    };
    calc.Open();
    EXPECT_EQ(label.AsString(), QStringLiteral("Sr(a). Ana"));
    expectDatabaseError([&] { label.setAsString(QStringLiteral("x")); },
                        QStringLiteral("QryEmpl: Dataset not in edit or insert mode"));

    misbehave = [](DataSet& d) {
        d.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("x"));
    };
    // Needed because Ana's label is already computed and would be returned without calling the
    // handler. Luis's is not.
    calc.Next();
    EXPECT_THROW(label.AsString(), EDatabaseError);
    // Moving the cursor is refused during a calculation just as writing a data field is. That this
    // read throws as well shows the failed one before it left no value behind.
    misbehave = [](DataSet& d) { d.Next(); };
    EXPECT_THROW(label.AsString(), EDatabaseError);
    EXPECT_EQ(calc.State(), DataSetState::Browse);
    // With the handler behaving again the same record computes correctly, so neither failure
    // harmed the state or the position.
    misbehave = nullptr;
    EXPECT_EQ(label.AsString(), QStringLiteral("Sr(a). Luis"));
}

struct LocateCase {
    const char* keys;
    Variant values;
    LocateOptions options;
    int expectedRecNo; // 0: not found
};

TEST_F(DataSetTest, LocateMatchesKeysWithItsOptions) {
    // With several keys all must match: code 2 belongs to Luis, so asking for 2 with Ana finds
    // nothing. Field names may differ in case and have spaces around the semicolon, the text "3"
    // matches the integer 3, and a null value finds the record whose field is null. PartialKey
    // compares the start of the text and still respects case unless CaseInsensitive is added.
    const LocateCase cases[] = {
        {"NOMBRE", Variant("Luis"), {}, 2},
        {"NOMBRE", Variant("luis"), {}, 0},
        {"NOMBRE", Variant("luis"), LocateOption::CaseInsensitive, 2},
        {"NOMBRE", Variant("Mar"), LocateOption::PartialKey, 3},
        {"NOMBRE", Variant("mar"), LocateOption::PartialKey, 0},
        {"NOMBRE", Variant("mAR"), LocateOption::PartialKey | LocateOption::CaseInsensitive, 3},
        {"COD_EMPL;NOMBRE", VarArrayOf({Variant(2), Variant("Luis")}), {}, 2},
        {"cod_empl ; nombre", VarArrayOf({Variant(2), Variant("Ana")}), {}, 0},
        {"COD_EMPL", Variant("3"), {}, 3},
        {"SALARIO", Variant::null(), {}, 3},
        {"FEC_PAGO;SALARIO", VarArrayOf({Variant(payDay), Variant(100.5)}), {}, 1},
    };
    for (const LocateCase& test : cases) {
        SCOPED_TRACE(test.keys);
        // Starts each case from record 2. A match on record 1 then shows that the search does not
        // just run forward from the cursor, and a failed one must leave the cursor on 2.
        dataSet.setRecNo(2);
        bool found = dataSet.Locate(QString::fromLatin1(test.keys), test.values, test.options);
        EXPECT_EQ(found, test.expectedRecNo != 0);
        EXPECT_EQ(dataSet.RecNo(), test.expectedRecNo != 0 ? test.expectedRecNo : 2);
    }
    expectDatabaseError(
        [&] { dataSet.Locate(QStringLiteral("COD_EMPL;NOMBRE"), Variant(2)); },
        QStringLiteral("QryEmpl: Locate needs one value for each of the fields 'COD_EMPL;NOMBRE'"));
}

TEST_F(DataSetTest, BookmarksSurviveChangesOfOtherRows) {
    dataSet.Next();
    Bookmark luis = dataSet.Bookmark();
    dataSet.First();
    dataSet.Insert();
    field("COD_EMPL").setAsInteger(8);
    dataSet.Post();
    dataSet.Last();
    dataSet.Delete();
    // The insert at the top moved Luis from record 2 to 3 and Marta's deletion shortened the list,
    // yet the bookmark still leads to him: it follows the record, not its number.
    dataSet.GotoBookmark(luis);
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Luis"));
    EXPECT_EQ(dataSet.RecNo(), 3);

    dataSet.Delete();
    EXPECT_FALSE(dataSet.BookmarkValid(luis));
    expectDatabaseError([&] { dataSet.GotoBookmark(luis); },
                        QStringLiteral("QryEmpl: Record not found"));
    EXPECT_FALSE(dataSet.BookmarkValid(Bookmark()));

    dataSet.Append();
    // Taken on a record that is then cancelled. The next appended record stands in the same place,
    // but the old bookmark must not lead to it.
    Bookmark cancelled = dataSet.Bookmark();
    dataSet.Cancel();
    dataSet.Append();
    field("COD_EMPL").setAsInteger(12);
    dataSet.Post();
    EXPECT_FALSE(dataSet.BookmarkValid(cancelled)) << "a new record never takes an old identity";
}

TEST_F(DataSetTest, KeepsOriginalValuesAndUpdateStatusUntilMergedOrCancelled) {
    dataSet.Edit();
    field("NOMBRE").setAsString(QStringLiteral("Anita"));
    EXPECT_EQ(field("NOMBRE").OldValue(), Variant("Ana"));
    // A typed value is not yet a change: the status stays Unmodified and OldValue gives the loaded
    // value until the record is posted.
    EXPECT_EQ(dataSet.UpdateStatus(), UpdateStatus::Unmodified);
    dataSet.Post();
    EXPECT_EQ(dataSet.UpdateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(dataSet.ChangeCount(), 1);
    dataSet.Edit();
    field("NOMBRE").setAsString(QStringLiteral("Ana María"));
    dataSet.Post();
    EXPECT_EQ(field("NOMBRE").OldValue(), Variant("Ana")) << "as read, not as last posted";
    EXPECT_EQ(dataSet.ChangeCount(), 1);

    dataSet.Append();
    // Unlike an edit, a new record reports Inserted even before it is posted.
    EXPECT_EQ(dataSet.UpdateStatus(), UpdateStatus::Inserted);
    field("COD_EMPL").setAsInteger(4);
    dataSet.Post();
    EXPECT_TRUE(field("COD_EMPL").OldValue().isNull());
    EXPECT_EQ(dataSet.ChangeCount(), 2);

    dataSet.setRecNo(2);
    dataSet.Delete();
    EXPECT_EQ(dataSet.ChangeCount(), 3);
    // The list follows storage order: Ana, the deleted Luis, then the new record. The deleted row
    // keeps its place and its original values, so they can still be read; an inserted row has no
    // originals at all.
    QList<int> changed = dataSet.changedRows();
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(dataSet.rowStatus(changed[0]), UpdateStatus::Modified);
    EXPECT_EQ(dataSet.rowOriginalValues(changed[0])[1], Variant("Ana"));
    EXPECT_EQ(dataSet.rowValues(changed[0])[1], Variant("Ana María"));
    EXPECT_EQ(dataSet.rowStatus(changed[1]), UpdateStatus::Deleted);
    EXPECT_EQ(dataSet.rowOriginalValues(changed[1])[1], Variant("Luis"));
    EXPECT_EQ(dataSet.rowStatus(changed[2]), UpdateStatus::Inserted);
    EXPECT_TRUE(dataSet.rowOriginalValues(changed[2]).isEmpty());

    // Hides Ana and Marta, and the Append below adds an unposted row. Storage then holds Ana 0,
    // Luis 1 (deleted), Marta 2, the posted insert 3 and the new row, so {0, 2, 3} is what
    // remains.
    dataSet.setFilter(QStringLiteral("COD_EMPL > 3"));
    dataSet.setFiltered(true);
    dataSet.Append();
    EXPECT_EQ(dataSet.allRows(), QList<int>({0, 2, 3}))
        << "every existing row, filtered or not, without deleted or unposted ones";
    dataSet.Cancel();
    dataSet.setFiltered(false);

    // Undoes all three kinds of change at once: Ana gets her loaded name back, Luis reappears in
    // his old place and the inserted record goes.
    dataSet.CancelUpdates();
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    EXPECT_EQ(names(dataSet), QStringList({"Ana", "Luis", "Marta"}));
    EXPECT_EQ(dataSet.UpdateStatus(), UpdateStatus::Unmodified);
}

TEST_F(DataSetTest, MergeChangeLogAcceptsEverything) {
    dataSet.Edit();
    field("SALARIO").setAsFloat(150.0);
    dataSet.Post();
    dataSet.Last();
    dataSet.Delete();
    dataSet.Append();
    field("COD_EMPL").setAsInteger(5);
    dataSet.Post();
    // After the post the cursor is on the new record, so this deletes the row just added. The two
    // remaining changes are Ana's salary and Marta's deletion.
    dataSet.Delete();
    EXPECT_EQ(dataSet.ChangeCount(), 2) << "a row inserted and deleted leaves no change";

    // Makes the current values the new originals. Ana's old salary is then 150, and the
    // CancelUpdates below finds nothing to undo, so Marta stays deleted.
    dataSet.MergeChangeLog();
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    dataSet.First();
    EXPECT_EQ(field("SALARIO").OldValue(), Variant(150.0));
    dataSet.CancelUpdates();
    EXPECT_EQ(names(dataSet), QStringList({"Ana", "Luis"}));
    EXPECT_EQ(field("SALARIO").AsFloat(), 150.0);
}

TEST_F(DataSetTest, PostingUnchangedValuesRecordsNoChange) {
    dataSet.Edit();
    // Sets the value the field already has. Post compares contents, so assigning alone does not
    // put the row in the change log.
    field("NOMBRE").setAsString(QStringLiteral("Ana"));
    dataSet.Post();
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    EXPECT_EQ(dataSet.UpdateStatus(), UpdateStatus::Unmodified);
}

TEST_F(DataSetTest, SubclassHooksSeeEveryChange) {
    dataSet.Edit();
    field("NOMBRE").setAsString(QStringLiteral("Anita"));
    dataSet.Post();
    dataSet.Append();
    field("COD_EMPL").setAsInteger(4);
    dataSet.Post();
    // Gives the hook log its "cancel" entry. Nothing is typed and the record is left as posted.
    dataSet.Edit();
    dataSet.Cancel();
    dataSet.First();
    dataSet.Delete();
    EXPECT_EQ(dataSet.hooks, QStringList({"post 0 edit", "post 3 insert", "cancel", "delete 0"}));

    int afterPost = 0;
    dataSet.AfterPost = [&](DataSet&) { ++afterPost; };
    // The hook runs once the change is already stored. An error there therefore differs from one
    // in BeforePost: the dataset is back in Browse, the new name stays as a pending change, and
    // AfterPost does not fire.
    dataSet.failPostHook = true;
    dataSet.Edit();
    field("NOMBRE").setAsString(QStringLiteral("Luisito"));
    expectDatabaseError([&] { dataSet.Post(); }, QStringLiteral("server refused"));
    EXPECT_EQ(afterPost, 0);
    EXPECT_EQ(dataSet.State(), DataSetState::Browse);
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Luisito"));
    EXPECT_EQ(dataSet.UpdateStatus(), UpdateStatus::Modified) << "the change stays pending";
}

TEST_F(DataSetTest, ChangesOfOneRowAreAcceptedRevertedOrRefreshed) {
    dataSet.Edit();
    field("NOMBRE").setAsString(QStringLiteral("Anita"));
    dataSet.Post();
    dataSet.Next();
    dataSet.Edit();
    field("NOMBRE").setAsString(QStringLiteral("Luisito"));
    dataSet.Post();
    dataSet.Last();
    dataSet.Delete();
    QList<int> changed = dataSet.changedRows();
    ASSERT_EQ(changed.size(), 3);

    // The three ways to settle a pending row: accepting keeps "Anita" as the new original,
    // reverting brings "Luis" back, and refreshing replaces the contents with the given values,
    // one per field in field order. Refreshing also revives the deleted Marta, and none of the
    // three rows counts as changed afterwards.
    dataSet.acceptChange(changed[0]);
    dataSet.revertChange(changed[1]);
    dataSet.refreshRow(changed[2],
                       {Variant(3), Variant("Marta Server"), Variant(1.0), Variant::null()});
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    EXPECT_EQ(names(dataSet), QStringList({"Anita", "Luis", "Marta Server"}));
    expectDatabaseError([&] { dataSet.rowStatus(99); },
                        QStringLiteral("QryEmpl: Row 99 does not exist"));
}

TEST(InMemoryDataSet, IsCreatedFromFieldDefsAndEmptied) {
    DataSet memory;
    expectDatabaseError([&] { memory.CreateDataSet(); },
                        QStringLiteral("No fields defined. Cannot create dataset"));
    memory.FieldDefs().Add(QStringLiteral("CODIGO"), FieldType::Integer);
    memory.FieldDefs().Add(QStringLiteral("TEXTO"), FieldType::String, 10);
    // Creates the dataset empty and leaves it open, so records can be appended without a call to
    // Open.
    memory.CreateDataSet();
    EXPECT_TRUE(memory.IsEmpty());
    for (int i = 1; i <= 3; ++i) {
        memory.Append();
        memory.FieldByName(QStringLiteral("CODIGO")).setAsInteger(i);
        memory.Post();
    }
    EXPECT_EQ(memory.RecordCount(), 3);
    EXPECT_EQ(memory.ChangeCount(), 3);
    // Removes the rows together with their three logged inserts, so no change is left pending.
    memory.EmptyDataSet();
    EXPECT_TRUE(memory.IsEmpty());
    EXPECT_EQ(memory.ChangeCount(), 0);
    memory.Close();
    // The definitions are still there, but a dataset created in memory has no source to load from,
    // so it cannot be opened again this way.
    expectDatabaseError([&] { memory.Open(); },
                        QStringLiteral("Missing data provider or data packet"));

    DataSet declared;
    // Here the definitions are derived from the declared fields. The required flag carries over,
    // and the calculated field B is left out because it holds no stored data.
    declared.addField(QStringLiteral("A"), FieldType::Integer).setRequired(true);
    declared.addField(QStringLiteral("B"), FieldType::String, 5, FieldKind::Calculated);
    declared.CreateDataSet();
    ASSERT_EQ(declared.FieldDefs().Count(), 1) << "made from the declared data fields";
    EXPECT_TRUE(declared.FieldDefs()[0].Required);
}

TEST(InMemoryDataSet, UniqueIndexesRefuseDuplicateKeys) {
    DataSet memory;
    memory.FieldDefs().Add(QStringLiteral("EMPRESA"), FieldType::Smallint);
    memory.FieldDefs().Add(QStringLiteral("CODIGO"), FieldType::Integer);
    memory.FieldDefs().Add(QStringLiteral("ALIAS"), FieldType::String, 10);
    // The key is the pair of columns: (1, 10) and (2, 10) may both exist, but a second (1, 10) may
    // not. The plain index IX on CODIGO alone enforces nothing, or the second record would already
    // be refused.
    memory.IndexDefs().Add(QStringLiteral("PK"), QStringLiteral("EMPRESA;CODIGO"),
                           IndexOption::Primary);
    memory.IndexDefs().Add(QStringLiteral("UQ_ALIAS"), QStringLiteral("ALIAS"),
                           IndexOption::Unique | IndexOption::CaseInsensitive);
    memory.IndexDefs().Add(QStringLiteral("IX"), QStringLiteral("CODIGO"));
    memory.CreateDataSet();
    // When Post throws, the exception leaves this helper with the record still in Insert, so the
    // caller has to correct and post it or cancel it before going on.
    auto append = [&](int company, int code, const char* alias) {
        memory.Append();
        memory.FieldByName(QStringLiteral("EMPRESA")).setAsInteger(company);
        memory.FieldByName(QStringLiteral("CODIGO")).setAsInteger(code);
        memory.FieldByName(QStringLiteral("ALIAS")).setAsString(QString::fromLatin1(alias));
        memory.Post();
    };
    append(1, 10, "uno");
    append(2, 10, "dos");
    expectDatabaseError([&] { append(1, 10, "tres"); }, QStringLiteral("Key violation"));
    EXPECT_EQ(memory.State(), DataSetState::Insert) << "the typed record waits for a fix";
    // Turns the refused record into (1, 11, "tres"), which is free in both unique indexes.
    memory.FieldByName(QStringLiteral("CODIGO")).setAsInteger(11);
    memory.Post();
    // The pair (3, 30) is new, so the refusal comes from the alias index, for which "UNO" and
    // "uno" are the same key.
    expectDatabaseError([&] { append(3, 30, "UNO"); }, QStringLiteral("Key violation"));
    // Without this, the First below would try to post the typed record and raise the key violation
    // again.
    memory.Cancel();

    memory.First();
    memory.Edit();
    // Changes (1, 10) to (2, 10), which the second record holds: edits are checked against the
    // indexes as well as inserts.
    memory.FieldByName(QStringLiteral("EMPRESA")).setAsInteger(2);
    expectDatabaseError([&] { memory.Post(); }, QStringLiteral("Key violation"));
    memory.Cancel();
    // Removes (1, 10, "uno"), so both its key and its alias are free for the append that follows.
    // The records are then "dos", "tres" and the new "uno".
    memory.Delete();
    append(1, 10, "uno");
    EXPECT_EQ(memory.RecordCount(), 3) << "a deleted key can be used again";

    EXPECT_EQ(memory.IndexDefs().Find(QStringLiteral("pk")).Fields,
              QStringLiteral("EMPRESA;CODIGO"));
    EXPECT_TRUE(memory.IndexDefs()[0].Options.testFlag(IndexOption::Primary));
}

} // namespace
} // namespace cnm
