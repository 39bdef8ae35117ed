// The query-by-example button and its dialog on the PTU records, driven with key and mouse
// events, through the in-process server on fresh demo data.
#include "components/QbeGrid.h"
#include "components/QbeQueryFile.h"
#include "components/TZQBE.h"
#include "components/TZSDBQbe.h"
#include "components/ZsCmbCodigo.h"
#include "components/ZsFecha.h"
#include "forms/master/SessionCompany.h"
#include "platform/Field.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "tests/components/CalendarDriver.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// Column positions in StringGrid1. Rows are found by the text in the reference column; column 0 is
// clicked to pick a field without entering its expression, and column 2 holds the type.
constexpr int expressionColumn = 1;
constexpr int referenceColumn = 3;

// What a user does in the dialog, through mouse and key events.
struct QbeUser {
    // Borrowed from the running button click: a QbeUser must not be kept after the callback that
    // received it.
    TZQBE& dialog;

    // Returns the first row whose reference matches exactly. A missing reference records a failure
    // and gives -1, which is not a usable row.
    int rowOf(const QString& reference) const {
        QbeGrid& grid = dialog.StringGrid1();
        for (int row = 0; row < grid.rowCount(); ++row)
            if (grid.text(row, referenceColumn) == reference)
                return row;
        ADD_FAILURE() << "no row for " << reference.toStdString();
        return -1;
    }

    // The cell must hold an item. It is scrolled into view first, because the click goes to a
    // point of the viewport and a cell outside it would not be hit.
    void clickCell(QbeGrid& grid, int row, int column) const {
        QTableWidgetItem* cell = grid.item(row, column);
        grid.scrollToItem(cell);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(cell).center());
    }

    // Types into the widget that has the focus, as the keyboard does.
    void type(const QString& text) const {
        // The focus is asked for again at each key: the first key can open the cell's editor,
        // which then receives the rest. Characters go through toLatin1, so the text must stay
        // within Latin-1.
        for (const QChar c : text)
            QTest::keyClick(dialog.focusWidget(), c.toLatin1());
    }

    // Leaves the cell being edited: whatever the user does next ends the edit.
    void typeExpression(const QString& reference, const QString& text) const {
        // The edit is still open on return, with the focus in the cell's editor. A following
        // pressEnter or Escape therefore reaches the editor first.
        clickCell(dialog.StringGrid1(), rowOf(reference), expressionColumn);
        type(text);
    }

    QString expression(const QString& reference) const {
        return dialog.StringGrid1().text(rowOf(reference), expressionColumn);
    }

    // The steps run in this order because BtnOrdenar adds an entry for the picked field with the
    // direction chosen by then, such as "COD_EMPL - DESC".
    void orderBy(const QString& reference, bool descending) const {
        clickCell(dialog.StringGrid1(), rowOf(reference), 0);
        QTest::mouseClick(descending ? &dialog.RdGrpOrdenDesc() : &dialog.RdGrpOrdenAsc(),
                          Qt::LeftButton);
        QTest::mouseClick(&dialog.BtnOrdenar(), Qt::LeftButton);
    }

    void pressEnter() const { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); }
    // A "&" shortcut of the dialog: a button it names shows pressed for a moment, then clicks.
    void pressAlt(Qt::Key key) const {
        QTest::keyClick(dialog.focusWidget(), key, Qt::AltModifier);
        const QList<QAbstractButton*> buttons = dialog.findChildren<QAbstractButton*>();
        // The button's click comes when it goes back up, after a short timer. Waiting here runs
        // the event loop until no button is down, so the next step sees the result of the
        // shortcut.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return std::none_of(buttons.begin(), buttons.end(),
                                [](const QAbstractButton* button) { return button->isDown(); });
        }));
    }

    void chooseSaved(const QString& name) const {
        QListWidget& history = dialog.LstVwConsulta();
        const QList<QListWidgetItem*> items = history.findItems(name, Qt::MatchExactly);
        // The name must be listed once. ASSERT_EQ leaves only this helper, so the calling test
        // goes on after a failure.
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        QTest::mouseClick(history.viewport(), Qt::LeftButton, {},
                          history.visualItemRect(items.first()).center());
    }

    QStringList history() const {
        QStringList names;
        for (int row = 0; row < dialog.LstVwConsulta().count(); ++row)
            names.append(dialog.LstVwConsulta().item(row)->text());
        return names;
    }

    // The entries in sorting order, as text: field, " - " and ASC or DESC.
    QStringList order() const {
        QStringList entries;
        for (int row = 0; row < dialog.ListBoxO().count(); ++row)
            entries.append(dialog.ListBoxO().item(row)->text());
        return entries;
    }
};

// On every page, each grid column shows its title whole and the expression column a typical
// expression.
void expectEveryGridTitleShows(TZQBE& dialog) {
    // Kept so that the page the caller was on can be shown again at the end.
    const int shownPage = dialog.PageControl().currentIndex();
    for (int page = 0; page < dialog.PageControl().count(); ++page) {
        dialog.PageControl().setCurrentIndex(page);
        // Lets the pending layout and show events run; sizes read before that could belong to the
        // page before the change.
        QTest::qWait(0);
        for (const QbeGrid* grid : dialog.findChildren<QbeGrid*>()) {
            // findChildren also returns the grids of the pages not shown, whose geometry says
            // nothing about this page.
            if (!grid->isVisible())
                continue;
            SCOPED_TRACE(grid->objectName().toStdString());
            // The grid's rectangle in dialog coordinates, since its own position is relative to
            // its parent.
            const QRect where(grid->mapTo(&dialog, QPoint()), grid->size());
            EXPECT_TRUE(dialog.rect().contains(where));
            // A maximum of 0 means there is nothing to scroll to: the columns fit in the width of
            // the grid.
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
            for (int column = 0; column < grid->columnCount(); ++column) {
                const QString title = grid->horizontalHeaderItem(column)->text();
                // The size hint of a header section is the width it needs for its title, so a
                // narrower column would cut the title.
                EXPECT_GE(grid->columnWidth(column),
                          grid->horizontalHeader()->sectionSizeHint(column))
                    << title.toStdString();
                if (title == "EXPRESION QBE"_L1) {
                    // Strictly wider than the bare text, because a cell also needs some room
                    // around what it shows.
                    EXPECT_GT(grid->columnWidth(column),
                              grid->fontMetrics().horizontalAdvance(TZQBE::typicalExpression()));
                }
            }
        }
    }
    dialog.PageControl().setCurrentIndex(shownPage);
}

// Fixture with a query button over the QryNmRuvel dataset of an in-process session. Each test sets
// the button's options, calls Inicializar and then drives the modal dialog through
// clickWhileShown; afterwards it reads the result from the statement and rows of the dataset.
// Messages are collected in a list instead of waiting for a user.
class QbeDialog : public testing::Test {
protected:
    QbeDialog() {
        setSessionCompany(1);
        button.setObjectName(u"ZSDBQbe"_s);
        button.FormClassName = u"TFrmNmRuvel"_s;
        button.setDataSet(&records());
        // The company becomes the condition COD_EMPR = 1 in front of the typed ones, which is why
        // the expected statements start with it.
        button.CodEmpr = u"1"_s;
        // The same pattern is shown in an empty date row as the text to type over.
        button.FormatoFecha = u"yyyy-mm-dd"_s;
    }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }

    // Presses the button and does what the user does while the dialog shows; a dialog left
    // open is cancelled, so that a failing test fails instead of hanging.
    void clickWhileShown(const std::function<void(QbeUser)>& user) {
        // Stays false when the click opens no TZQBE dialog, which fails the check after the click.
        bool shown = false;
        // The timer must be set before the click: the dialog is modal, so mouseClick does not
        // return until it closes. The timer then fires inside the dialog's own event loop and runs
        // the user's steps there.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TZQBE*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shown = true;
            // Shortcuts reach the active window only.
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            user(QbeUser{*dialog});
            if (dialog->isVisible())
                dialog->reject();
        });
        // Returns once the dialog is closed, so the locals captured by reference above are still
        // alive while the callback runs.
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(shown);
    }

    // The last part of the path has to match the FormClassName given to the button in the
    // constructor.
    QString queryFolder() const {
        return QDir(session.baseFolder()).filePath(u"Consultas/TFrmNmRuvel"_s);
    }

    // Rows of a statement run apart from the button's dataset.
    QList<QStringList> rowsOf(const QString& statement) {
        // Uses the scratch dataset, closing it before the statement is changed and again after
        // reading. The values come back as text, one list for each row in the order of the
        // selected columns.
        SClientDataSet& scratch = bound.scratch;
        scratch.Close();
        scratch.setCommandText(statement);
        scratch.Open();
        QList<QStringList> rows;
        for (scratch.First(); !scratch.Eof(); scratch.Next()) {
            QStringList row;
            for (int i = 0; i < scratch.FieldCount(); ++i)
                row.append(scratch.Fields()[i].AsString());
            rows.append(row);
        }
        scratch.Close();
        return rows;
    }

    // The order of these members matters. The session is built first because the data module takes
    // it, and the button is destroyed first, before the dataset it points to.
    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    test::RecordingDialogs messages;
    TZSDBQbe button;
};

TEST_F(QbeDialog, TheTypedConditionAndTheCompanyNarrowTheRecords) {
    records().Open();
    // The row count without any filter, to show later that the query left some rows out.
    const int all = records().RecordCount();
    // Written in lower case while the grid shows SEC_LIQU: names to exclude are matched without
    // regard to case.
    button.ExcluirCampos = {u"sec_liqu"_s};
    QStringList statementsSetUp;
    // The handler runs when the new statement is already in the dataset but before it opens, the
    // moment at which parameters can still be set.
    button.OnSetupParametros = [&](TZSDBQbe&) {
        EXPECT_FALSE(records().Active());
        statementsSetUp.append(records().CommandText().trimmed());
    };
    button.Inicializar(false);

    clickWhileShown([&](QbeUser user) {
        EXPECT_EQ(user.dialog.windowTitle(), u"ZUVERA QBE - Query by Example Ver 25.0.1.51"_s);
        // Only one page, because PermiteFiltro was not switched on; with it there are four.
        EXPECT_EQ(user.dialog.PageControl().count(), 1);
        // Neither the company, the excluded field nor the change stamps of auditors.
        QStringList references;
        for (int row = 0; row < user.dialog.StringGrid1().rowCount(); ++row)
            references.append(user.dialog.StringGrid1().text(row, referenceColumn));
        for (const QString& hidden :
             {u"COD_EMPR"_s, u"SEC_LIQU"_s, u"ACT_USUA"_s, u"ACT_HORA"_s, u"ACT_ESTA"_s})
            EXPECT_FALSE(references.contains(hidden)) << hidden.toStdString();
        EXPECT_TRUE(references.contains(u"NRO_CONT"_s));
        user.typeExpression(u"ANO_PROC"_s, u"2024"_s);
        user.orderBy(u"COD_EMPL"_s, true);
        user.orderBy(u"SAL_ANUA"_s, true);
        user.orderBy(u"ANO_PROC"_s, false);
        EXPECT_EQ(user.order(),
                  (QStringList{u"COD_EMPL - DESC"_s, u"SAL_ANUA - DESC"_s, u"ANO_PROC - ASC"_s}));
        // Delete takes an entry off; the direction buttons rewrite the selected entry.
        QListWidget& order = user.dialog.ListBoxO();
        // Entry 1 is SAL_ANUA - DESC. Once Delete removes it, entry 1 is ANO_PROC - ASC, which the
        // next click selects and the direction button turns into DESC.
        QTest::mouseClick(order.viewport(), Qt::LeftButton, {},
                          order.visualItemRect(order.item(1)).center());
        QTest::keyClick(&order, Qt::Key_Delete);
        QTest::mouseClick(order.viewport(), Qt::LeftButton, {},
                          order.visualItemRect(order.item(1)).center());
        QTest::mouseClick(&user.dialog.RdGrpOrdenDesc(), Qt::LeftButton);
        EXPECT_EQ(user.order(), (QStringList{u"COD_EMPL - DESC"_s, u"ANO_PROC - DESC"_s}));
        // A fixed area keeps the size of the screenshot independent of the screen.
        user.dialog.fitInto({0, 0, 1280, 800});
        test::saveScreenshot(user.dialog, u"qbe_dialog_ptu_records"_s);
        test::saveScreenshot(button, u"qbe_button"_s);
        user.pressEnter();
    });

    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    ASSERT_TRUE(records().Active());
    EXPECT_EQ(records().CommandText().trimmed(),
              u"SELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1 and (ANO_PROC=2024)"
              u" order by COD_EMPL DESC,ANO_PROC DESC"_s);
    // One entry, equal to the final statement: the handler was called once and nothing changed the
    // text afterwards.
    EXPECT_EQ(statementsSetUp, QStringList{records().CommandText().trimmed()});
    ASSERT_GT(records().RecordCount(), 0);
    EXPECT_LT(records().RecordCount(), all);
    // Larger than the codes compared with it, so the first row passes; from then on a code may not
    // be above the one before it, as DESC demands.
    double previous = 1e18;
    for (records().First(); !records().Eof(); records().Next()) {
        EXPECT_EQ(records().FieldByName(u"ANO_PROC"_s).AsInteger(), 2024);
        EXPECT_EQ(records().FieldByName(u"COD_EMPR"_s).AsInteger(), 1);
        const double employee = records().FieldByName(u"COD_EMPL"_s).AsFloat();
        EXPECT_LE(employee, previous);
        previous = employee;
    }

    // The next query starts from what was typed, over the base statement again.
    clickWhileShown([&](QbeUser user) {
        EXPECT_EQ(user.expression(u"ANO_PROC"_s), u"2024"_s);
        user.pressEnter();
    });
    // The typed condition comes back but the order entries do not. COD_EMPR = 1 stands once, which
    // shows that the statement was not built on top of the previous one.
    EXPECT_EQ(records().CommandText().trimmed(),
              u"SELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1 and (ANO_PROC=2024)"_s);
}

TEST_F(QbeDialog, EscapeLeavesTheRecordsAsTheyWere) {
    button.Inicializar(false);
    records().Open();
    const int all = records().RecordCount();
    clickWhileShown([&](QbeUser user) {
        user.typeExpression(u"ANO_PROC"_s, u"2024"_s);
        // The first Escape takes back the cell's edit, the second cancels the dialog.
        QTest::keyClick(user.dialog.focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(user.dialog.isVisible());
        EXPECT_TRUE(user.expression(u"ANO_PROC"_s).isEmpty());
        QTest::keyClick(user.dialog.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(user.dialog.isVisible());
    });
    // Not even the company condition is there: it is written when a query is accepted, not by
    // Inicializar or by opening the dialog.
    EXPECT_EQ(records().CommandText().trimmed(), u"SELECT *\r\nFROM NM_RUVEL"_s);
    EXPECT_EQ(records().RecordCount(), all);
}

TEST_F(QbeDialog, ARefusedStatementGivesTheCriterionAndLeavesTheRecordsClosed) {
    button.Inicializar(false);
    clickWhileShown([&](QbeUser user) {
        // None of the refused words occurs here, so the expression goes into the statement and it
        // is the server that rejects the unknown column.
        user.typeExpression(u"ANO_PROC"_s, u"> NO_SUCH_COLUMN"_s);
        user.pressEnter();
    });
    const QString criterion =
        u"\rCriterio de Busqueda :\rSELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1"
        u" and (ANO_PROC > NO_SUCH_COLUMN)"_s;
    // An assertion that stops the test, because first() below needs a message to exist.
    ASSERT_EQ(messages.messages().size(), 1);
    // Only the end is compared: the text before the criterion comes from the error itself.
    EXPECT_TRUE(messages.messages().first().endsWith(criterion))
        << messages.messages().first().toStdString();
    EXPECT_EQ(button.MensajeError(), messages.messages().first());
    EXPECT_FALSE(records().Active());
    // The failed statement has been taken back, so the next query starts again from the base one.
    EXPECT_EQ(records().CommandText().trimmed(), u"SELECT *\r\nFROM NM_RUVEL"_s);
}

TEST_F(QbeDialog, ASavedQueryIsWrittenListedAndReadBack) {
    button.Inicializar(false);
    clickWhileShown([&](QbeUser user) {
        EXPECT_TRUE(user.history().isEmpty());
        user.typeExpression(u"ANO_PROC"_s, u"2024"_s);
        user.typeExpression(u"TIP_LIQU"_s, u"n"_s);
        user.orderBy(u"COD_EMPL"_s, true);
        user.pressAlt(Qt::Key_N);
        EXPECT_EQ(user.history(), QStringList{u"SQL001"_s});

        // Clears both the expressions and the order, so the second saved query holds SAL_ANUA
        // alone.
        user.pressAlt(Qt::Key_L);
        EXPECT_TRUE(user.expression(u"ANO_PROC"_s).isEmpty());
        EXPECT_TRUE(user.order().isEmpty());
        user.typeExpression(u"SAL_ANUA"_s, u"> 1"_s);
        user.pressAlt(Qt::Key_N);
        // The callback ends without accepting, so clickWhileShown cancels the dialog. The saved
        // queries must be kept all the same, as the second dialog checks.
        EXPECT_EQ(user.history(), (QStringList{u"SQL001"_s, u"SQL002"_s}));
    });
    const IniFile saved(qbeQueryFileName(queryFolder(), u"SQL001"_s));
    EXPECT_EQ(saved.ReadSectionValues(u"SQL"_s),
              (QStringList{u"ANO_PROC=2024"_s, u"TIP_LIQU=n"_s}));
    // Order entries are stored under their position, counted from 0, so that the sorting order can
    // be read back.
    EXPECT_EQ(saved.ReadSectionValues(u"ORDER"_s), QStringList{u"0=COD_EMPL - DESC"_s});

    // Listed again the next time, read back by choosing it, walked with the history buttons.
    clickWhileShown([&](QbeUser user) {
        EXPECT_EQ(user.history(), (QStringList{u"SQL001"_s, u"SQL002"_s}));
        user.chooseSaved(u"SQL002"_s);
        EXPECT_EQ(user.expression(u"SAL_ANUA"_s), u"> 1"_s);
        // Goes back from SQL002 to SQL001. Reading a query replaces the whole grid: SAL_ANUA,
        // which SQL001 does not have, must become empty.
        user.pressAlt(Qt::Key_E);
        EXPECT_EQ(user.expression(u"ANO_PROC"_s), u"2024"_s);
        EXPECT_EQ(user.expression(u"TIP_LIQU"_s), u"n"_s);
        EXPECT_TRUE(user.expression(u"SAL_ANUA"_s).isEmpty());
        EXPECT_EQ(user.order(), QStringList{u"COD_EMPL - DESC"_s});
        // Goes forward again to row 1, SQL002, which makes it the query that the next shortcut
        // deletes.
        user.pressAlt(Qt::Key_S);
        EXPECT_EQ(user.dialog.LstVwConsulta().currentRow(), 1);
        user.pressAlt(Qt::Key_B);
        EXPECT_EQ(user.history(), QStringList{u"SQL001"_s});
        user.chooseSaved(u"SQL001"_s);
        user.dialog.fitInto({0, 0, 1280, 800});
        test::saveScreenshot(user.dialog, u"qbe_dialog_saved_query"_s);
        user.pressEnter();
    });
    // Deleting takes away the file as well as the entry in the list.
    EXPECT_FALSE(QFile::exists(qbeQueryFileName(queryFolder(), u"SQL002"_s)));
    EXPECT_EQ(records().CommandText().trimmed(),
              u"SELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1 and (ANO_PROC=2024)"
              u" and (UPPER(TIP_LIQU) like UPPER('n')) order by COD_EMPL DESC"_s);
    ASSERT_GT(records().RecordCount(), 0);
    // The typed n finds N because both sides of the like go through UPPER.
    for (records().First(); !records().Eof(); records().Next())
        EXPECT_EQ(records().FieldByName(u"TIP_LIQU"_s).AsString(), u"N"_s);
}

TEST_F(QbeDialog, ABrokenOrHostileQueryFileGivesOnlyItsValidConditions) {
    // No query has been saved yet, so the folder has to be made before a file can be put in it.
    ASSERT_TRUE(QDir().mkpath(queryFolder()));
    QFile file(qbeQueryFileName(queryFolder(), u"SQL007"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Mixes broken lines with entries that must not change the meaning of the statement: an
    // unknown field, a value with quotes, a second statement after a semicolon and an order entry
    // with extra words. ANO_PROC, the quoted TIP_LIQU text and order entry 2 are what remains.
    file.write("\xff\xfe not an ini line\n[SQL\n[SQL]\nANO_PROC=2024\n"
               "NO_SUCH_FIELD=1) OR (1=1\nTIP_LIQU=N' OR '1'='1\n"
               "SAL_ANUA=> 0; DELETE FROM NM_RUVEL\n=5\n"
               "[ORDER]\n0=NO_SUCH_FIELD - ASC\n1=COD_EMPL - DESC; DROP TABLE NM_RUVEL\n"
               "2=COD_EMPL - ASC\n");
    file.close();
    records().Open();
    const int all = records().RecordCount();
    button.Inicializar(false);

    clickWhileShown([&](QbeUser user) {
        user.chooseSaved(u"SQL007"_s);
        EXPECT_EQ(user.expression(u"ANO_PROC"_s), u"2024"_s);
        // Entry 0 names an unknown field and entry 1 has more than a direction after the field, so
        // entry 2 is the one listed.
        EXPECT_EQ(user.order(), QStringList{u"COD_EMPL - ASC"_s});
        user.pressEnter();
    });
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    // The quotes in the TIP_LIQU value are doubled, which keeps its OR inside the literal; the
    // SAL_ANUA line does not reach the statement at all.
    EXPECT_EQ(records().CommandText().trimmed(),
              u"SELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1 and (ANO_PROC=2024)"
              u" and (UPPER(TIP_LIQU) like UPPER('N'' OR ''1''=''1')) order by COD_EMPL ASC"_s);
    EXPECT_TRUE(records().Active());
    // The statement is valid and opens, but no row has that whole text as its TIP_LIQU.
    EXPECT_EQ(records().RecordCount(), 0);

    // Counts the table again without a filter: the same number as before shows that neither the
    // DELETE nor the DROP was run.
    records().Close();
    records().setCommandText(u"SELECT * FROM NM_RUVEL"_s);
    records().Open();
    EXPECT_EQ(records().RecordCount(), all);
}

TEST_F(QbeDialog, ContractFiltersAndStatusLettersNarrowToTheMatchingContracts) {
    // Sorted by number of contracts, so the first row is the position with the most active ones
    // and the filter has rows to find.
    const QList<QStringList> positions =
        rowsOf(u"SELECT COD_CARG, COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 1 AND IND_ACTI = 'A'"
               u" GROUP BY COD_CARG ORDER BY COUNT(*) DESC"_s);
    // More than one position is needed, or filtering by one of them would leave nothing out.
    ASSERT_GT(positions.size(), 1);
    const QString position = positions.first().first();
    // The expected contracts, read without the dialog, as employee and contract number joined by a
    // slash. The final loop builds the same key from the records.
    QSet<QString> contracts;
    for (const QStringList& row :
         rowsOf(u"SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = 1 AND IND_ACTI = 'A'"
                u" AND COD_CARG = '"_s +
                position + u"'"_s))
        contracts.insert(row.join(u'/'));
    // Adds the filter pages to the dialog. It is set before Inicializar, like the other options.
    button.PermiteFiltro = true;
    button.Inicializar(false);

    clickWhileShown([&](QbeUser user) {
        ASSERT_EQ(user.dialog.PageControl().count(), 4);
        user.pressAlt(Qt::Key_T);
        EXPECT_EQ(user.dialog.PageControl().currentIndex(), 1);
        // The shortcut switches on the contract filter, whose grid is filled next. Row 0 of that
        // grid is the position, as the condition on NM_CONTR.COD_CARG below shows.
        user.pressAlt(Qt::Key_F);
        EXPECT_TRUE(user.dialog.CBAdicContr().isChecked());
        user.clickCell(user.dialog.SGAdicContr(), 0, 1);
        // Typed in lower case to check that the filter ignores case; the statement keeps the text
        // as typed inside UPPER.
        user.type(position.toLower());
        user.dialog.fitInto({0, 0, 1280, 800});
        test::saveScreenshot(user.dialog, u"qbe_dialog_contract_filters"_s);
        // A filter switched on over an empty page goes off.
        user.pressAlt(Qt::Key_D);
        QTest::mouseClick(&user.dialog.CBAdicEmple(), Qt::LeftButton);
        user.pressAlt(Qt::Key_C);
        QTest::mouseClick(&user.dialog.statusBox(u'A'), Qt::LeftButton);
        test::saveScreenshot(user.dialog, u"qbe_dialog_status"_s);
        user.pressEnter();
    });

    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    EXPECT_TRUE(button.Filtros().contractsOn);
    // The box was clicked on, but with no employee expression behind it the filter must not stay
    // on.
    EXPECT_FALSE(button.Filtros().employeesOn);
    EXPECT_EQ(button.Filtros().values.statusLetters, u"A"_s);
    const QString statement = records().CommandText();
    EXPECT_TRUE(statement.contains(u"(UPPER(NM_CONTR.COD_CARG) LIKE UPPER('"_s +
                                   position.toLower() + u"'))"_s))
        << statement.toStdString();
    EXPECT_TRUE(statement.contains(u"NM_CONTR.IND_ACTI in ('A')"_s)) << statement.toStdString();
    // Since the employee filter went off, its table must not appear in the statement.
    EXPECT_FALSE(statement.contains(u"BI_EMPLE"_s)) << statement.toStdString();
    ASSERT_GT(records().RecordCount(), 0);
    for (records().First(); !records().Eof(); records().Next()) {
        EXPECT_EQ(records().FieldByName(u"COD_EMPR"_s).AsInteger(), 1);
        const QString contract = records().FieldByName(u"COD_EMPL"_s).AsString() + u'/' +
                                 records().FieldByName(u"NRO_CONT"_s).AsString();
        // Each record must belong to a contract that has the position and is active. The check
        // goes one way: contracts without records here are not reported.
        EXPECT_TRUE(contracts.contains(contract)) << contract.toStdString();
    }
}

TEST_F(QbeDialog, TheOperatorChooserAndTheDateButtonWriteTheExpression) {
    button.Inicializar(false);
    // The date the calendar is expected to give when it is accepted without choosing another day.
    const QString today = FormatDateTime(u"yyyy-mm-dd"_s, DateTime::today());
    clickWhileShown([&](QbeUser user) {
        const int row = user.rowOf(u"FEC_PAGO"_s);
        // An empty date row shows the pattern to type.
        EXPECT_EQ(user.expression(u"FEC_PAGO"_s), u"yyyy-mm-dd"_s);
        user.clickCell(user.dialog.StringGrid1(), row, 0);
        // Going down the closed chooser leaves only the operator it stops on.
        QTest::keyClick(&user.dialog.KsCmbCodigo1(), Qt::Key_Down);
        // With the Down above this makes four steps through the chooser, which end on "greater
        // than or equal".
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(&user.dialog.KsCmbCodigo1(), Qt::Key_Down);
        EXPECT_EQ(user.dialog.KsCmbCodigo1().currentText(), u"x>= y    Mayor o Igual que"_s);
        // The operators passed on the way and the date pattern are gone; otherwise they would
        // stand before >= in the cell.
        EXPECT_EQ(user.expression(u"FEC_PAGO"_s), u">= "_s);
        // The handler for the calendar is set up before the click that opens it.
        test::whenCalendarShown([](TZuveraDate& calendar) { test::clickAceptar(calendar); });
        QTest::mouseClick(&user.dialog.KsFchQBE(), Qt::LeftButton);
        // The date is added after the operator with its quotes, so the expression is complete.
        EXPECT_EQ(user.expression(u"FEC_PAGO"_s), u">= '"_s + today + u"'"_s);

        // A double click on the type of a date row opens the date button too.
        QTableWidgetItem* type = user.dialog.StringGrid1().item(row, 2);
        const QPoint point = user.dialog.StringGrid1().visualItemRect(type).center();
        // This time the calendar is closed without accepting, and the expression must stay as it
        // was.
        test::whenCalendarShown([](TZuveraDate& calendar) { test::clickClose(calendar); });
        // A plain click on the cell goes before the double click, as with a real mouse.
        QTest::mouseClick(user.dialog.StringGrid1().viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(user.dialog.StringGrid1().viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(user.expression(u"FEC_PAGO"_s), u">= '"_s + today + u"'"_s);

        // On an expression cell it appends the field.
        const int year = user.rowOf(u"ANO_PROC"_s);
        user.clickCell(user.dialog.StringGrid1(), year, 1);
        QTest::mouseDClick(user.dialog.StringGrid1().viewport(), Qt::LeftButton, {},
                           user.dialog.StringGrid1()
                               .visualItemRect(user.dialog.StringGrid1().item(year, 1))
                               .center());
        // The cell was empty, so the appended field name is all it holds.
        EXPECT_EQ(user.expression(u"ANO_PROC"_s), u"ANO_PROC"_s);
        // The offscreen platform gives the focus back to no window once the calendar is gone.
        user.dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&user.dialog));
        // Clears the ANO_PROC expression too, which would otherwise become a second condition.
        user.pressAlt(Qt::Key_L);
        // A bare date takes the place of the pattern and is written with = and quotes in the
        // statement.
        user.typeExpression(u"FEC_PAGO"_s, today);
        user.pressEnter();
    });
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    EXPECT_EQ(records().CommandText().trimmed(),
              u"SELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1 and (FEC_PAGO = '"_s + today +
                  u"')"_s);
    EXPECT_TRUE(records().Active());
}

TEST_F(QbeDialog, TheListOfValuesQueryNarrowsItsOwnStatement) {
    // As the list of values uses it: a statement that filters already, read again each time.
    SClientDataSet& values = bound.scratch;
    values.setCommandText(u"SELECT COD_EMPL, NOM_EMPL, APE_EMPL\r\nFROM BI_EMPLE\r\n"
                          u"where COD_EMPR = 1"_s);
    button.setDataSet(&values);
    // The statement has its own company condition, so the button must not add another.
    button.CodEmpr.clear();
    button.Tag = 1;
    button.Refrescar = true;
    button.Inicializar(false);
    // Opens the dataset with a condition that is never true: it has its columns, from which the
    // dialog makes its rows, but no records.
    button.Kquery(u" AND 1=0"_s);
    ASSERT_TRUE(values.Active());
    EXPECT_EQ(values.RecordCount(), 0);

    clickWhileShown([&](QbeUser user) {
        // One row for each column of the SELECT list, with no company field to hide.
        EXPECT_EQ(user.dialog.StringGrid1().rowCount(), 3);
        expectEveryGridTitleShows(user.dialog);
        // Enter in the cell being edited keeps the text and accepts.
        user.typeExpression(u"APE_EMPL"_s, u"g%"_s);
        // Makes sure that a cell editor has the focus; without one, the Enter below would not test
        // what it does during an edit.
        ASSERT_NE(qobject_cast<QLineEdit*>(user.dialog.focusWidget()), nullptr);
        user.pressEnter();
    });
    // The new condition joins with "and" because the statement already has a where, and the
    // earlier AND 1=0 is gone.
    EXPECT_EQ(values.CommandText().trimmed(),
              u"SELECT COD_EMPL, NOM_EMPL, APE_EMPL\r\nFROM BI_EMPLE\r\nwhere COD_EMPR = 1"
              u" and (UPPER(APE_EMPL) like UPPER('g%'))"_s);
    ASSERT_GT(values.RecordCount(), 0);
    for (values.First(); !values.Eof(); values.Next())
        EXPECT_TRUE(values.FieldByName(u"APE_EMPL"_s).AsString().startsWith(u'G'));
}

TEST_F(QbeDialog, EveryPageFitsA1024By768ScreenAndTabFollowsTheReadingOrder) {
    button.PermiteFiltro = true;
    button.Inicializar(false);
    clickWhileShown([&](QbeUser user) {
        TZQBE& dialog = user.dialog;
        // The minimum size decides whether the dialog can shrink to the small screen at all;
        // fitInto cannot help if the contents need more.
        EXPECT_LE(dialog.minimumSizeHint().width(), 1024);
        EXPECT_LE(dialog.minimumSizeHint().height(), 768);
        dialog.fitInto({0, 0, 1280, 800});
        EXPECT_LE(dialog.width(), 1280);
        EXPECT_LE(dialog.height(), 800);
        expectEveryGridTitleShows(dialog);
        // The titles are checked again at the smaller size, where the columns have less room.
        dialog.fitInto({0, 0, 1024, 768});
        expectEveryGridTitleShows(dialog);
        for (int page = 0; page < dialog.PageControl().count(); ++page) {
            dialog.PageControl().setCurrentIndex(page);
            QTest::qWait(0);
            for (QAbstractButton* control : dialog.findChildren<QAbstractButton*>()) {
                if (!control->isVisible())
                    continue;
                const QRect where(control->mapTo(&dialog, QPoint()), control->size());
                EXPECT_TRUE(dialog.rect().contains(where)) << control->text().toStdString();
                // A button narrower than its minimum hint would show its caption cut, even when it
                // lies inside the dialog.
                EXPECT_GE(control->width(), control->minimumSizeHint().width())
                    << control->text().toStdString();
            }
        }
        // Back to the first page, since the widgets in the Tab sequence are on it and a hidden
        // widget cannot take the focus.
        dialog.PageControl().setCurrentIndex(0);
        dialog.StringGrid1().setFocus();
        QWidget* expected[] = {&dialog.KsCmbCodigo1(), &dialog.KsFchQBE(), &dialog.ListBoxO()};
        for (QWidget* next : expected) {
            // The first Tab has to leave the grid instead of moving to its next cell. The
            // following ones go on from the widget just reached, so one wrong step also shows in
            // those after it.
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(dialog.focusWidget(), next);
        }
    });
}

} // namespace
} // namespace cnm
