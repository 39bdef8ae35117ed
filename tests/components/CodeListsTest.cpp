// The list and combo boxes that carry a code behind each item, and the combo bound to a field
// of codes, over an in-memory client dataset.
#include "components/DBCmbCodigoBox.h"
#include "components/ZsCmbCodigo.h"
#include "components/ZsListCodigo.h"
#include "platform/ClientDataSet.h"
#include "platform/DataSource.h"
#include "tests/platform/ui/RecordingDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the global
// namespace beside QString; inside cnm, a failed comparison would not print the text in quotes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace cnm {
namespace {

// Shared by the list and the combo. The box must arrive with three items and none selected: only
// two codes are set, so row 2 is the item left without one.
template <class CodeBox> void expectCodesPairedWithItems(CodeBox& box) {
    QStringList codes = {"0", "1"};
    box.setCodigos(codes);
    codes[0] = "changed";
    EXPECT_EQ(box.Codigos().Lines(), QStringList({"0", "1"})) << "the lines are copied";
    EXPECT_EQ(box.selectedCode(), "") << "nothing selected";
    box.setCurrentRow(1);
    EXPECT_EQ(box.selectedCode(), "1");
    box.setCurrentRow(2);
    EXPECT_EQ(box.selectedCode(), "") << "an item without a code";
}

// Gives the combo the row setter under the name the list uses, so that one template serves both.
struct ComboRows : TZsCmbCodigo {
    void setCurrentRow(int row) { setCurrentIndex(row); }
};

TEST(CodeListsTest, ListAndComboGiveTheCodeOfTheSelectedItem) {
    TZsListCodigo list;
    list.addItems({"Alta", "Media", "Baja"});
    expectCodesPairedWithItems(list);
    ComboRows combo;
    combo.addItems({"Alta", "Media", "Baja"});
    // QComboBox selects the first item added to an empty box, so the selection is cleared here;
    // otherwise the first check would get "0" instead of an empty code.
    combo.setCurrentIndex(-1);
    expectCodesPairedWithItems(combo);
}

// Alerts with a priority code, as the notes form keeps them.
class DBCmbCodigoBoxTest : public testing::Test {
protected:
    // The three records cover a listed code ("1", second in the codes, hence "Media"), an unlisted
    // one ("7") and an empty one. The cursor is left on the first.
    DBCmbCodigoBoxTest() {
        alerts.addField("ASUNTO", FieldType::String, 30);
        alerts.addField("PRI_ALER", FieldType::String, 1).setDisplayLabel("Prioridad");
        alerts.CreateDataSet();
        for (const char* code : {"1", "7", ""}) {
            alerts.Append();
            alerts.FieldByName("ASUNTO").setAsString("Aviso");
            alerts.FieldByName("PRI_ALER").setAsString(code);
            alerts.Post();
        }
        // Folds the appended records into the base data, so that ChangeCount() starts from zero
        // and counts only what a test does.
        alerts.MergeChangeLog();
        alerts.First();
        source.setDataSet(&alerts);

        priority->setDataSource(&source);
        priority->setDataField("PRI_ALER");
        priority->setItems({"Alta", "Media", "Baja"});
        priority->setCodigos({"0", "1", "2"});
        layout->addWidget(priority);
        layout->addWidget(elsewhere);
        window.show();
        window.activateWindow();
        // Key events and focus changes depend on an active window. EXPECT is used because ASSERT
        // returns from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QString code() const { return alerts.FieldByName("PRI_ALER").Text(); }

    // Drops any unposted edit before moving, so the search runs over the stored values.
    void gotoCode(const QString& wanted) {
        alerts.Cancel();
        EXPECT_TRUE(alerts.Locate("PRI_ALER", wanted));
    }

    // Ctrl+A selects the old text so that typing replaces it, and Tab moves the focus on to the
    // other edit, which ends the entry.
    void typeText(const QString& text) {
        priority->setFocus();
        QTest::keyClick(priority, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(priority, text);
        QTest::keyClick(priority, Qt::Key_Tab);
    }

    // Members are destroyed in reverse order: the window, which owns the widgets put in its
    // layout, goes before the data source and dataset the combo is bound to.
    ClientDataSet alerts;
    DataSource source;
    test::RecordingDialogs dialogs;
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    TDBCmbCodigoBox* priority = new TDBCmbCodigoBox;
    QLineEdit* elsewhere = new QLineEdit;
};

TEST_F(DBCmbCodigoBoxTest, TheFieldsCodeSelectsItsItemAndAPickWritesTheItemsCode) {
    EXPECT_EQ(priority->DropDownCount(), 8);
    EXPECT_EQ(priority->currentText(), "Media");
    priority->setFocus();
    QTest::keyClick(priority, Qt::Key_Down);
    EXPECT_EQ(code(), "2");
    EXPECT_EQ(priority->currentText(), "Baja");
    QTest::keyClick(priority, Qt::Key_Up);
    QTest::keyClick(priority, Qt::Key_Up);
    EXPECT_EQ(code(), "0");
    alerts.Post();
    EXPECT_EQ(code(), "0");

    // Posting has returned the dataset to browsing, so without auto-edit the key cannot open an
    // edit and the combo must stay on "Alta".
    source.setAutoEdit(false);
    QTest::keyClick(priority, Qt::Key_Down);
    EXPECT_EQ(alerts.State(), DataSetState::Browse);
    EXPECT_EQ(code(), "0");
    EXPECT_EQ(priority->currentText(), "Alta");
}

TEST_F(DBCmbCodigoBoxTest, ACodeNotAmongTheCodesSelectsNothingAndNothingIsWritten) {
    for (const QString& unlisted : {QStringLiteral("7"), QString()}) {
        SCOPED_TRACE(unlisted.toStdString());
        gotoCode(unlisted);
        EXPECT_EQ(priority->currentIndex(), -1);
        EXPECT_EQ(priority->currentText(), "");

        // Passing through the control, while browsing and while editing, changes nothing.
        priority->setFocus();
        QTest::keyClick(priority, Qt::Key_Tab);
        EXPECT_EQ(alerts.State(), DataSetState::Browse);
        // With the record already open for editing, a write made on leaving the combo would
        // succeed and show up in Modified().
        alerts.Edit();
        priority->setFocus();
        QTest::keyClick(priority, Qt::Key_Tab);
        EXPECT_FALSE(alerts.Modified());
        alerts.Post();
        EXPECT_EQ(code(), unlisted);
        EXPECT_EQ(alerts.ChangeCount(), 0);
    }
    // An item with an empty code is not selected by an empty field either.
    priority->setCodigos({"0", "", "2"});
    // The cursor is still on the empty record from the last pass, so field and second code are
    // both empty, yet they must not match.
    EXPECT_EQ(priority->currentIndex(), -1);
}

TEST_F(DBCmbCodigoBoxTest, TheEditPartIsReadOnlyUntilTheRecordIsEdited) {
    ASSERT_NE(priority->lineEdit(), nullptr);
    EXPECT_TRUE(priority->lineEdit()->isReadOnly());
    // Auto-edit is on here, so typing itself opens the record and lifts the read-only state;
    // Cancel() below brings it back.
    typeText("Baja");
    EXPECT_FALSE(priority->lineEdit()->isReadOnly());
    EXPECT_EQ(code(), "2");
    typeText("Ninguna");
    EXPECT_EQ(code(), "") << "a text that names no item writes no code";
    alerts.Cancel();
    EXPECT_TRUE(priority->lineEdit()->isReadOnly());

    source.setAutoEdit(false);
    gotoCode("1");
    typeText("Alta");
    EXPECT_EQ(priority->currentText(), "Media");
    EXPECT_EQ(code(), "1");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Codes follow their items, not the displayed rows. Up from "Media" in row 2 reaches "Baja" in row
// 1 and must write "2"; pairing by displayed row would write "0", the second code given.
TEST_F(DBCmbCodigoBoxTest, SortedItemsKeepTheirCodes) {
    priority->setItems({"Media", "Alta", "Baja"});
    priority->setCodigos({"1", "0", "2"});
    priority->setSorted(true);
    QStringList shown;
    for (int item = 0; item < priority->count(); ++item) {
        shown.append(priority->itemText(item));
    }
    EXPECT_EQ(shown, QStringList({"Alta", "Baja", "Media"}));
    EXPECT_EQ(priority->currentText(), "Media");
    EXPECT_EQ(priority->Items().Lines(), QStringList({"Media", "Alta", "Baja"}));
    priority->setFocus();
    QTest::keyClick(priority, Qt::Key_Up);
    EXPECT_EQ(priority->currentText(), "Baja");
    EXPECT_EQ(code(), "2");
}

TEST_F(DBCmbCodigoBoxTest, AReadOnlyComboNeverEdits) {
    priority->setStyle(DBComboBox::ComboStyle::DropDownList);
    EXPECT_EQ(priority->lineEdit(), nullptr);
    priority->setReadOnly(true);
    EXPECT_FALSE(priority->isEnabled());
    QTest::keyClick(priority, Qt::Key_Down);
    QTest::mouseClick(priority, Qt::LeftButton);
    EXPECT_EQ(alerts.State(), DataSetState::Browse);
    priority->setReadOnly(false);
    // The same key now moves "1" to "2", which shows that the read-only state alone held it back
    // before.
    priority->setFocus();
    QTest::keyClick(priority, Qt::Key_Down);
    EXPECT_EQ(code(), "2");
}

} // namespace
} // namespace cnm
