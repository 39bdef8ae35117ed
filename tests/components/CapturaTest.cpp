/*
 * Checks the list-of-values dialog against the demo employees, driving it by mouse and keyboard as
 * a user would. A fixture ties a button, which holds the statement, the variables, the
 * destinations and the titles, to a dataset of settlement records. Because showing the list blocks
 * until it closes, each test queues the user's actions first and then calls MostrarListaValores.
 * What was seen while the list was up is stored in locals and compared afterwards, together with
 * the record, the button's values and the recorded messages.
 */
#include "components/Captura.h"

#include "components/LovStatement.h"
#include "components/QbeGrid.h"
#include "components/TZQBE.h"
#include "components/TZSDBQbe.h"
#include "components/TZuveraDBgrid.h"
#include "components/ZPField.h"
#include "components/ZsCmbCodigo.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "platform/Field.h"
#include "platform/FormatSettings.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace cnm {
namespace {

// The default statement of the tests. Its condition stands on a line of its own and in lower case,
// so the query by example has to find a WHERE written that way.
const QStringList employees{"SELECT COD_EMPL, NOM_EMPL, APE_EMPL", "FROM BI_EMPLE",
                            "where COD_EMPR = 1"};

// Joins the button, the dialog and the data module for the tests, and offers two ways to run the
// list: directly, or through the query by example that may come before it.
class ListOfValues : public testing::Test {
protected:
    // Leaves the records open in browse, with the button fully configured. The variable and the
    // destination carry stray blanks and lower case on purpose: they still have to lead to
    // COD_EMPL. MostrarListaValores receives only the button, so the dialog it shows is the one
    // set in Captura.
    void SetUp() override {
        setSessionCompany(1);
        records().setCommandText(
            QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
        records().Open();
        button.setObjectName(QStringLiteral("ZPEmpleado"));
        button.Servidor = &bound.connection;
        button.DataSet = &records();
        button.setSQL(employees);
        button.setVariables({"cod_empl "});
        button.setDestino({" cod_empl"});
        button.setTitulos({"Código", "Nombre", "Apellido"});
        Captura = &dialog;
    }
    // Runs before the fixture's members are destroyed, so the global pointer does not outlive the
    // dialog.
    void TearDown() override { Captura = nullptr; }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }
    // The field that an accepted row writes to. It belongs to the current record, so its value
    // changes as the dataset moves.
    Field& destination() { return records().FieldByName(QStringLiteral("COD_EMPL")); }

    // Shows the list with the button and does what the user does while it shows.
    bool runList(const std::function<void()>& user) {
        // Queued before the list is shown, because the next call blocks in the modal loop and the
        // timer fires inside it. The captured references stay good while that call lasts. A list
        // the user left open is rejected, which makes the result false.
        QTimer::singleShot(0, &dialog, [&] {
            user();
            if (dialog.isVisible())
                dialog.reject();
        });
        return MostrarListaValores(button);
    }

    // Shows the list with the button: `inQueryByExample` runs while the query-by-example
    // dialog shows, if it does, and `inList` once the list shows. Dialogs left open are
    // cancelled, so that a failing test fails instead of hanging.
    struct Run {
        // Both flags stay false unless the run proves otherwise, so a query by example that did
        // not show is told apart from one that was cancelled.
        bool accepted = false;
        bool queryByExampleShown = false;
    };
    // Works as a chain of zero timers inside the modal loops. The first step handles the query by
    // example if it is up; the second waits until that dialog is gone and then acts on the list.
    // Both steps are queued from here, before or during the blocking call.
    Run runThroughQueryByExample(const std::function<void(TZQBE&)>& inQueryByExample,
                                 const std::function<void()>& inList) {
        Run run;
        // Becomes null by itself when the dialog is deleted, and that is the sign that the query
        // by example is over.
        QPointer<TZQBE> queryByExample;
        // A named std::function, because the step has to queue itself again while it waits. It
        // stays alive until MostrarListaValores returns.
        std::function<void()> whenListShows = [&] {
            if (queryByExample) { // its query has not run yet
                QTimer::singleShot(0, &dialog, whenListShows);
                return;
            }
            inList();
            if (dialog.isVisible())
                dialog.reject();
        };
        QTimer::singleShot(0, &dialog, [&] {
            // Null when the list came up directly, since the active modal window is then of
            // another class.
            queryByExample = dynamic_cast<TZQBE*>(QApplication::activeModalWidget());
            if (queryByExample) {
                run.queryByExampleShown = true;
                inQueryByExample(*queryByExample);
                if (queryByExample->isVisible())
                    queryByExample->reject();
            }
            // Queued in both cases, so `inList` also runs when no query by example was shown.
            QTimer::singleShot(0, &dialog, whenListShows);
        });
        run.accepted = MostrarListaValores(button);
        return run;
    }

    // The number of rows a statement gives.
    int rowsOf(const QString& statement) {
        // Uses a dataset of its own on the same connection, so the count does not depend on what
        // the dialog holds or has narrowed.
        SClientDataSet rows;
        rows.setRemoteServer(&bound.connection);
        rows.setProviderName(QStringLiteral("DtsPTemporal"));
        rows.setCommandText(statement);
        rows.Open();
        return rows.RecordCount();
    }

    // The order matters: the data module is built on the session, and the dialog and the button
    // are destroyed before the module whose connection and records they use.
    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    test::RecordingDialogs messages;
    TCaptura dialog;
    TZPField button;
};

// Searches a numeric column while typing and accepts with Enter. It also follows the Tag of the
// destination field through the assignment.
TEST_F(ListOfValues, IncrementalSearchOnANumberThenEnterWritesTheRecord) {
    records().Last();
    records().Edit();
    // While the list writes the field, its Tag is raised by 1000 and then put back: 7 is seen as
    // 1007 by the handler and is 7 again at the end.
    destination().setTag(7);
    qint64 tagSeenByTheHandler = 0;
    // The handler runs in the middle of the assignment, the only moment at which the raised Tag
    // can be seen.
    destination().OnChange = [&](Field& field) { tagSeenByTheHandler = field.Tag(); };

    QString firstCode;
    QString codeFound;
    const bool accepted = runList([&] {
        EXPECT_TRUE(dialog.BitBtnAceptar().isEnabled());
        EXPECT_EQ(dialog.CmbCampos().currentText(), QStringLiteral("Código"));
        EXPECT_EQ(dialog.CdsTmp().FieldByName(QStringLiteral("NOM_EMPL")).DisplayLabel(),
                  QStringLiteral("Nombre"));
        // Takes the code of the first row and then goes to the last one, so that the search has to
        // move the cursor to find it.
        dialog.CdsTmp().First();
        firstCode = dialog.CdsTmp().FieldByName(QStringLiteral("COD_EMPL")).AsString();
        dialog.CdsTmp().Last();
        QTest::keyClicks(&dialog.edtBusqueda(), firstCode);
        // A letter on a numeric column is refused: the text stays, the value box empties.
        dialog.edtValor().setText(QStringLiteral("x"));
        // The refused letter must leave the row found as well as the text, which is why the code
        // is read only after it.
        QTest::keyClicks(&dialog.edtBusqueda(), QStringLiteral("a"));
        EXPECT_EQ(dialog.edtBusqueda().text(), firstCode);
        EXPECT_TRUE(dialog.edtValor().text().isEmpty());
        codeFound = dialog.CdsTmp().FieldByName(QStringLiteral("COD_EMPL")).AsString();
        test::saveScreenshot(dialog, QStringLiteral("list_of_values_employees"));
        // Enter in the search box accepts the row the search stopped at.
        QTest::keyClick(&dialog.edtBusqueda(), Qt::Key_Return);
    });

    EXPECT_TRUE(accepted);
    EXPECT_EQ(codeFound, firstCode);
    // One variable is configured, so one value comes back.
    EXPECT_EQ(button.Valores().Lines(), QStringList{codeFound});
    EXPECT_EQ(destination().AsString(), codeFound);
    EXPECT_EQ(tagSeenByTheHandler, 1007);
    EXPECT_EQ(destination().Tag(), 7);
    // The button names no LookUpField, so there is no value to bring back for it.
    EXPECT_TRUE(button.LookUpValue.isEmpty());
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messages().join('\n'));
    // The list closes its own dataset when it ends.
    EXPECT_FALSE(dialog.CdsTmp().Active());
}

// A validation that raises must neither leave the raised Tag on the field nor change its value.
// The exception does not reach the caller: its text is shown as a message.
TEST_F(ListOfValues, TheTagComesBackWhenTheAssignmentRaises) {
    records().Edit();
    destination().setTag(3);
    destination().OnValidate = [](Field&) { throw Exception(QStringLiteral("refused")); };
    const QString before = destination().AsString();
    runList([&] {
        dialog.CdsTmp().Last();
        QTest::mouseClick(&dialog.BitBtnAceptar(), Qt::LeftButton);
    });
    EXPECT_EQ(destination().Tag(), 3);
    EXPECT_EQ(destination().AsString(), before);
    EXPECT_EQ(messages.messages(), QStringList{"refused"});
}

// Without an Edit beforehand the chosen code is returned in the button only. The unknown
// LookUpField brings no message here, while the same name is reported when the record is being
// edited.
TEST_F(ListOfValues, InBrowseTheValuesComeBackAndNothingIsWritten) {
    const QString before = destination().AsString();
    button.LookUpField = QStringLiteral("NO_SUCH");
    const bool accepted = runList([&] {
        // Index (1, 1) is the second row and the second column. A plain click chooses the row
        // first, and the double click on the same spot accepts it.
        QTest::mouseClick(
            dialog.DBGrid1().viewport(), Qt::LeftButton, {},
            dialog.DBGrid1().visualRect(dialog.DBGrid1().model()->index(1, 1)).center());
        QTest::mouseDClick(
            dialog.DBGrid1().viewport(), Qt::LeftButton, {},
            dialog.DBGrid1().visualRect(dialog.DBGrid1().model()->index(1, 1)).center());
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(records().State(), DataSetState::Browse);
    EXPECT_EQ(destination().AsString(), before);
    // Stops the test when the list is empty, because the next check takes its first element.
    ASSERT_EQ(button.Valores().Count(), 1);
    // The value must come from the row that was clicked, not from the record the button stands on.
    EXPECT_NE(button.Valores().Lines().first(), before);
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Tries three ways out, Escape, a click on the button and Space on the focused button, each
// against values left from an earlier choice.
TEST_F(ListOfValues, CancellingKeepsTheValuesAndWritesNothing) {
    const std::function<void()> cancels[] = {
        [&] { QTest::keyClick(&dialog.edtBusqueda(), Qt::Key_Escape); },
        [&] { QTest::mouseClick(&dialog.BitBtnCancelar(), Qt::LeftButton); },
        [&] {
            dialog.BitBtnCancelar().setFocus();
            QTest::keyClick(&dialog.BitBtnCancelar(), Qt::Key_Space);
        },
    };
    // The edit is started once for the three rounds: a cancelled list has to leave it open, which
    // each round checks.
    records().Edit();
    const QString before = destination().AsString();
    for (const auto& cancel : cancels) {
        button.setValores({"earlier"});
        bool closed = false;
        const bool accepted = runList([&] {
            // Chooses another row first, so that there is a choice to throw away.
            dialog.CdsTmp().Last();
            cancel();
            // Read inside the callback, since runList would itself close a list left open and so
            // hide a cancel that did nothing.
            closed = !dialog.isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(button.Valores().Lines(), QStringList{"earlier"});
        EXPECT_EQ(destination().AsString(), before);
        EXPECT_EQ(records().State(), DataSetState::Edit);
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

// With no row to choose, none of the accepting gestures may close the list: not the double click,
// not Enter.
TEST_F(ListOfValues, AnEmptyListCannotBeAccepted) {
    records().Edit();
    const QString before = destination().AsString();
    // The demo data has no employees for company 99, so the statement is valid but gives no rows.
    button.setSQL({"SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 99"});
    button.setValores({"earlier"});
    bool stillShown = false;
    const bool accepted = runList([&] {
        EXPECT_FALSE(dialog.BitBtnAceptar().isEnabled());
        QTest::keyClicks(&dialog.edtBusqueda(), QStringLiteral("1"));
        test::saveScreenshot(dialog, QStringLiteral("list_of_values_empty"));
        QTest::mouseDClick(dialog.DBGrid1().viewport(), Qt::LeftButton);
        QTest::keyClick(&dialog.edtBusqueda(), Qt::Key_Return);
        // Taken before runList closes the list. The false result below comes from that closing and
        // would not prove on its own that the gestures were ignored.
        stillShown = dialog.isVisible();
    });
    EXPECT_TRUE(stillShown);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(button.Valores().Lines(), QStringList{"earlier"});
    EXPECT_EQ(destination().AsString(), before);
    EXPECT_TRUE(messages.messages().isEmpty());
}

// A zero Tag shows every row at once. Any other opens the query by example first, over the
// columns of the list: what is typed there narrows the rows, going on from the statement's
// own WHERE on whatever line it stands, or opening one. Cancelling it leaves no row.
TEST_F(ListOfValues, ANonZeroTagStartsWithTheQueryByExample) {
    // Typed into the row of NOM_EMPL. The condition it must become compares both sides in upper
    // case, so "Jos" and "JOS" are found too.
    const QString typed = QStringLiteral("jos%");
    const QString condition = QStringLiteral("(UPPER(NOM_EMPL) like UPPER('jos%'))");
    // Each case gives a statement, a Tag and the word expected to join the condition: "where" if
    // the statement has none of its own, "and" if it has. Tags 1 and 5 must behave alike, as only
    // zero is special.
    const struct {
        QStringList sql;
        qint64 tag;
        QString expression; // empty: the query by example is cancelled
        QString joiner;     // what joins the typed condition to the statement
    } cases[] = {
        {employees, 0, {}, {}},
        {{"SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE"}, 1, typed, "where"},
        {employees, 1, typed, "and"},
        {{"SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WhErE COD_EMPR = 1"}, 5, typed, "and"},
        // Not a WHERE of the statement: a literal, a subquery of the column list.
        {{"SELECT COD_EMPL, NOM_EMPL, 'where' AS APE_EMPL", "FROM BI_EMPLE"}, 1, typed, "where"},
        {{"SELECT COD_EMPL, NOM_EMPL,",
          "  (SELECT MAX(NRO_CONT) FROM NM_CONTR WHERE NM_CONTR.COD_EMPL = BI_EMPLE.COD_EMPL)",
          "  AS NRO_CONT FROM BI_EMPLE"},
         1,
         typed,
         "where"},
        {employees, 1, {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.sql.join(QLatin1Char('|')).toStdString() + " / tag " +
                     std::to_string(test.tag));
        button.setSQL(test.sql);
        button.Tag = test.tag;
        // The lines joined by a plain line feed, the form in which the dialog's command text is
        // compared below.
        const QString base = test.sql.join(QLatin1Char('\n'));
        QStringList offered;
        QString statement;
        // Stays at -1 if the list was not reached or its dataset is closed, which keeps both apart
        // from an open dataset with no rows.
        int rows = -1;
        bool acceptable = false;
        QStringList columns;
        const Run run = runThroughQueryByExample(
            [&](TZQBE& queryByExample) {
                // One grid row per column of the list. The name is read from grid column 3, and
                // the names collected must equal the codes of the list's column combo.
                QbeGrid& fields = queryByExample.StringGrid1();
                for (int row = 0; row < fields.rowCount(); ++row)
                    offered.append(fields.text(row, 3));
                if (test.expression.isEmpty()) {
                    QTest::keyClick(&fields, Qt::Key_Escape);
                    return;
                }
                // One Down key per row above the wanted one: with COD_EMPL, NOM_EMPL, APE_EMPL the
                // index is 1, so one key is sent.
                for (int row = 0; row < offered.indexOf(QStringLiteral("NOM_EMPL")); ++row)
                    QTest::keyClick(&fields, Qt::Key_Down);
                // The focused widget is asked for again at each key, so the text follows the focus
                // if the grid moves it while the user types.
                for (const QChar c : test.expression)
                    QTest::keyClick(queryByExample.focusWidget(), c.toLatin1());
                // Leaves the cell that was typed into before Return accepts the dialog.
                QTest::keyClick(queryByExample.focusWidget(), Qt::Key_Tab);
                if (test.sql == employees)
                    test::saveScreenshot(queryByExample,
                                         QStringLiteral("list_of_values_query_by_example_dialog"));
                QTest::keyClick(queryByExample.focusWidget(), Qt::Key_Return);
            },
            [&] {
                statement = dialog.CdsTmp().CommandText();
                // Line ends are made uniform, so that the statement can be compared with the base
                // text.
                statement.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                // The count is taken only from an open dataset.
                rows = dialog.CdsTmp().Active() ? dialog.CdsTmp().RecordCount() : -1;
                acceptable = dialog.BitBtnAceptar().isEnabled();
                columns = dialog.CmbCampos().Codigos().Lines();
                if (test.tag != 0 && test.sql == employees && !test.expression.isEmpty())
                    test::saveScreenshot(dialog, QStringLiteral("list_of_values_query_by_example"));
                // Nothing was typed, so the rows need not begin with the searched letters.
                if (test.expression.isEmpty())
                    return;
                // Walks through the rows to see that each one meets the condition, and not only
                // that their number fell.
                for (dialog.CdsTmp().First(); !dialog.CdsTmp().Eof(); dialog.CdsTmp().Next())
                    EXPECT_TRUE(dialog.CdsTmp()
                                    .FieldByName(QStringLiteral("NOM_EMPL"))
                                    .AsString()
                                    .startsWith(QStringLiteral("jos"), Qt::CaseInsensitive));
            });

        // The callbacks never accept the list: it is closed by the helper, so the result is false
        // in each case.
        EXPECT_FALSE(run.accepted);
        EXPECT_EQ(run.queryByExampleShown, test.tag != 0);
        EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messages().join('\n'));
        EXPECT_EQ(columns.size(), 3);
        if (test.tag == 0) {
            // With a zero Tag the statement must be the button's own, with nothing added.
            EXPECT_EQ(statement.trimmed(), base);
            EXPECT_EQ(rows, rowsOf(base));
            EXPECT_TRUE(acceptable);
        } else if (test.expression.isEmpty()) {
            // The columns-only open stays: the columns are there, no row to accept.
            EXPECT_EQ(rows, 0);
            EXPECT_FALSE(acceptable);
        } else {
            // The query by example has to offer the same columns as the list, in the same order.
            EXPECT_EQ(offered, columns);
            // Stops here if the base was altered, since the next line cuts it off by its length.
            ASSERT_TRUE(statement.startsWith(base));
            // What was added to the statement. For the default one it reads: and (UPPER(NOM_EMPL)
            // like UPPER('jos%')).
            const QString appended = statement.mid(base.size()).trimmed();
            EXPECT_TRUE(appended.startsWith(test.joiner + u' ', Qt::CaseInsensitive))
                << appended.toStdString();
            EXPECT_TRUE(appended.endsWith(condition)) << appended.toStdString();
            // Some rows but fewer than all: a condition that matched nothing and one that was
            // ignored would both fail here.
            EXPECT_GT(rows, 0);
            EXPECT_LT(rows, rowsOf(base));
            EXPECT_TRUE(acceptable);
        }
    }
}

// With the rows shown, Alt+Q opens the query by example over them; what is typed there
// narrows them, and the titles stay.
TEST_F(ListOfValues, TheQueryButtonNarrowsTheRowsShown) {
    // Filled in while the list is up and compared after it has closed.
    int all = 0;
    int narrowed = 0;
    QString title;
    runList([&] {
        all = dialog.CdsTmp().RecordCount();
        // The shortcut clicks the button a moment later: the dialog is awaited.
        QPointer<TZQBE> queryByExample;
        // Polls every 10 milliseconds, also from within the modal loop of the query by example,
        // where the wait below could not act by itself.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            queryByExample = dynamic_cast<TZQBE*>(QApplication::activeModalWidget());
            if (!queryByExample)
                return;
            // Stopping tells the wait below that the dialog was found, and keeps its keys from
            // being sent a second time.
            poll.stop();
            QbeGrid& fields = queryByExample->StringGrid1();
            // Moves down until the surname's row is reached, or to the end of the grid if it is
            // not there.
            for (int row = 0; row < fields.rowCount() && fields.text(row, 3) != "APE_EMPL"; ++row)
                QTest::keyClick(&fields, Qt::Key_Down);
            for (const char c : {'r', '%'})
                QTest::keyClick(queryByExample->focusWidget(), c);
            QTest::keyClick(queryByExample->focusWidget(), Qt::Key_Tab);
            // Accepts the dialog, and the query then runs over the rows shown.
            QTest::keyClick(queryByExample->focusWidget(), Qt::Key_Return);
        });
        poll.start(10);
        // A shortcut reaches its button only in the active window, so the activation is asked for
        // and awaited before the keys are sent.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
        // Once the dialog has gone, its query has run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !poll.isActive() && !queryByExample; }));
        // Read only after the query by example has been deleted; earlier the count could still be
        // that of all rows.
        narrowed = dialog.CdsTmp().RecordCount();
        title = dialog.CdsTmp().FieldByName(QStringLiteral("APE_EMPL")).DisplayLabel();
        for (dialog.CdsTmp().First(); !dialog.CdsTmp().Eof(); dialog.CdsTmp().Next())
            EXPECT_TRUE(dialog.CdsTmp()
                            .FieldByName(QStringLiteral("APE_EMPL"))
                            .AsString()
                            .startsWith(u'R', Qt::CaseInsensitive));
    });
    // The number of employees that the demo data has for company 1.
    EXPECT_EQ(all, 300);
    EXPECT_GT(narrowed, 0);
    EXPECT_LT(narrowed, all);
    // The label comes from the button's titles and must survive the change of rows, and not fall
    // back to APE_EMPL.
    EXPECT_EQ(title, QStringLiteral("Apellido"));
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messages().join('\n'));
}

// The query by example's dates follow the process's short date format, which an empty one
// leaves for the suite's own.
TEST_F(ListOfValues, TheQueryByExampleTakesTheShortDateFormat) {
    // A reference to the settings of the whole process, so a change made here reaches other tests.
    // The old format is saved now and put back at the end.
    FormatSettings& formats = formatSettings();
    const QString saved = formats.shortDateFormat;
    // A format of one blank counts as empty and becomes dd/MM/yyyy. A filled one, such as
    // yyyy-mm-dd, is taken as it stands.
    const struct {
        QString process;
        QString taken;
    } cases[] = {{QStringLiteral(" "), QStringLiteral("dd/MM/yyyy")},
                 {QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy-mm-dd")}};
    for (const auto& test : cases) {
        formats.shortDateFormat = test.process;
        // Showing the list is enough: the user does nothing and the helper closes it.
        runList([] {});
        EXPECT_EQ(dialog.ZSDBQbe1().FormatoFecha, test.taken);
        // The replacement is written back to the process's own format and not only to the query by
        // example.
        EXPECT_EQ(formats.shortDateFormat, test.taken);
    }
    formats.shortDateFormat = saved;
}

// A statement the server refuses is reported with the criterion, whether the engine or the
// server's own checks refused it; the list does not show and nothing is written, in the
// list's own table or in the record.
TEST_F(ListOfValues, ARefusedStatementIsReportedAndTheListDoesNotShow) {
    // Each statement is paired with a part of the answer that tells which check refused it: the
    // engine did not know the column, or the server's rules turned down a second statement, a
    // table or a keyword.
    const struct {
        QStringList sql;
        QString reason; // what the server said
    } cases[] = {
        {{"SELECT COD_EMPL, NO_SUCH_COLUMN FROM BI_EMPLE"}, "NO_SUCH_COLUMN"},
        // Refused by the server's checks before the engine sees it.
        {{"SELECT COD_EMPL FROM BI_EMPLE;", "DELETE FROM BI_EMPLE"},
         "Only one statement is accepted; a second one starts at position 50"},
        {{"SELECT * FROM ZV_CREDE"},
         "The table ZV_CREDE belongs to the server; clients cannot read or change it"},
        {{"SELECT COD_EMPL INTO EMPLOYEES_COPY FROM BI_EMPLE"}, "The keyword INTO is not accepted"},
    };
    // The record is in edit, so an unchanged field shows that the list wrote nothing although it
    // could have.
    records().Edit();
    const QString before = destination().AsString();
    // Counted before the case that carries a DELETE and again at the end: equal numbers show that
    // it did not run.
    const int employeesBefore = rowsOf(QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE"));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.sql.join(QLatin1Char('|')).toStdString());
        // Forgets the messages of the case before, so that exactly one is expected in each round.
        messages.forget();
        button.setSQL(test.sql);
        button.setValores({"earlier"});
        // Closes the list should it show, without leaving a timer for the next case.
        QTimer closeIfShown;
        closeIfShown.setSingleShot(true);
        bool shown = false;
        QObject::connect(&closeIfShown, &QTimer::timeout, &dialog, [&] {
            shown = true;
            dialog.reject();
        });
        // Started before the call and fired only from an event loop, so `shown` turns true only if
        // the list opens one.
        closeIfShown.start(0);
        EXPECT_FALSE(MostrarListaValores(button));
        EXPECT_FALSE(shown);
        // One refusal gives one message. The check also guards the reference taken on the next
        // line.
        ASSERT_EQ(messages.messages().size(), 1);
        const QString& message = messages.messages().first();
        // Looked for in any case, because the reason may be worded by the engine.
        EXPECT_TRUE(message.contains(test.reason, Qt::CaseInsensitive)) << message.toStdString();
        // The criterion quoted is the columns-only form of the statement, so the refusal comes at
        // that first open, before the rows are asked for.
        EXPECT_TRUE(message.endsWith(QStringLiteral("\rCriterio de Busqueda :\r") +
                                     lovStructureOnlyStatement(test.sql)))
            << message.toStdString();
        EXPECT_FALSE(dialog.CdsTmp().Active());
        EXPECT_EQ(button.Valores().Lines(), QStringList{"earlier"});
    }
    EXPECT_EQ(destination().AsString(), before);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE")), employeesBefore);
}

// The column is chosen with the keyboard, which empties both search texts; what is typed, or
// sent by value, finds the first row that matches: a text by its beginning in any case, a
// number as a whole.
TEST_F(ListOfValues, SearchFindsTheFirstMatchingRowOfTheChosenColumn) {
    // Typed goes through the search box, which searches at each key. ByValue fills the value box
    // and then clicks SpeedButton1.
    enum class Sent { Typed, ByValue };
    const struct {
        int column;
        Sent sent;
    } cases[] = {{0, Sent::Typed}, {2, Sent::Typed}, {1, Sent::ByValue}, {0, Sent::ByValue}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "column " << test.column
                                        << (test.sent == Sent::Typed ? ", typed" : ", by value"));
        // Worked out from the rows themselves while the list is up. It stays at -1 when no row was
        // found or the callback ended early, which the check after the run reports.
        int expectedRow = -1;
        QString searched;
        runList([&] {
            SClientDataSet& rows = dialog.CdsTmp();
            // Puts something in the value box, so that emptying it on a change of column can be
            // seen.
            QTest::keyClicks(&dialog.edtValor(), QStringLiteral("x"));
            dialog.CmbCampos().setFocus();
            // End goes to the last column and each Up moves one back: of three columns, column 0
            // takes two Up keys, column 1 takes one and column 2 none.
            QTest::keyClick(&dialog.CmbCampos(), Qt::Key_End);
            for (int i = rows.FieldCount() - 1; i > test.column; --i)
                QTest::keyClick(&dialog.CmbCampos(), Qt::Key_Up);
            // The combo's choice must name the field at the same position in the dataset.
            EXPECT_EQ(dialog.CmbCampos().selectedCode(), rows.Fields()[test.column].FieldName());
            EXPECT_TRUE(dialog.edtValor().text().isEmpty());

            // A row from the middle on: a number is searched whole, a text by its first letters
            // (plain letters, which the keys can type).
            const Field& field = rows.Fields()[test.column];
            // Only the first column, COD_EMPL, is numeric and so compared as a whole.
            const bool number = test.column == 0;
            QString key;
            for (int row = 150; row < rows.visibleRowCount() && key.isEmpty(); ++row) {
                const QString value = field.textOf(rows.rowValue(row, test.column));
                // Four letters in lower case, so a match has to ignore case: "Joselito" would be
                // searched as "jose".
                const QString candidate = number ? value : value.left(4).toLower();
                if (std::all_of(candidate.cbegin(), candidate.cend(),
                                [](QChar c) { return c.unicode() < 128; }))
                    key = candidate;
            }
            ASSERT_FALSE(key.isEmpty());
            // Starts again from the first row, since an earlier one may match the same letters. If
            // the key was taken from row 150 but row 12 also begins with it, row 12 is expected.
            for (int row = 0; row < rows.visibleRowCount() && expectedRow < 0; ++row) {
                const QString text = field.textOf(rows.rowValue(row, test.column));
                if (number ? text == key : text.startsWith(key, Qt::CaseInsensitive))
                    expectedRow = row;
            }
            // Leaves the cursor on the last row, so the search must start from the top to find the
            // first match.
            rows.Last();
            if (test.sent == Sent::Typed) {
                QTest::keyClicks(&dialog.edtBusqueda(), key);
            } else {
                QTest::keyClicks(&dialog.edtValor(), key);
                QTest::mouseClick(&dialog.SpeedButton1(), Qt::LeftButton);
            }
            searched = dialog.edtBusqueda().text();
            // RecNo counts from 1 and the grid's rows from 0, so row 12 is record 13.
            EXPECT_EQ(rows.RecNo(), expectedRow + 1);
            EXPECT_EQ(dialog.DBGrid1().currentIndex().row(), expectedRow);
        });
        EXPECT_GE(expectedRow, 0);
        EXPECT_FALSE(searched.isEmpty());
    }
}

// Each fault of the button's configuration is reported when a row is accepted; the lines
// before it keep their effect, the rest is not done.
TEST_F(ListOfValues, AcceptReportsAFaultyConfigurationAndKeepsTheLinesBeforeIt) {
    // Lets the dataset raise its own error for an unknown field and keeps the text, so the
    // expected message follows the wording of the platform code.
    const QString unknownField = [&] {
        try {
            records().FieldByName(QStringLiteral("NO_FIELD"));
        } catch (const Exception& error) {
            return error.message();
        }
        // Reached only if nothing was raised; the assertion below then stops the test.
        return QString();
    }();
    ASSERT_FALSE(unknownField.isEmpty());
    const QString surname = QStringLiteral("<surname>"); // stands for the chosen row's
    const struct {
        QStringList variables;
        QStringList destinations;
        QString lookUpField;
        QStringList messages;
        bool written;
        QStringList values;
        QString lookUpValue; // "stale" when left alone
    } cases[] = {
        {{"cod_empl", " "},
         {"COD_EMPL", "COD_EMPL"},
         {},
         {"[Error en VARIABLES][Linea (2) vacia ]"},
         true,
         {"<code>"},
         {}},
        {{"COD_EMPL", "ape_empl"},
         {" cod_empl ", ""},
         {},
         {"[Error en DESTINO][Linea (2) vacia ]"},
         true,
         {"<code>", surname},
         {}},
        {{"NO_SUCH", "COD_EMPL"},
         {"COD_EMPL", "COD_EMPL"},
         {},
         {"[Error en VARIABLES][no existe variable <NO_SUCH> en Query ]"},
         false,
         {"earlier"},
         "stale"},
        {{"COD_EMPL"}, {"NO_FIELD"}, {}, {unknownField}, false, {"<code>"}, {}},
        {{"COD_EMPL"}, {"COD_EMPL"}, " APE_EMPL", {}, true, {"<code>"}, surname},
        {{"COD_EMPL"},
         {"COD_EMPL"},
         "NO_SUCH",
         {" Error de parametrización de componente [ZPEmpleado] campo LookUpField [NO_SUCH] "
          "no encontrado en query de consulta "},
         true,
         {"<code>"},
         "stale"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.variables.join(QLatin1Char('|')).toStdString() + " / " +
                     test.destinations.join(QLatin1Char('|')).toStdString());
        messages.forget();
        // Each case opens its own edit and cancels it at the end, so the next one starts from the
        // same stored code.
        records().Edit();
        const QString before = destination().AsString();
        button.setVariables(test.variables);
        button.setDestino(test.destinations);
        button.setValores({"earlier"});
        button.LookUpField = test.lookUpField;
        // A mark that shows whether the list touched the value: it is replaced or emptied in some
        // cases and left alone in others.
        button.LookUpValue = QStringLiteral("stale");
        QString code;
        QString chosenSurname;
        runList([&] {
            dialog.CdsTmp().Last();
            code = dialog.CdsTmp().FieldByName(QStringLiteral("COD_EMPL")).AsString();
            chosenSurname = dialog.CdsTmp().FieldByName(QStringLiteral("APE_EMPL")).AsString();
            QTest::mouseClick(&dialog.BitBtnAceptar(), Qt::LeftButton);
        });
        // The chosen code must differ from the stored one, or a record that was written would look
        // the same as one that was not.
        ASSERT_NE(code, before);
        QStringList values = test.values;
        // Puts the chosen row's data in place of the marks, as the table was written before the
        // row was known.
        values.replaceInStrings(QStringLiteral("<code>"), code);
        values.replaceInStrings(surname, chosenSurname);
        EXPECT_EQ(messages.messages(), test.messages);
        EXPECT_EQ(destination().AsString(), test.written ? code : before);
        EXPECT_EQ(button.Valores().Lines(), values);
        EXPECT_EQ(button.LookUpValue,
                  test.lookUpValue == surname ? chosenSurname : test.lookUpValue);
        records().Cancel();
    }
}

// Covers no titles, the right number, one too few and one too many, and compares the column combo
// with the headers of the grid.
TEST_F(ListOfValues, TitlesNameTheColumnsOnlyWhenThereIsOneForEach) {
    const QString mismatch = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");
    const QStringList names{"COD_EMPL", "NOM_EMPL", "APE_EMPL"};
    // The combo uses the titles as far as they go: with two for three columns, the third shows
    // APE_EMPL, and a fourth title is dropped. The grid is stricter and shows the column names
    // unless the number is exact.
    const struct {
        QStringList titles;
        QStringList choices; // the column combo
        QStringList labels;  // the grid's column titles
        QStringList messages;
    } cases[] = {
        {{}, names, names, {}},
        {{"Código", "Nombre", "Apellido"},
         {"Código", "Nombre", "Apellido"},
         {"Código", "Nombre", "Apellido"},
         {}},
        // One message for the columns-only open and one for the rows.
        {{"Código", "Nombre"}, {"Código", "Nombre", "APE_EMPL"}, names, {mismatch, mismatch}},
        {{"Código", "Nombre", "Apellido", "Cargo"},
         {"Código", "Nombre", "Apellido"},
         names,
         {mismatch, mismatch}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.titles.join(QLatin1Char('|')).toStdString());
        messages.forget();
        button.setTitulos(test.titles);
        QStringList choices;
        QStringList labels;
        int rows = 0;
        runList([&] {
            for (int i = 0; i < dialog.CmbCampos().count(); ++i)
                choices.append(dialog.CmbCampos().itemText(i));
            const QAbstractItemModel& model = *dialog.DBGrid1().model();
            for (int i = 0; i < model.columnCount(); ++i)
                labels.append(model.headerData(i, Qt::Horizontal).toString());
            rows = dialog.CdsTmp().RecordCount();
        });
        EXPECT_EQ(choices, test.choices);
        EXPECT_EQ(labels, test.labels);
        // Whatever the combo shows, the codes behind it remain the column names, and those are
        // what the search uses.
        EXPECT_EQ(dialog.CmbCampos().Codigos().Lines(), names);
        // A wrong number of titles is reported but does not keep the rows from being shown.
        EXPECT_EQ(rows, 300);
        EXPECT_EQ(messages.messages(), test.messages);
    }
}

} // namespace
} // namespace cnm
