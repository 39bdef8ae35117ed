/*
 * Drives the Qt dialogs behind dialogs() as a user would and checks what they show and what each
 * call returns. A dialog call does not return until its modal window is answered, so a test first
 * gives whenModalShown a callback that inspects and answers the window, and only then makes the
 * call. The base fixture swaps the installed dialogs for each test, and the derived one adds a
 * dataset with a pending change and a server error to reconcile. Tests that only look at contents
 * build ReconcileErrorDialog directly and never show it.
 */
#include "platform/ui/QtDialogs.h"

#include "platform/ui/ReconcileErrorDialog.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

using test::whenModalShown;

// The caption must match exactly, and null comes back when no button has it. The button type
// matters too: the reconcile dialog has both a radio button and a push button captioned
// "Cancelar", and only the template argument tells them apart.
template <class Button> Button* findButton(QWidget& dialog, const QString& text) {
    for (Button* button : dialog.findChildren<Button*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// The ASSERT needs a void function and leaves only this helper, so a caller carries on after a
// missing button with the failure already recorded.
void clickPushButton(QWidget& dialog, const QString& text) {
    QPushButton* button = findButton<QPushButton>(dialog, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    button->click();
}

void pickAction(QWidget& dialog, const QString& caption) {
    QRadioButton* radio = findButton<QRadioButton>(dialog, caption);
    ASSERT_NE(radio, nullptr) << caption.toStdString();
    radio->click();
}

// As the keyboard delivers it: to the focused control, which passes it up when unused.
void pressKey(QWidget& dialog, Qt::Key key) {
    // A dialog without a focused child reports no focus widget; the key then goes to the dialog
    // itself.
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack.
    QApplication::sendEvent(target, &press);
}

// Installs the product's dialogs for the test and puts back whatever was there.
class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Takes the current dialogs out before the Qt ones go in, so that TearDown has them to put
        // back.
        previous = setDialogs(nullptr);
        installQtDialogs();
    }
    void TearDown() override { setDialogs(std::move(previous)); }

    std::unique_ptr<Dialogs> previous;
};

TEST_F(QtDialogsTest, InstallsQtDialogs) {
    // The cast gives null for any other Dialogs class, so this checks the installed type and not
    // merely that something is installed.
    EXPECT_NE(dynamic_cast<QtDialogs*>(&dialogs()), nullptr);
}

TEST_F(QtDialogsTest, ShowMessageReturnsAfterAceptar) {
    // Proves that the callback ran to its end. Without it, a ShowMessage that showed no window at
    // all would pass.
    bool shown = false;
    whenModalShown([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        // Leaves only the callback; shown then stays false and the check after the call fails too.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->windowTitle(), QApplication::applicationName());
        EXPECT_EQ(box->text(), QStringLiteral("Proceso terminado"));
        EXPECT_EQ(box->buttons().size(), 1);
        shown = true;
        clickPushButton(modal, QStringLiteral("Aceptar"));
    });
    dialogs().ShowMessage(QStringLiteral("Proceso terminado"));
    EXPECT_TRUE(shown);
}

TEST_F(QtDialogsTest, ConfirmIsTrueOnlyForSi) {
    struct Case {
        const char* name;
        std::function<void(QWidget&)> answer;
        bool expected;
    };
    // Each entry pairs one way of answering with the result Confirm must give; three of the four
    // must come out false.
    const Case cases[] = {
        {"Sí", [](QWidget& modal) { clickPushButton(modal, QStringLiteral("Sí")); }, true},
        {"No", [](QWidget& modal) { clickPushButton(modal, QStringLiteral("No")); }, false},
        {"Esc", [](QWidget& modal) { pressKey(modal, Qt::Key_Escape); }, false},
        // No is the default button.
        {"Enter", [](QWidget& modal) { pressKey(modal, Qt::Key_Return); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new callback is set up before each Confirm. It holds c by reference, which is still
        // alive because the call ends within the same turn of the loop.
        whenModalShown([&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->windowTitle(), QApplication::applicationName());
            EXPECT_EQ(box->text(), QStringLiteral("¿Borrar el registro?"));
            c.answer(modal);
        });
        EXPECT_EQ(dialogs().Confirm(QStringLiteral("¿Borrar el registro?")), c.expected);
    }
}

// A row read as ID 7 / Ana / 15-03-2024 / a photo, then renamed, which the server refused
// because someone else changed it meanwhile.
class ReconcileErrorDialogTest : public QtDialogsTest {
protected:
    void SetUp() override {
        QtDialogsTest::SetUp();
        dataSet.FieldDefs().Add(QStringLiteral("ID"), FieldType::Integer);
        dataSet.FieldDefs().Add(QStringLiteral("NOMBRE"), FieldType::String, 40);
        dataSet.FieldDefs().Add(QStringLiteral("ALTA"), FieldType::Date);
        dataSet.FieldDefs().Add(QStringLiteral("FOTO"), FieldType::Blob);
        dataSet.CreateDataSet();
        dataSet.Append();
        dataSet.FieldByName(QStringLiteral("ID")).setAsInteger(7);
        dataSet.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("Ana"));
        dataSet.FieldByName(QStringLiteral("ALTA")).setValue(Variant(march15));
        dataSet.FieldByName(QStringLiteral("FOTO")).setValue(Variant(QByteArray("\x89PNG")));
        dataSet.Post();
        // Makes the values posted so far the original ones. The edit that follows is then the only
        // pending change, so NOMBRE has "Ana" as its original value and "Ana María" as its
        // modified one.
        dataSet.MergeChangeLog();
        dataSet.Edit();
        dataSet.FieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("Ana María"));
        dataSet.Post();
        error.message = QStringLiteral("El registro fue modificado por otro usuario");
        // One value per field, in the order the fields were defined. The name and the date differ
        // from both versions in the dataset, so a table column filled from the wrong source shows
        // up.
        error.currentValues = {Variant(7), Variant(QStringLiteral("Ana Luisa")),
                               Variant(DateTime::fromDate(QDate(2024, 4, 1))),
                               Variant(QByteArray("GIF8"))};
    }

    // Reads the cells as text, the field name first. Each cell must hold an item, even a blank
    // one, because item() gives null where none was set.
    static QStringList tableRow(const ReconcileErrorDialog& dialog, int row) {
        auto* table = dialog.findChild<QTableWidget*>();
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            cells.append(table->item(row, column)->text());
        }
        return cells;
    }

    // Answers the dialog opened through dialogs() by picking the caption and accepting. An empty
    // caption touches no radio button, so the result is the preselected action.
    ReconcileAction askPicking(const QString& caption) {
        whenModalShown([&](QWidget& modal) {
            EXPECT_EQ(modal.objectName(), QStringLiteral("ReconcileErrorForm"));
            if (!caption.isEmpty()) {
                pickAction(modal, caption);
            }
            clickPushButton(modal, QStringLiteral("Aceptar"));
        });
        return dialogs().ReconcileErrorAction(dataSet, UpdateKind::Modify, error);
    }

    const DateTime march15 = DateTime::fromDate(QDate(2024, 3, 15));
    ClientDataSet dataSet;
    ReconcileError error;
};

TEST_F(ReconcileErrorDialogTest, ReturnsTheChosenAction) {
    // The first case picks nothing and the second picks "Omitir"; both must give Skip, which ties
    // the default to that button.
    const struct {
        const char* caption;
        ReconcileAction expected;
    } cases[] = {
        {"", ReconcileAction::Skip},
        {"Omitir", ReconcileAction::Skip},
        {"Cancelar", ReconcileAction::Cancel},
        {"Corregir", ReconcileAction::Correct},
        {"Actualizar", ReconcileAction::Refresh},
        {"Fusionar", ReconcileAction::Merge},
        {"Abortar", ReconcileAction::Abort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(askPicking(QString::fromUtf8(c.caption)), c.expected);
    }
}

// Each way out comes after "Corregir" was picked, so Abort shows that the pick is dropped unless
// the dialog is accepted. "Cancelar" here is the push button, not the radio button of the same
// caption, which stands for ReconcileAction::Cancel.
TEST_F(ReconcileErrorDialogTest, ClosingWithoutAceptarAborts) {
    const struct {
        const char* name;
        std::function<void(QWidget&)> close;
    } cases[] = {
        {"Esc", [](QWidget& modal) { pressKey(modal, Qt::Key_Escape); }},
        {"Cancelar button",
         [](QWidget& modal) { clickPushButton(modal, QStringLiteral("Cancelar")); }},
        {"window closed", [](QWidget& modal) { modal.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        whenModalShown([&](QWidget& modal) {
            pickAction(modal, QStringLiteral("Corregir"));
            c.close(modal);
        });
        EXPECT_EQ(dialogs().ReconcileErrorAction(dataSet, UpdateKind::Modify, error),
                  ReconcileAction::Abort);
    }
}

TEST_F(ReconcileErrorDialogTest, ShowsTheKindTheMessageAndSkipFirst) {
    const struct {
        UpdateKind kind;
        const char* text;
    } cases[] = {
        {UpdateKind::Modify, "Modificado"},
        {UpdateKind::Insert, "Insertado"},
        {UpdateKind::Delete, "Borrado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Built but never run, so chosenAction() here reports the state before any click.
        ReconcileErrorDialog dialog(dataSet, c.kind, error);
        EXPECT_EQ(dialog.objectName(), QStringLiteral("ReconcileErrorForm"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error de actualización"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("UpdateKind"))->text(),
                  QString::fromUtf8(c.text));
        auto* message = dialog.findChild<QPlainTextEdit*>();
        EXPECT_EQ(message->toPlainText(), error.message);
        EXPECT_TRUE(message->isReadOnly());
        EXPECT_EQ(dialog.chosenAction(), ReconcileAction::Skip);
        EXPECT_TRUE(findButton<QRadioButton>(dialog, QStringLiteral("Omitir"))->isChecked());
    }
}

// One row per field, with the columns name, server, original and modified. For NOMBRE that is "Ana
// Luisa" from the error, then "Ana" and "Ana María" from the dataset. Dates read day first, so 1
// April 2024 shows as 01/04/2024, and a blob shows as a marker instead of its bytes.
TEST_F(ReconcileErrorDialogTest, TableShowsServerOriginalAndModifiedValues) {
    ReconcileErrorDialog dialog(dataSet, UpdateKind::Modify, error);
    auto* table = dialog.findChild<QTableWidget*>();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(tableRow(dialog, 0), QStringList({"ID", "7", "7", "7"}));
    EXPECT_EQ(tableRow(dialog, 1), QStringList({"NOMBRE", "Ana Luisa", "Ana", "Ana María"}));
    EXPECT_EQ(tableRow(dialog, 2), QStringList({"ALTA", "01/04/2024", "15/03/2024", "15/03/2024"}));
    EXPECT_EQ(tableRow(dialog, 3), QStringList({"FOTO", "(BLOB)", "(BLOB)", "(BLOB)"}));
}

// The server's list may be shorter than the field list. With only Variant(7), the ID row shows "7"
// and the NOMBRE row has a blank server cell, while the original and modified cells stay filled.
TEST_F(ReconcileErrorDialogTest, MissingServerValuesLeaveTheirCellsBlank) {
    const struct {
        const char* name;
        QList<Variant> currentValues;
    } cases[] = {
        {"none (the row is gone)", {}},
        {"fewer than the fields", {Variant(7)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        error.currentValues = c.currentValues;
        ReconcileErrorDialog dialog(dataSet, UpdateKind::Delete, error);
        // Cell 1 is the server column.
        EXPECT_EQ(tableRow(dialog, 0)[1], c.currentValues.isEmpty() ? "" : "7");
        EXPECT_EQ(tableRow(dialog, 1), QStringList({"NOMBRE", "", "Ana", "Ana María"}));
        // Goes through dialogs() with the same short list, so the dialog must also run and be
        // answered without those values.
        EXPECT_EQ(askPicking(QStringLiteral("Actualizar")), ReconcileAction::Refresh);
    }
}

TEST_F(ReconcileErrorDialogTest, ServerValuesOfAnyTypeShowAsText) {
    // The value always lands in the row of ID, an Integer field, yet the text follows the value's
    // own type: 2.5 shows as "2.5" and is not cut to 2. Array elements are converted one by one
    // and joined with a comma and a space. The byte value gives its length because it starts with
    // a zero byte, which would otherwise end it.
    const struct {
        const char* name;
        Variant value;
        const char* text;
    } cases[] = {
        {"null", Variant::null(), ""},
        {"float", Variant(2.5), "2.5"},
        {"boolean", Variant(true), "True"},
        {"date and time", Variant(DateTime::fromDateTime(QDate(2024, 3, 15), QTime(8, 30))),
         "15/03/2024 08:30:00"},
        {"bytes", Variant(QByteArray("\x00\x01", 2)), "(BLOB)"},
        {"array", VarArrayOf({Variant(1), Variant("a"), Variant(QByteArray("x"))}), "1, a, (BLOB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        error.currentValues = {c.value};
        ReconcileErrorDialog dialog(dataSet, UpdateKind::Modify, error);
        EXPECT_EQ(tableRow(dialog, 0)[1], QString::fromUtf8(c.text));
    }
}

// Without open records the original and modified cells are blank, but the rows keep their field
// names and the server values, and the chosen action is still returned.
TEST_F(ReconcileErrorDialogTest, ClosedDataSetShowsOnlyTheServerValues) {
    dataSet.Close();
    ReconcileErrorDialog dialog(dataSet, UpdateKind::Modify, error);
    EXPECT_EQ(tableRow(dialog, 1), QStringList({"NOMBRE", "Ana Luisa", "", ""}));
    EXPECT_EQ(askPicking(QStringLiteral("Fusionar")), ReconcileAction::Merge);
}

} // namespace
} // namespace cnm
