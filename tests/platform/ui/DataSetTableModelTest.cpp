// The grid model over real datasets: what it tells a view when the dataset changes, what it shows
// and reads, how edits reach the fields, the current record both ways, and a dataset that closes
// or goes away under a shown view.
#include "platform/ui/DataSetTableModel.h"

#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "remote/SClientDataSet.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/support/EmbeddedSession.h"

#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

// Rows made up when the dataset opens, with a calculated field that counts how often a row's
// calculated values are computed.
class GeneratedRows : public DataSet {
public:
    // Fields are declared before the dataset is opened. Of the five, OCULTO is hidden, so a model
    // over this dataset starts with four columns; DOBLE has no display label and no display
    // format, which lets the tests check what is shown without them.
    explicit GeneratedRows(int count) : count_(count) {
        addField(QStringLiteral("CODIGO"), FieldType::Integer)
            .setDisplayLabel(QStringLiteral("Código"));
        addField(QStringLiteral("NOMBRE"), FieldType::String, 20)
            .setDisplayLabel(QStringLiteral("Nombre"));
        Field& amount = addField(QStringLiteral("MONTO"), FieldType::Float);
        amount.setDisplayLabel(QStringLiteral("Monto"));
        amount.setDisplayFormat(QStringLiteral("#,##0.00"));
        addField(QStringLiteral("OCULTO"), FieldType::String, 10).setVisible(false);
        addField(QStringLiteral("DOBLE"), FieldType::Float, 0, FieldKind::Calculated);
        // The handler derives DOBLE from MONTO, so a changed amount must show up in two cells of
        // its row. It captures this, so the dataset has to stay at one address while it is in use.
        OnCalcFields = [this](DataSet& d) {
            ++calculations;
            d.FieldByName(QStringLiteral("DOBLE"))
                .setAsFloat(d.FieldByName(QStringLiteral("MONTO")).AsFloat() * 2);
        };
    }

    // Public so that a test can set it back to zero and count the computations of a single paint.
    int calculations = 0;

protected:
    // Supplies the stored columns and the rows on each open. DOBLE is left out of the definitions
    // because its value comes from OnCalcFields. Row index 2, for example, holds CODIGO 3, "Nombre
    // 3" and MONTO 1000.5 * 3 = 3001.5.
    void InternalOpen() override {
        cnm::FieldDefs definitions;
        definitions.Add(QStringLiteral("CODIGO"), FieldType::Integer);
        definitions.Add(QStringLiteral("NOMBRE"), FieldType::String, 20);
        definitions.Add(QStringLiteral("MONTO"), FieldType::Float);
        definitions.Add(QStringLiteral("OCULTO"), FieldType::String, 10);
        QList<QList<Variant>> rows;
        rows.reserve(count_);
        for (int i = 0; i < count_; ++i)
            rows.append({Variant(i + 1), Variant(QStringLiteral("Nombre %1").arg(i + 1)),
                         Variant(1000.5 * (i + 1)), Variant(QStringLiteral("x"))});
        loadRows(definitions, std::move(rows));
    }

private:
    int count_;
};

// What the model tells its views, in order.
class ModelLog {
public:
    // The connections name no receiver, so they last as long as the model, and the log must still
    // exist whenever the model signals. onCurrentRowChanged is a single callback: assigning it
    // here replaces one set earlier.
    explicit ModelLog(DataSetTableModel& model) {
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this] { entries << QStringLiteral("reset"); });
        // Just the first row goes into the entry, so an insertion of several rows would read the
        // same as an insertion of one. Removals are logged the same way.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int) {
                             entries << QStringLiteral("inserted %1").arg(first);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int) {
                             entries << QStringLiteral("removed %1").arg(first);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             entries
                                 << QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row());
                         });
        model.onCurrentRowChanged = [this](int row) {
            entries << QStringLiteral("current %1").arg(row);
        };
    }

    QStringList entries;
};

class DataSetTableModelTest : public testing::Test {
protected:
    // The dataset is already open when the source and model attach, so each test starts on row 0
    // of five loaded rows.
    void SetUp() override {
        rows.Open();
        source.setDataSet(&rows);
        model.setDataSource(&source);
    }

    Field& field(const char* name) { return rows.FieldByName(QString::fromLatin1(name)); }
    // The column is looked up by field name on each call, so a test does not depend on where the
    // visible columns currently stand.
    QModelIndex cell(int row, const char* fieldName) {
        return model.index(row, model.columnOf(QString::fromLatin1(fieldName)));
    }

    // Members are destroyed in reverse order, so the model goes before the source, and the source
    // before the dataset they both refer to.
    GeneratedRows rows{5};
    DataSource source;
    DataSetTableModel model;
    test::RecordingDialogs messages;
};

// One row of the table below. What prepare causes is thrown away; the entries that act causes must
// equal expected exactly, in content and in order.
struct ChangeCase {
    const char* name;
    std::function<void(DataSet&)> prepare;
    std::function<void(DataSet&)> act;
    QStringList expected;
};

TEST_F(DataSetTableModelTest, TellsTheViewOnlyWhatMoved) {
    auto nothing = [](DataSet&) {};
    auto editAmount = [](DataSet& d) {
        d.Edit();
        d.FieldByName(QStringLiteral("MONTO")).setAsFloat(7);
    };
    // Rows count from 0, and each case starts on row 1 of five. Insert therefore opens a new row
    // 1, while Append opens row 5. Deleting row 1 pulls the next record into its place, so the
    // current row is announced as 1 again; deleting row 4 leaves 3 as the last row.
    const ChangeCase cases[] = {
        {"edit", nothing, [](DataSet& d) { d.Edit(); }, {"changed 1-1"}},
        {"field change",
         [](DataSet& d) { d.Edit(); },
         [](DataSet& d) {
             d.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("Eva"));
         },
         {"changed 1-1"}},
        {"post", editAmount, [](DataSet& d) { d.Post(); }, {"changed 1-1"}},
        {"cancel an edit", editAmount, [](DataSet& d) { d.Cancel(); }, {"changed 1-1"}},
        {"insert", nothing, [](DataSet& d) { d.Insert(); }, {"inserted 1", "current 1"}},
        {"append", nothing, [](DataSet& d) { d.Append(); }, {"inserted 5", "current 5"}},
        {"cancel an insert",
         [](DataSet& d) { d.Insert(); },
         [](DataSet& d) { d.Cancel(); },
         {"removed 1", "current 1"}},
        {"post an insert",
         [](DataSet& d) {
             // The new row is announced when Insert is called, so the later Post reports a change
             // to row 1 and not a second insertion.
             d.Insert();
             d.FieldByName(QStringLiteral("CODIGO")).setAsInteger(9);
         },
         [](DataSet& d) { d.Post(); },
         {"changed 1-1"}},
        {"delete", nothing, [](DataSet& d) { d.Delete(); }, {"removed 1", "current 1"}},
        {"delete the last",
         [](DataSet& d) { d.Last(); },
         [](DataSet& d) { d.Delete(); },
         {"removed 4", "current 3"}},
        {"next", nothing, [](DataSet& d) { d.Next(); }, {"current 2"}},
        {"last", nothing, [](DataSet& d) { d.Last(); }, {"current 4"}},
        {"post out of the filter",
         [](DataSet& d) {
             // The amounts are 1000.5, 2001, 3001.5, 4002 and 5002.5, so the filter keeps the
             // first three. The expected "removed 1" relies on the filter putting the cursor on
             // the first row, from which Next reaches row 1. Posting 9000 takes that row out, and
             // the record after it becomes row 1.
             d.setFilter(QStringLiteral("MONTO < 4000"));
             d.setFiltered(true);
             d.Next();
             d.Edit();
             d.FieldByName(QStringLiteral("MONTO")).setAsFloat(9000);
         },
         [](DataSet& d) { d.Post(); },
         {"removed 1", "current 1"}},
        {"display format",
         nothing,
         [](DataSet& d) {
             // A new format alters how a column reads in all five rows but moves nothing, so one
             // change over rows 0-4 is enough. Hiding a field alters the set of columns, which
             // takes a reset and a fresh announcement of the current row.
             d.FieldByName(QStringLiteral("MONTO")).setDisplayFormat(QStringLiteral("0"));
         },
         {"changed 0-4"}},
        {"hide a field",
         nothing,
         [](DataSet& d) { d.FieldByName(QStringLiteral("NOMBRE")).setVisible(false); },
         {"reset", "current 1"}},
        {"empty", nothing, [](DataSet& d) { d.EmptyDataSet(); }, {"reset", "current -1"}},
        {"close", nothing, [](DataSet& d) { d.Close(); }, {"reset", "current -1"}},
        {"reopen",
         [](DataSet& d) { d.Close(); },
         [](DataSet& d) { d.Open(); },
         {"reset", "current 0"}},
    };
    for (const ChangeCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new dataset, source and model for each case keep the edits, filters and hidden fields
        // of one case out of the next.
        GeneratedRows dataSet(5);
        dataSet.Open();
        dataSet.Next();
        DataSource dataSource;
        dataSource.setDataSet(&dataSet);
        DataSetTableModel watched;
        watched.setDataSource(&dataSource);
        ModelLog log(watched);
        test.prepare(dataSet);
        log.entries.clear();
        test.act(dataSet);
        EXPECT_EQ(log.entries, test.expected);
        // Correct signals are not enough: the model's own row count and current row must also
        // agree with the dataset after the change.
        EXPECT_EQ(watched.rowCount(), dataSet.visibleRowCount());
        EXPECT_EQ(watched.currentRow(), dataSet.currentVisibleRow());
    }
}

TEST_F(DataSetTableModelTest, ShowsTheVisibleFieldsThroughTheirDisplayFormats) {
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Código", "Nombre", "Monto", "DOBLE"})) << "OCULTO is hidden";
    EXPECT_EQ(model.rowCount(), 5);

    EXPECT_EQ(model.data(cell(2, "MONTO")).toString(), QStringLiteral("3,001.50"));
    // The edit role gives the plain number, without the thousands separator or the padded decimals
    // of the display format.
    EXPECT_EQ(model.data(cell(2, "MONTO"), Qt::EditRole).toString(), QStringLiteral("3001.5"));
    EXPECT_EQ(model.data(cell(2, "NOMBRE")).toString(), QStringLiteral("Nombre 3"));
    EXPECT_EQ(model.data(cell(2, "DOBLE")).toString(), QStringLiteral("6003"));
    auto alignment = [this](const char* name) {
        return Qt::Alignment(model.data(cell(0, name), Qt::TextAlignmentRole).toInt());
    };
    EXPECT_EQ(alignment("MONTO"), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(alignment("CODIGO"), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(alignment("NOMBRE"), Qt::AlignLeft | Qt::AlignVCenter);

    // Chosen fields in the order chosen, hidden and unknown ones left out.
    model.setColumnFields({"monto", "OCULTO", "NOMBRE", "NADA"});
    // Four names are asked for and two columns remain. "monto" finds MONTO, so names match without
    // regard to case.
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Monto"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("3,001.50"));
    // An empty list means no choice, not no columns: the four visible fields come back.
    model.setColumnFields({});
    EXPECT_EQ(model.columnCount(), 4);

    // Outside the rows and columns, nothing.
    EXPECT_FALSE(model.data(model.index(5, 0)).isValid());
    // The valid columns are 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(model.headerData(4, Qt::Horizontal).isValid());
}

TEST_F(DataSetTableModelTest, APaintedPageReadsOnlyItsOwnRows) {
    GeneratedRows many(50000);
    many.Open();
    DataSource manySource;
    manySource.setDataSet(&many);
    DataSetTableModel manyModel;
    manyModel.setDataSource(&manySource);
    // Calculated values are worked out when a row is read, which makes the counter a measure of
    // how many rows the model touched.
    EXPECT_EQ(many.calculations, 0) << "building the model reads no row";

    QTableView view;
    view.setModel(&manyModel);
    view.resize(1280, 800);
    view.show();
    // Grabbing renders the view at once, so the counter can be checked without running an event
    // loop.
    view.grab();
    // The division drops the fraction, and the added one covers a row cut off at the bottom edge.
    // A viewport 770 high with rows of 30 would give 25 + 1 = 26.
    const int pageRows =
        view.viewport()->height() / view.verticalHeader()->defaultSectionSize() + 1;
    // The lower bound proves that something was painted; without it the upper bound would also
    // pass for a view that drew nothing.
    EXPECT_GT(many.calculations, 0);
    EXPECT_LE(many.calculations, pageRows);

    many.calculations = 0;
    view.scrollToBottom();
    view.grab();
    EXPECT_GT(many.calculations, 0);
    EXPECT_LE(many.calculations, pageRows) << "the last page only";
}

TEST_F(DataSetTableModelTest, EditsGoThroughTheFieldsText) {
    // The row becomes the current record and enters edit by itself.
    ASSERT_TRUE(model.setData(cell(3, "MONTO"), QStringLiteral("1234.5")));
    // RecNo counts from 1 while model rows count from 0, so row 3 is record 4.
    EXPECT_EQ(rows.RecNo(), 4);
    EXPECT_EQ(rows.State(), DataSetState::Edit);
    EXPECT_EQ(field("MONTO").AsFloat(), 1234.5);
    EXPECT_EQ(model.data(cell(3, "MONTO")).toString(), QStringLiteral("1,234.50"));
    // The calculated cell follows the edit before it is posted: 1234.5 * 2 = 2469.
    EXPECT_EQ(model.data(cell(3, "DOBLE")).toString(), QStringLiteral("2469"));
    rows.Post();
    // Reads the stored row by position after the post, which shows that the value outlived the
    // edit buffer.
    EXPECT_EQ(rows.rowValue(3, field("MONTO").Index()).toDouble(), 1234.5);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(DataSetTableModelTest, ARefusedTextNamesTheFieldAndLeavesTheRecord) {
    const QString before = model.data(cell(1, "MONTO")).toString();
    EXPECT_FALSE(model.setData(cell(1, "MONTO"), QStringLiteral("12,5x")));
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral("'12,5x' is not a valid floating point value for field "
                                         "'Monto'")});
    // The text is refused before it reaches the field, so there is no half-made change for a later
    // post to write. The message quotes the display label, Monto, and not the field name.
    EXPECT_FALSE(rows.Modified());
    EXPECT_EQ(model.data(cell(1, "MONTO")).toString(), before);
    rows.Cancel();
    EXPECT_EQ(model.data(cell(1, "MONTO")).toString(), before);
}

TEST_F(DataSetTableModelTest, OnlyWritableFieldsEditAndOnlyAsAutoEditAllows) {
    auto editable = [this](int row, const char* name) {
        return model.flags(cell(row, name)).testFlag(Qt::ItemIsEditable);
    };
    EXPECT_TRUE(editable(0, "NOMBRE"));
    EXPECT_FALSE(editable(0, "DOBLE")) << "calculated";
    // setData has to refuse by itself, since a caller can reach it without asking for the flags
    // first.
    EXPECT_FALSE(model.setData(cell(0, "DOBLE"), QStringLiteral("1")));
    field("CODIGO").setReadOnly(true);
    EXPECT_FALSE(editable(0, "CODIGO")) << "read-only";
    EXPECT_FALSE(model.setData(cell(0, "CODIGO"), QStringLiteral("1")));
    // The refused attempts must not have put the dataset into edit on their way.
    EXPECT_EQ(rows.State(), DataSetState::Browse);

    // Without AutoEdit only the record the dataset already edits takes text.
    source.setAutoEdit(false);
    EXPECT_FALSE(editable(0, "NOMBRE"));
    EXPECT_FALSE(model.setData(cell(0, "NOMBRE"), QStringLiteral("Eva")));
    EXPECT_EQ(rows.State(), DataSetState::Browse);
    // Nothing has moved the cursor, so this edits row 0. That row accepts text now, while row 1
    // still does not.
    rows.Edit();
    EXPECT_TRUE(editable(0, "NOMBRE"));
    EXPECT_FALSE(editable(1, "NOMBRE"));
    EXPECT_TRUE(model.setData(cell(0, "NOMBRE"), QStringLiteral("Eva")));
    EXPECT_EQ(field("NOMBRE").AsString(), QStringLiteral("Eva"));

    rows.Post();
    rows.setReadOnly(true);
    // AutoEdit is turned back on so that the read-only dataset is the one reason left for the
    // refusal.
    source.setAutoEdit(true);
    EXPECT_FALSE(editable(0, "NOMBRE")) << "read-only dataset";
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(DataSetTableModelTest, TheCurrentRecordIsTheCurrentRowBothWays) {
    // The log is attached after SetUp, so it starts without the entries of connecting the model.
    ModelLog log(model);
    rows.MoveBy(2);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("current 2")});
    EXPECT_EQ(model.currentRow(), 2);

    log.entries.clear();
    EXPECT_TRUE(model.setCurrentRow(4));
    EXPECT_EQ(rows.RecNo(), 5);
    // A single entry shows that a move asked for through the model is announced once, not a second
    // time when the dataset reports it back.
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("current 4")});

    // A pending edit is posted on the way; a refused post keeps the record.
    rows.BeforePost = [](DataSet&) { throw ZuveraException(QStringLiteral("Monto requerido")); };
    rows.Edit();
    field("MONTO").setAsFloat(1);
    log.entries.clear();
    // Leaving row 4 needs a post, BeforePost throws, and the model turns the exception into a
    // message and a false result. It announces row 4 again because a view may already have moved
    // its own selection to row 0.
    EXPECT_FALSE(model.setCurrentRow(0));
    EXPECT_EQ(messages.messages(), QStringList{QStringLiteral("Monto requerido")});
    EXPECT_EQ(rows.RecNo(), 5);
    EXPECT_EQ(rows.State(), DataSetState::Edit);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("current 4")}) << "the view is put back";
}

TEST_F(DataSetTableModelTest, ShownViewEmptiesWhenTheDataSetClosesOrGoes) {
    // Held by pointer so that the dataset can be destroyed while its source, model and view are
    // still alive.
    auto owned = std::make_unique<GeneratedRows>(30);
    owned->Open();
    DataSource ownedSource;
    ownedSource.setDataSet(owned.get());
    DataSetTableModel shown;
    shown.setDataSource(&ownedSource);
    QTableView view;
    view.setModel(&shown);
    view.resize(600, 400);
    view.show();
    // Gives the view a current cell in a row that is about to vanish, so the paints below also
    // cover a view that had a position.
    view.setCurrentIndex(shown.index(3, 1));
    view.grab();

    owned->Close();
    EXPECT_EQ(shown.rowCount(), 0);
    EXPECT_EQ(shown.columnCount(), 0);
    view.grab();
    owned->Open();
    EXPECT_EQ(shown.rowCount(), 30);
    view.grab();

    // The dataset goes while open and still attached, and nobody detaches it first. The source and
    // model must let go of it themselves, then report no rows and refuse edits.
    owned.reset();
    EXPECT_EQ(shown.rowCount(), 0);
    EXPECT_EQ(shown.currentRow(), -1);
    EXPECT_FALSE(shown.setData(shown.index(0, 0), QStringLiteral("1")));
    view.grab();
}

// Over the demo PTU records of the real server, a post and a delete are applied there at once
// and still change only their own rows.
TEST(DataSetTableModelOverTheServer, PostAndDeleteAppliedToTheServerMoveOnlyTheirRows) {
    // Declared first so that the session outlives the dataset that uses its connection.
    test::EmbeddedSession session;
    SClientDataSet records;
    records.setRemoteServer(&session.connection());
    records.setProviderName(QStringLiteral("DtsPNmRuvel"));
    // The fixed order matters because the checks name rows by position.
    records.setCommandText(QStringLiteral("SELECT * FROM NM_RUVEL ORDER BY COD_EMPR, COD_EMPL"));
    records.Open();
    DataSource source;
    source.setDataSet(&records);
    DataSetTableModel model;
    model.setDataSource(&source);
    const int count = model.rowCount();
    // Rows 10 and 11 are used below, so the test stops here if too few records came back.
    ASSERT_GT(count, 100);
    ModelLog log(model);

    const int salary = model.columnOf(QStringLiteral("SAL_ANUA"));
    ASSERT_TRUE(model.setData(model.index(10, salary), QStringLiteral("4321.5")));
    records.Post();
    EXPECT_EQ(records.ChangeCount(), 0) << "applied";
    // Moved there, entered edit, took the text, posted.
    EXPECT_EQ(log.entries,
              (QStringList{"current 10", "changed 10-10", "changed 10-10", "changed 10-10"}));
    const QString keyFields =
        QStringLiteral("COD_EMPR;COD_EMPL;NRO_CONT;ANO_PROC;TIP_LIQU;SEC_LIQU");
    // The key is taken while the cursor is still on the edited record; after the reopen it is the
    // means of finding that record again.
    QList<Variant> key;
    for (const QString& name : keyFields.split(u';'))
        key.append(records.FieldByName(name).Value());

    // Moves to row 11 so that the delete spares the edited row 10. The entry this move causes is
    // cleared before the delete is checked.
    records.Next();
    log.entries.clear();
    records.Delete();
    EXPECT_EQ(records.ChangeCount(), 0) << "applied";
    EXPECT_EQ(log.entries, (QStringList{"removed 11", "current 11"}));
    EXPECT_EQ(model.rowCount(), count - 1);

    log.entries.clear();
    records.Close();
    records.Open();
    EXPECT_EQ(log.entries, (QStringList{"reset", "current -1", "reset", "current 0"}));
    // The rows have been fetched anew, so a count still one lower shows that the delete reached
    // the server and not just the local copy.
    EXPECT_EQ(model.rowCount(), count - 1);
    ASSERT_TRUE(records.Locate(keyFields, VarArrayOf(key)));
    EXPECT_EQ(model.data(model.index(model.currentRow(), salary)).toString(),
              QStringLiteral("4321.5"));
}

} // namespace
} // namespace cnm
