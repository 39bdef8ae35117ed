/*
 * Checks the filter of a dataset: which rows an expression lets through, how a bad expression is
 * refused, and how the filter acts on editing, searching and opening. Filter holds the text and
 * Filtered switches it on. Text set while the switch is off is not checked until it is turned on,
 * whereas text set while it is on is checked and applied at once. Most tests share four posted
 * rows and read the result by walking the dataset.
 */
#include "platform/DataSet.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

// The four rows hold the edge cases the expressions need: null dates, a null salary, a zero year,
// two names that begin with "An" and one name with a quote in it.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataSet.setName(QStringLiteral("QryNmRuvel"));
        FieldDefs& defs = dataSet.FieldDefs();
        defs.Add(QStringLiteral("ID"), FieldType::Integer);
        defs.Add(QStringLiteral("SEC_LIQU"), FieldType::Integer);
        defs.Add(QStringLiteral("ANO_PROC"), FieldType::Smallint);
        defs.Add(QStringLiteral("TIP_LIQU"), FieldType::String, 1);
        defs.Add(QStringLiteral("NOMBRE"), FieldType::String, 20);
        defs.Add(QStringLiteral("FEC_PAGO"), FieldType::Date);
        defs.Add(QStringLiteral("SALARIO"), FieldType::Float);
        dataSet.CreateDataSet();
        const DateTime march = DateTime::fromDate(QDate(2024, 3, 5));
        const DateTime april = DateTime::fromDate(QDate(2024, 4, 1));
        append({1, 1, 2023, "N", "Ana", Variant(march), Variant(100.0)});
        append({2, 2, 2023, "R", "Andrés", Variant::null(), Variant(200.0)});
        append({3, 1, 0, "N", "Luis", Variant(april), Variant::null()});
        append({4, 3, 2024, "D", "O'Brien", Variant::null(), Variant(50.5)});
        // Merges the four inserts, so the tests start from rows that are no longer pending
        // changes.
        dataSet.MergeChangeLog();
    }

    // The values go to the fields by position, so their order must be that of the definitions in
    // SetUp.
    void append(const QList<Variant>& values) {
        dataSet.Append();
        for (int i = 0; i < values.size(); ++i) {
            dataSet.Fields()[i].setValue(values[i]);
        }
        dataSet.Post();
    }

    // Walks the cursor from first to last, so it leaves the dataset at its end; a test that needs
    // a current row has to locate it again afterwards.
    QList<int> visibleIds() {
        QList<int> ids;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            ids << dataSet.FieldByName(QStringLiteral("ID")).AsInteger();
        }
        return ids;
    }

    DataSet dataSet;
};

struct FilterCase {
    const char* expression;
    QList<int> ids;
};

// AND binds tighter than OR: "SEC_LIQU = 1 OR SEC_LIQU = 2 AND ANO_PROC = 0" passes rows 1 and 3,
// where grouping the OR first would leave only 3. A null passes neither < nor <>, so row 3 is
// missing from both salary results. A trailing * matches any ending, and text compares with regard
// to case.
TEST_F(FilterTest, ShowsOnlyTheRowsThatPass) {
    const FilterCase cases[] = {
        {" SEC_LIQU = 1", {1, 3}},
        {"ANO_PROC > 0", {1, 2, 4}},
        {"ano_proc > 0 and tip_liqu = 'N'", {1}},
        {"SEC_LIQU = 2 OR SEC_LIQU = 3", {2, 4}},
        {"NOT (SEC_LIQU = 1)", {2, 4}},
        {"not SEC_LIQU = 1 and ANO_PROC <> 0", {2, 4}},
        {"(SEC_LIQU = 1 OR SEC_LIQU = 3) AND ANO_PROC <> 0", {1, 4}},
        {"SEC_LIQU = 1 OR SEC_LIQU = 2 AND ANO_PROC = 0", {1, 3}},
        {"FEC_PAGO IS NULL", {2, 4}},
        {"FEC_PAGO is not null AND SALARIO >= 100", {1}},
        {"SALARIO < 100", {4}},
        {"SALARIO <> 100", {2, 4}},
        {"SALARIO = 50.5", {4}},
        {"ANO_PROC > -1 AND SEC_LIQU <= 1", {1, 3}},
        {"SALARIO > '99.5'", {1, 2}},
        {"NOMBRE = 'An*'", {1, 2}},
        {"NOMBRE <> 'An*'", {3, 4}},
        {"NOMBRE = 'an*'", {}},
        {"NOMBRE = 'ana'", {}},
        {"NOMBRE = 'O''Brien'", {4}},
        {"[NOMBRE] >= 'Luis'", {3, 4}},
        {"FEC_PAGO > '15/03/2024'", {3}},
        {"", {1, 2, 3, 4}},
    };
    for (const FilterCase& test : cases) {
        SCOPED_TRACE(test.expression);
        // Switched off first so that the new text is taken up by the switch and not by setFilter.
        dataSet.setFiltered(false);
        dataSet.setFilter(QString::fromUtf8(test.expression));
        dataSet.setFiltered(true);
        EXPECT_EQ(visibleIds(), test.ids);
        EXPECT_EQ(dataSet.RecordCount(), test.ids.size());
    }
}

TEST_F(FilterTest, RefusesAMalformedExpressionNamingIt) {
    const char* const malformed[] = {
        "SEC_LIQU = ",       "SEC_LIQU = 1 AND",   "(SEC_LIQU = 1", "NOMBRE = 'abc",
        "SEC_LIQU == 1",     "SEC_LIQU = 1 XOR 2", "SEC_LIQU # 1",  "[SEC_LIQU = 1",
        "FEC_PAGO > 'ayer'", "SALARIO = 'mucho'",  "AND = 1",       "SEC_LIQU IS 1",
    };
    for (const char* expression : malformed) {
        SCOPED_TRACE(expression);
        dataSet.setFiltered(false);
        dataSet.setFilter(QString::fromLatin1(expression));
        try {
            dataSet.setFiltered(true);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& error) {
            // Only the start of the message is compared, as more text may follow the quoted
            // expression.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Invalid filter expression '") +
                                                   QString::fromLatin1(expression) + u'\''))
                << error.message().toStdString();
        }
        // A failed switch leaves the filter off and the four rows in view.
        EXPECT_FALSE(dataSet.Filtered());
        EXPECT_EQ(dataSet.RecordCount(), 4);
    }

    // This expression is well formed, so the error names the dataset and the field instead of the
    // expression.
    dataSet.setFilter(QStringLiteral("NOPE = 1"));
    try {
        dataSet.setFiltered(true);
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("QryNmRuvel: Field 'NOPE' not found"));
    }
}

TEST_F(FilterTest, AChangedTextIsTakenOnlyWhenValid) {
    dataSet.setFilter(QStringLiteral("SEC_LIQU = 1"));
    dataSet.setFiltered(true);
    // The bad text is refused before anything is replaced, so the old text and its rows stay in
    // force.
    EXPECT_THROW(dataSet.setFilter(QStringLiteral("SEC_LIQU = ")), EDatabaseError);
    EXPECT_EQ(dataSet.Filter(), QStringLiteral("SEC_LIQU = 1"));
    EXPECT_EQ(visibleIds(), QList<int>({1, 3}));
    dataSet.setFilter(QStringLiteral("SEC_LIQU = 3"));
    EXPECT_EQ(visibleIds(), QList<int>({4}));
}

TEST_F(FilterTest, HiddenRowsAreOutOfReachUntilTheFilterGoes) {
    dataSet.setFilter(QStringLiteral("ANO_PROC > 0"));
    dataSet.setFiltered(true);
    // Row 3 exists but has year 0, so a search does not reach it.
    EXPECT_FALSE(dataSet.Locate(QStringLiteral("ID"), Variant(3)));
    ASSERT_TRUE(dataSet.Locate(QStringLiteral("ID"), Variant(2)));
    Bookmark second = dataSet.Bookmark();

    dataSet.Edit();
    dataSet.FieldByName(QStringLiteral("ANO_PROC")).setAsInteger(0);
    EXPECT_EQ(dataSet.RecordCount(), 3) << "an edited row stays until it is posted";
    dataSet.Post();
    EXPECT_EQ(visibleIds(), QList<int>({1, 4}));
    // The posted year 0 hides the row, and a bookmark to a hidden row is not valid until the row
    // shows again.
    EXPECT_FALSE(dataSet.BookmarkValid(second));

    dataSet.Append();
    EXPECT_EQ(dataSet.visibleRowCount(), 3) << "a new row shows while it is typed";
    dataSet.FieldByName(QStringLiteral("ID")).setAsInteger(5);
    // The year was never filled in, and a null does not pass "ANO_PROC > 0".
    dataSet.Post();
    EXPECT_EQ(dataSet.RecordCount(), 2) << "and goes once posted without passing";

    dataSet.setFiltered(false);
    EXPECT_EQ(visibleIds(), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_TRUE(dataSet.BookmarkValid(second));
}

// A closed dataset can check the syntax but not the field names, so "N = " fails at the switch and
// "M = 1" only when the dataset is created.
TEST(FilterBeforeOpen, AppliesWhenTheDatasetOpens) {
    DataSet dataSet;
    dataSet.FieldDefs().Add(QStringLiteral("N"), FieldType::Integer);
    dataSet.setFilter(QStringLiteral("N = "));
    EXPECT_THROW(dataSet.setFiltered(true), EDatabaseError) << "checked even while closed";
    EXPECT_FALSE(dataSet.Filtered());

    dataSet.setFilter(QStringLiteral("M = 1"));
    dataSet.setFiltered(true);
    EXPECT_THROW(dataSet.CreateDataSet(), EDatabaseError) << "field names are known at open";
    EXPECT_FALSE(dataSet.Active());

    // Filtered is still on after the failed opening, so a new text is enough. Of 1, 2 and 3 two
    // rows pass.
    dataSet.setFilter(QStringLiteral("N > 1"));
    dataSet.CreateDataSet();
    for (int n = 1; n <= 3; ++n) {
        dataSet.Append();
        dataSet.FieldByName(QStringLiteral("N")).setAsInteger(n);
        dataSet.Post();
    }
    EXPECT_EQ(dataSet.RecordCount(), 2);
}

} // namespace
} // namespace cnm
