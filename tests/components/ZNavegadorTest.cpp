// The record navigator over the PTU records of the in-process server's demo data, pressed with
// the mouse and the keyboard.
#include "components/ZNavegador.h"

#include "platform/DataSource.h"
#include "remote/SClientDataSet.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>

// Checks TZNavegador from two sides: which buttons it enables or shows for the dataset's state and
// position, its pending changes and the user's rights, and what the presses do to the records. The
// fixture opens a dataset on the server, connects it through a DataSource and puts the navigator
// in a window above a line edit used for the focus tests. A press changes the dataset, and its new
// state sets the buttons again; a separate dataset reads back what the server holds.
// RecordingDialogs answers confirmations and collects errors, and the PrintTo functions make
// gtest's failure texts readable.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace cnm {

// Writes the set as button names, so that a failed comparison reads PRIMERO, ANTERIOR. It stands
// in cnm, outside the unnamed namespace, because gtest finds it through the namespace of the
// flag's type.
void PrintTo(NavigateButtons buttons, std::ostream* os) {
    QStringList names;
    for (int bit = 0; bit < TZNavegador::buttonCount; ++bit) {
        // Each button is one bit of the set, so shifting 1 goes through them in turn: bit 3 gives
        // the flag 8.
        const auto button = static_cast<NavigateButton>(1 << bit);
        if (buttons.testFlag(button)) {
            names.append(TZNavegador::buttonName(button));
        }
    }
    *os << names.join(", ").toStdString();
}

namespace {

using Button = NavigateButton;

// The buttons are grouped by when they can be used, and the tests add groups up: in the middle of
// the records, moving and browsing are enabled together. At the first or last record two of these
// four drop out.
constexpr NavigateButtons moving = Button::First | Button::Prior | Button::Next | Button::Last;
constexpr NavigateButtons browsing =
    Button::Insert | Button::Delete | Button::Edit | Button::Refresh;
// Enabled while a record is being edited or inserted, when the browsing group is off.
constexpr NavigateButtons editing = Button::Post | Button::Cancel;
// Enabled while posted changes still wait to be sent to the server.
constexpr NavigateButtons changeLog = Button::ApplyUpdates | Button::CancelUpdates;
constexpr NavigateButtons everyButton = moving | browsing | editing | changeLog;

const QString recordsOfCompanyOne = QStringLiteral(
    "SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY COD_EMPL, ANO_PROC, TIP_LIQU");

class ZNavegadorTest : public testing::Test {
protected:
    ZNavegadorTest() {
        records.setName("QryNmRuvel");
        records.setRemoteServer(&session.connection());
        records.setProviderName("DtsPNmRuvel");
        records.setCommandText(recordsOfCompanyOne);
        records.Open();
        source.setDataSet(&records);
        navigator->setDataSource(&source);
        layout->addWidget(navigator);
        // Added after the navigator, so that Shift+Tab from here leads back into the buttons.
        layout->addWidget(elsewhere);
        window.show();
        window.activateWindow();
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    NavigateButtons enabledButtons() const {
        NavigateButtons enabled;
        for (int bit = 0; bit < TZNavegador::buttonCount; ++bit) {
            const auto button = static_cast<Button>(1 << bit);
            enabled.setFlag(button, navigator->button(button)->isEnabled());
        }
        return enabled;
    }

    NavigateButtons shownButtons() const {
        NavigateButtons shown;
        for (int bit = 0; bit < TZNavegador::buttonCount; ++bit) {
            const auto button = static_cast<Button>(1 << bit);
            // Asks whether the button would show whenever the navigator does, so the answer does
            // not depend on the window being visible.
            shown.setFlag(button, navigator->button(button)->isVisibleTo(navigator));
        }
        return shown;
    }

    // Qt passes no mouse press on to a disabled button, so a test has to bring the dataset into
    // the right state first or the press does nothing.
    void press(Button button) { QTest::mouseClick(navigator->button(button), Qt::LeftButton); }

    // Reads through a dataset of its own, since records may hold changes the server has not
    // received. The row is found by its number, so both must have the same rows in the same order;
    // call it with no inserted or deleted rows pending.
    double salaryOnServer() {
        SClientDataSet reader;
        reader.setRemoteServer(&session.connection());
        reader.setProviderName("DtsPNmRuvel");
        reader.setCommandText(recordsOfCompanyOne);
        reader.Open();
        reader.setRecNo(records.RecNo());
        return reader.FieldByName("SAL_ANUA").AsFloat();
    }

    test::EmbeddedSession session;
    SClientDataSet records;
    DataSource source;
    test::RecordingDialogs dialogs;
    QWidget window;
    // The window owns the layout and, through addWidget, the navigator and the line edit, so
    // nothing here is deleted by hand. As window is declared after records and source, the
    // navigator is gone before the data it shows.
    QVBoxLayout* layout = new QVBoxLayout(&window);
    TZNavegador* navigator = new TZNavegador;
    QLineEdit* elsewhere = new QLineEdit;
};

TEST_F(ZNavegadorTest, ButtonsCarryTheSuitesNamesAndHints) {
    const std::pair<Button, const char*> expected[] = {
        {Button::First, "PRIMERO"},
        {Button::Prior, "ANTERIOR"},
        {Button::Next, "PROXIMO"},
        {Button::Last, "ULTIMO"},
        {Button::Insert, "INSERTAR"},
        {Button::Delete, "BORRAR"},
        {Button::Edit, "EDITAR"},
        {Button::Post, "APLICAR"},
        {Button::Cancel, "CANCELAR"},
        {Button::Refresh, "REFRESCAR"},
        {Button::ApplyUpdates, "APLICAR CAMBIOS"},
        {Button::CancelUpdates, "CANCELAR CAMBIOS"},
    };
    const QStringList hints = {"Primer Registro", "Anterior",        "Siguiente",
                               "Último Registro", "Insertar",        "Borrar",
                               "Editar",          "Aplicar",         "Cancelar",
                               "Refrescar",       "Aplicar Cambios", "Cancelar Cambios"};
    EXPECT_EQ(navigator->Hints(), hints);
    const QList<QToolButton*> inOrder = navigator->findChildren<QToolButton*>();
    // Stops the test on a wrong count, because the loop reads the list by position.
    ASSERT_EQ(inOrder.size(), 12);
    for (int position = 0; position < 12; ++position) {
        const auto [button, name] = expected[position];
        SCOPED_TRACE(name);
        QToolButton* shown = navigator->button(button);
        EXPECT_EQ(inOrder[position], shown) << "the buttons keep the suite's order";
        EXPECT_EQ(TZNavegador::buttonName(button), QString::fromUtf8(name));
        EXPECT_EQ(shown->objectName(), QString::fromUtf8(name));
        EXPECT_EQ(shown->toolTip(), hints[position]);
        EXPECT_EQ(shown->statusTip(), hints[position]);
        // A glyph of its own, drawn for both states at both sizes.
        for (int size : {16, 24}) {
            const QImage normal = shown->icon().pixmap(size, QIcon::Normal).toImage();
            const QImage disabled = shown->icon().pixmap(size, QIcon::Disabled).toImage();
            EXPECT_EQ(normal.size(), QSize(size, size));
            EXPECT_NE(normal, disabled);
            EXPECT_NE(normal, QImage(size, size, normal.format()));
        }
        // Comparing with the earlier buttons alone is enough to cover each of the 66 pairs once.
        for (int other = 0; other < position; ++other) {
            EXPECT_NE(inOrder[other]->icon().pixmap(16).toImage(),
                      shown->icon().pixmap(16).toImage())
                << "the same glyph as " << inOrder[other]->objectName().toStdString();
        }
    }
}

TEST_F(ZNavegadorTest, EnabledButtonsFollowTheDataSetsStateAndPosition) {
    struct Step {
        const char* what;
        std::function<void()> act;
        NavigateButtons enabled;
    };
    // Each step starts where the one before left off, so their order counts. Editing the last
    // record leaves First and Prior enabled, whereas an inserted record counts as neither first
    // nor last, and all four moving buttons are on.
    const Step steps[] = {
        {"browsing the first record", [] {}, Button::Next | Button::Last | browsing},
        {"in the middle", [&] { press(Button::Next); }, moving | browsing},
        {"on the last record", [&] { press(Button::Last); },
         Button::First | Button::Prior | browsing},
        {"editing", [&] { press(Button::Edit); }, Button::First | Button::Prior | editing},
        {"back browsing", [&] { press(Button::Cancel); }, Button::First | Button::Prior | browsing},
        {"inserting", [&] { press(Button::Insert); }, moving | editing},
        {"with a pending change",
         [&] {
             press(Button::Cancel);
             // Without this, Post would send the change straight to the server and the change log
             // would stay empty.
             records.setAutoApply(false);
             press(Button::First);
             records.Edit();
             records.FieldByName("DIA_LABO").setAsInteger(11);
             press(Button::Post);
         },
         Button::Next | Button::Last | browsing | changeLog},
        // Reverting the rows leaves the dataset off its first-record mark.
        {"changes cancelled", [&] { press(Button::CancelUpdates); }, moving | browsing},
        {"a read-only dataset",
         [&] {
             records.setReadOnly(true);
             press(Button::Next);
         },
         moving | Button::Refresh},
        {"an empty dataset",
         [&] {
             records.setReadOnly(false);
             // The condition is never true, so the dataset opens with its columns but no records:
             // there is nothing to move to, edit or delete.
             records.setCommandText("SELECT * FROM NM_RUVEL WHERE 1=0");
             records.Open();
         },
         Button::Insert | Button::Refresh},
        {"a closed dataset", [&] { records.Close(); }, {}},
        {"no data source",
         [&] {
             // Opened again, so that the missing data source, and not a closed dataset, is what
             // disables the buttons.
             records.Open();
             navigator->setDataSource(nullptr);
         },
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(enabledButtons(), step.enabled);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

TEST_F(ZNavegadorTest, ButtonsRunTheirCommandsOnTheServersRecords) {
    const int count = records.RecordCount();
    press(Button::Last);
    EXPECT_EQ(records.RecNo(), count);
    press(Button::Prior);
    press(Button::First);
    press(Button::Next);
    EXPECT_EQ(records.RecNo(), 2);

    press(Button::Edit);
    // Derived from the present value, so the posted salary is sure to differ from the stored one.
    const double salary = records.FieldByName("SAL_ANUA").AsFloat() + 100;
    records.FieldByName("SAL_ANUA").setAsFloat(salary);
    press(Button::Post);
    EXPECT_EQ(records.State(), DataSetState::Browse);
    // AutoApply was left on, so the post alone must have reached the server.
    EXPECT_DOUBLE_EQ(salaryOnServer(), salary);

    // Someone else changes the record; refreshing shows it and stays on it.
    {
        SClientDataSet other;
        other.setRemoteServer(&session.connection());
        other.setProviderName("DtsPNmRuvel");
        other.setCommandText(recordsOfCompanyOne);
        other.Open();
        // The same record number as the navigator's, so both datasets work on one record.
        other.setRecNo(2);
        other.Edit();
        other.FieldByName("SAL_ANUA").setAsFloat(salary + 1);
        other.Post();
    }
    press(Button::Next);
    press(Button::Prior);
    press(Button::Refresh);
    EXPECT_EQ(records.RecNo(), 2);
    EXPECT_DOUBLE_EQ(records.FieldByName("SAL_ANUA").AsFloat(), salary + 1);

    // Delete asks first; No keeps the record.
    dialogs.answerConfirmations(false);
    press(Button::Delete);
    EXPECT_EQ(dialogs.questions(), QStringList({"¿Borrar registro?"}));
    EXPECT_EQ(records.RecordCount(), count);
    dialogs.answerConfirmations(true);
    press(Button::Delete);
    EXPECT_EQ(records.RecordCount(), count - 1);
    navigator->setConfirmDelete(false);
    press(Button::Delete);
    // Two questions for three presses: the first was answered No, the second Yes, and the third
    // press no longer asked.
    EXPECT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(records.RecordCount(), count - 2);

    // A record the dataset refuses: the error is shown and the insert stays for mending.
    press(Button::Insert);
    press(Button::Post);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains("must have a value"))
        << dialogs.messages().first().toStdString();
    EXPECT_EQ(records.State(), DataSetState::Insert);
    press(Button::Cancel);
    // Cancelling drops the unfinished record, which leaves the count as it was after the two
    // deletions.
    EXPECT_EQ(records.RecordCount(), count - 2);
}

TEST_F(ZNavegadorTest, TheChangeLogIsAppliedOrCancelled) {
    records.setAutoApply(false);
    const double before = records.FieldByName("SAL_ANUA").AsFloat();
    // Cancelling goes first because it leaves the old value on both sides, so the second pass
    // starts from the same point. The salary checked after the loop can then only come from
    // applying.
    for (Button finish : {Button::CancelUpdates, Button::ApplyUpdates}) {
        press(Button::Edit);
        records.FieldByName("SAL_ANUA").setAsFloat(before + 50);
        press(Button::Post);
        EXPECT_EQ(records.ChangeCount(), 1);
        // The post went no further than the change log, so the server still has the old salary in
        // both passes.
        EXPECT_DOUBLE_EQ(salaryOnServer(), before);
        press(finish);
        EXPECT_EQ(records.ChangeCount(), 0);
        EXPECT_FALSE(enabledButtons() & changeLog);
    }
    EXPECT_DOUBLE_EQ(records.FieldByName("SAL_ANUA").AsFloat(), before + 50);
    EXPECT_DOUBLE_EQ(salaryOnServer(), before + 50);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

TEST_F(ZNavegadorTest, RightsHideTheButtonsOfWhatTheUserMayNotDo) {
    using Right = UserRight;
    struct Case {
        const char* what;
        UserRights granted;
        NavigateButtons shown;
    };
    // Without the Query right, Edit goes together with the moving buttons. Post, Cancel and the
    // change-log buttons disappear in the rows that grant none of Edit, Insert and Delete, where
    // there is nothing to save. Refresh stays in every row.
    const Case cases[] = {
        {"everything", Right::Edit | Right::Insert | Right::Delete | Right::Query, everyButton},
        {"no edit", Right::Insert | Right::Delete | Right::Query,
         everyButton & ~NavigateButtons(Button::Edit)},
        {"no insert", Right::Edit | Right::Delete | Right::Query,
         everyButton & ~NavigateButtons(Button::Insert)},
        {"no delete", Right::Edit | Right::Insert | Right::Query,
         everyButton & ~NavigateButtons(Button::Delete)},
        {"no query", Right::Edit | Right::Insert | Right::Delete,
         everyButton & ~(moving | Button::Edit)},
        {"query only", Right::Query, moving | Button::Refresh},
        {"nothing", {}, Button::Refresh},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Shown again before each case, so that buttons hidden by the previous one do not carry
        // over.
        navigator->setVisibleButtons(everyButton);
        navigator->hideButtonsDeniedBy(entry.granted);
        EXPECT_EQ(shownButtons(), entry.shown);
        EXPECT_EQ(navigator->VisibleButtons(), entry.shown);
    }
    // A hidden button does nothing, even when asked directly.
    navigator->BtnClick(Button::Delete);
    navigator->BtnClick(Button::Insert);
    EXPECT_EQ(records.State(), DataSetState::Browse);
    EXPECT_TRUE(dialogs.questions().isEmpty());
}

TEST_F(ZNavegadorTest, TheKeyboardReachesAndPressesTheButtons) {
    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key_Backtab);
    QWidget* focused = QApplication::focusWidget();
    // On the first record Next, Last, Insert, Delete, Edit and Refresh are enabled. Going
    // backwards, the focus passes over the disabled buttons after Refresh.
    ASSERT_EQ(focused, navigator->button(Button::Refresh)) << "the last enabled button";
    QTest::keyClick(focused, Qt::Key_Right);
    // First and Prior are disabled on the first record, so the wrap ends at Next.
    EXPECT_EQ(QApplication::focusWidget(), navigator->button(Button::Next))
        << "Right wraps round to the first enabled button";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(records.RecNo(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // On record 2 Prior has become enabled, so Left stops there.
    EXPECT_EQ(QApplication::focusWidget(), navigator->button(Button::Prior));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(records.RecNo(), 1);
}

TEST_F(ZNavegadorTest, ADataSetFreedWhileShownDisablesEverything) {
    auto shortLived = std::make_unique<SClientDataSet>();
    shortLived->setRemoteServer(&session.connection());
    shortLived->setProviderName("DtsPNmRuvel");
    shortLived->setCommandText(recordsOfCompanyOne);
    shortLived->Open();
    // The navigator stays connected to the same DataSource and has to follow the exchange of the
    // dataset behind it.
    source.setDataSet(shortLived.get());
    // Shows that buttons were enabled before the dataset goes; otherwise the empty set below would
    // prove nothing.
    ASSERT_TRUE(enabledButtons() & browsing);
    shortLived.reset();
    EXPECT_EQ(enabledButtons(), NavigateButtons());
    // Each command is also asked for directly and, with the dataset gone, must end without an
    // error dialog.
    for (int bit = 0; bit < TZNavegador::buttonCount; ++bit) {
        navigator->BtnClick(static_cast<Button>(1 << bit));
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ZNavegadorTest, Screenshots) {
    window.resize(window.sizeHint());
    // Leaves the first record, so that the moving buttons are drawn enabled in the browsing
    // picture.
    press(Button::Next);
    test::saveScreenshot(*navigator, "navigator-browsing");
    press(Button::Edit);
    test::saveScreenshot(*navigator, "navigator-editing");
    press(Button::Cancel);
}

} // namespace
} // namespace cnm
