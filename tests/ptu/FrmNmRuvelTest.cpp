// The PTU form as the clerk meets it: the module entered through its export on fresh demo data
// of the in-process server, driven with keys and clicks, each change read back on the server.
#include "components/Captura.h"
#include "components/TZSDBQbe.h"
#include "components/TZuveraDBgrid.h"
#include "components/ZNavegador.h"
#include "components/ZPField.h"
#include "components/ZsFecha.h"
#include "components/ZuveraDate.h"
#include "forms/master/GridColorMenu.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBRadioGroup.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/NmRuvelRecordPanel.h"
#include "remote/SClientDataSet.h"
#include "tests/components/CalendarDriver.h"
#include "tests/ptu/PtuFormFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// Works the whole PTU form through its widgets and checks the outcome in the controls, in the
// client's record set and, by separate queries, in the server's tables, so that a change which
// stayed in the client does not pass for a saved one. The module starts with an empty grid, and
// tests that need rows call queryAll first. A modal dialog holds up the click that opens it, so
// its answer is registered with whenModalShown before that click. Entering again as another user
// goes through reenter, after which the tests fetch the form and its parts anew through the
// accessors.
const QString duplicateMessage =
    u"Ya existe registro para este empleado este año, con el mismo tipo de liquidación y "
    u"secuencial. Verifique los datos."_s;
const QString deleteQuestion = u"Eliminar Registro ?"_s;

// The accessors ask the module on each call instead of keeping pointers, so they still lead to the
// current form after a test has entered the module again.
class PtuFormTest : public testing::Test {
protected:
    TFrmNmRuvel& form() { return module.form(); }
    SClientDataSet& records() { return module.records(); }
    NmRuvelRecordPanel& panel() { return *form().Pnl1; }
    QToolButton* navigator(NavigateButton which) { return form().KNvgdrFrm->button(which); }

    // A failed ASSERT in here returns from click only: the failure is recorded and the calling
    // test goes on. Hidden or disabled widgets are rejected first, because a user could not click
    // them.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled()) << qPrintable(widget->objectName());
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // Types into a panel edit as the user does: focus, select all, type.
    void typeInto(QWidget* edit, const QString& text) {
        edit->setFocus(Qt::TabFocusReason);
        // Selecting everything makes the typed text replace the old value: 299 typed over 300
        // leaves 299 and not both numbers in a row.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    static QString text(const DataSet& data, const char* field) {
        return data.FieldByName(QString::fromLatin1(field)).AsString();
    }
    // Gives the lowest code with an active contract in the company; skip passes over that many
    // rows of the ordered list first.
    static double employeeWithActiveContract(int company, int skip = 0) {
        return test::PtuModule::serverValue(
                   u"SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = %1 AND IND_ACTI = 'A' "
                   u"ORDER BY COD_EMPL LIMIT 1 OFFSET %2"_s.arg(company)
                       .arg(skip))
            .toDouble();
    }
    // The text is put straight after WHERE, so it has to be a complete condition. "1 = 1" counts
    // the table across all companies.
    static int serverCount(const QString& where) {
        return test::PtuModule::serverValue(u"SELECT COUNT(*) FROM NM_RUVEL WHERE "_s + where)
            .toInt();
    }
    // Tests compare this count before and after an action, so rows already in the log do not
    // matter.
    static int logRows() {
        return test::PtuModule::serverValue(u"SELECT COUNT(LOG_TIPO) FROM GN_LOGBO"_s).toInt();
    }
    // Answers the next message box with its default button and gives its text.
    QString nextMessage(const std::function<void()>& action) {
        QString shown;
        // Registered before the action runs, because the box opens inside it and the action
        // returns only once the box is answered. If no box comes, the result stays empty.
        test::whenModalShown([&shown](QWidget& dialog) {
            shown = test::messageText(dialog);
            test::pressKeyIn(dialog, Qt::Key_Return);
        });
        action();
        return shown;
    }

    // Declared before the module, so it is built first and destroyed last, and is still in place
    // while the module is torn down.
    test::UnansweredDialogGuard unanswered;
    test::PtuModule module;
};

TEST_F(PtuFormTest, StartsLoggedInOnTheRightsCompanyWithAnEmptyGrid) {
    EXPECT_EQ(form().cmbEmpresa->count(), 3); // all companies, 1 and 2
    EXPECT_TRUE(form().cmbEmpresa->currentText().startsWith(u"1 - "_s));
    EXPECT_EQ(SessionCompany(), 1);
    EXPECT_EQ(form().Driver(), u"SQLITE"_s);
    EXPECT_EQ(form().CodiUsua(), u"ADMIN"_s);
    EXPECT_TRUE(form().InfoBde->text().startsWith(u"    Motor :SQLITE  Base :"_s));
    EXPECT_TRUE(form().InfoBde->text().endsWith(u"     Protocolo: DCOM"_s));
    EXPECT_TRUE(form().pnlUsuario->text().endsWith(u":ADMIN"_s));
    // The record set is open from the start but holds no rows until a query is made.
    ASSERT_TRUE(records().Active());
    EXPECT_EQ(records().RecordCount(), 0);
    EXPECT_EQ(form().Panel4->text(), u"0 registros"_s);
    EXPECT_GT(form().ProcessId(), 0);
    // The demo data has no feature flags for the program.
    EXPECT_FALSE(form().DigiFlags1->isEnabled());
    EXPECT_TRUE(form().LibreriasVinculadas1->isEnabled());

    module.queryAll();
    const int onServer = serverCount(u"COD_EMPR = 1"_s);
    EXPECT_EQ(records().RecordCount(), onServer);
    // The L in the placeholder groups digits as the locale does, so an English locale would show
    // 1234 as 1,234.
    EXPECT_EQ(form().Panel4->text(), u"%L1 registros"_s.arg(onServer));
    // The edit shows the code with thousands separators, while the field's text has none. Spaces
    // and commas are removed before comparing.
    EXPECT_EQ(text(records(), "COD_EMPL"), panel().DBEdit2->text().trimmed().remove(u','));
    test::saveScreenshot(form(), u"ptu_form_browse"_s);
}

TEST_F(PtuFormTest, TheHiddenServerReportRendersTheRecordOrRaisesWhatTheServerSays) {
    module.queryAll();
    EXPECT_FALSE(panel().Button1->isVisible());
    EXPECT_NO_THROW(form().Button1Click());

    // A contract the server has no record of, typed but not posted.
    SClientDataSet& data = records();
    data.Edit();
    data.FieldByName(u"NRO_CONT"_s).setAsString(u"SIN-REGISTRO"_s);
    try {
        form().Button1Click();
        ADD_FAILURE() << "the server rendered a record it no longer has";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), u"No existe el registro de participación solicitado"_s);
    }
    data.Cancel();
}

// Follows one record through its life: the old one is deleted to make room, a new one is inserted
// with the employee picked from the list, posted, then edited and posted again.
TEST_F(PtuFormTest, TheTypicalEditInsertsLooksUpPostsAndLogs) {
    const double employee = employeeWithActiveContract(1);
    // The code is written without decimals because it serves both as SQL text and as keystrokes.
    const QString code = QString::number(employee, 'f', 0);
    // Room for the employee's normal liquidation of the open year.
    SClientDataSet& data = records();
    module.queryAll();
    ASSERT_TRUE(data.Locate(u"COD_EMPL;ANO_PROC;TIP_LIQU"_s, VarArrayOf({employee, 2024, u"N"_s})));
    test::whenModalShown([](QWidget& question) {
        // Yes is clicked by name, so the answer does not depend on which button is the default.
        QTest::mouseClick(qobject_cast<QMessageBox*>(&question)->button(QMessageBox::Yes),
                          Qt::LeftButton);
    });
    click(navigator(NavigateButton::Delete));
    // Fatal, because a normal liquidation left for this employee and year would make the insert
    // below fail as a duplicate.
    ASSERT_EQ(serverCount(u"COD_EMPL = %1 AND ANO_PROC = 2024 AND TIP_LIQU = 'N'"_s.arg(code)), 0);

    click(navigator(NavigateButton::Insert));
    ASSERT_EQ(data.State(), DataSetState::Insert);
    EXPECT_EQ(data.FieldByName(u"COD_EMPR"_s).AsInteger(), 1);
    EXPECT_EQ(text(data, "TIP_LIQU"), u"N"_s);
    EXPECT_EQ(data.FieldByName(u"SEC_LIQU"_s).AsInteger(), 1);
    EXPECT_EQ(text(data, "EST_LIQU"), u"S"_s);
    // Type N, the default, has to appear as the first button of the group.
    EXPECT_TRUE(panel().DbrgTipLiqu->findChildren<QRadioButton*>().first()->isChecked());

    // The employee from the list of values, found by typing the code.
    test::whenModalShown([&code](QWidget& dialog) {
        QTest::keyClicks(dialog.focusWidget(), code);
        test::pressKeyIn(dialog, Qt::Key_Return);
    });
    click(panel().KPFEmpleado);
    EXPECT_EQ(data.FieldByName(u"COD_EMPL"_s).AsFloat(), employee);
    // The expected contract is read from the server, so the check shows that picking an employee
    // from the list also brings the active contract, as setting the field in code does.
    const QString contract =
        test::PtuModule::serverValue(u"SELECT NRO_CONT FROM NM_CONTR WHERE COD_EMPR = 1 AND "
                                     u"COD_EMPL = %1 AND IND_ACTI = 'A'"_s.arg(code))
            .toString();
    EXPECT_EQ(text(data, "NRO_CONT"), contract);
    typeInto(panel().DBEdit1, u"2024"_s);
    typeInto(panel().DBEdtSAL_ANUA, u"15000.50"_s);
    typeInto(panel().DBEdit6, u"300"_s);
    click(navigator(NavigateButton::Post));
    ASSERT_EQ(data.State(), DataSetState::Browse);
    // The condition repeats the typed values, 15000.50 as 15000.5, so a count of 1 proves that
    // they were stored and not just shown.
    EXPECT_EQ(serverCount(u"COD_EMPL = %1 AND ANO_PROC = 2024 AND TIP_LIQU = 'N' AND "
                          u"SAL_ANUA = 15000.5 AND DIA_LABO = 300 AND NRO_CONT = '%2'"_s.arg(
                              code, contract)),
              1);

    // An edit of the new record is logged with the server's time.
    const int logged = logRows();
    typeInto(panel().DBEdit6, u"299"_s);
    // Typing alone opened the edit; the navigator's edit button was not used.
    EXPECT_EQ(data.State(), DataSetState::Edit);
    click(navigator(NavigateButton::Post));
    EXPECT_EQ(serverCount(u"COD_EMPL = %1 AND ANO_PROC = 2024 AND TIP_LIQU = 'N' AND "
                          u"DIA_LABO = 299"_s.arg(code)),
              1);
    EXPECT_EQ(logRows(), logged + 1);
    const DateTime stamped = data.FieldByName(u"ACT_HORA"_s).AsDateTime();
    // The values are in days, so 1.0 / 24 allows an hour either way.
    EXPECT_NEAR(stamped.days(), DateTime::fromQDateTime(QDateTime::currentDateTime()).days(),
                1.0 / 24);
}

// Type and sequence keep their defaults, N and 1, so the employee and 2024 are enough to repeat a
// liquidation that is already there.
TEST_F(PtuFormTest, ARefusedPostShowsTheRuleAndKeepsWhatWasTyped) {
    const double employee = employeeWithActiveContract(1);
    module.queryAll();
    click(navigator(NavigateButton::Insert));
    typeInto(panel().DBEdit2, QString::number(employee, 'f', 0));
    typeInto(panel().DBEdit1, u"2024"_s);
    typeInto(panel().DBEdtSAL_ANUA, u"777.25"_s);
    // Counted over all companies, so a row saved under another company would be noticed too.
    const int before = serverCount(u"1 = 1"_s);
    // The box is answered with Return, which closes the message and leaves the insert open for the
    // checks that follow.
    EXPECT_EQ(nextMessage([&] { click(navigator(NavigateButton::Post)); }), duplicateMessage);
    EXPECT_EQ(records().State(), DataSetState::Insert);
    // The typed salary must survive in the record itself and not only as text in the edit, so the
    // clerk can correct the entry and post again.
    EXPECT_EQ(records().FieldByName(u"SAL_ANUA"_s).AsFloat(), 777.25);
    EXPECT_EQ(panel().DBEdit1->text(), u"2024"_s);
    EXPECT_EQ(serverCount(u"1 = 1"_s), before);
    click(navigator(NavigateButton::Cancel));
}

TEST_F(PtuFormTest, DeleteAsksAndNoKeepsTheRecordWithoutRunningTheRules) {
    module.queryAll();
    // A closed year: the data module's rule would refuse the delete, so a No that reached the
    // rules would show its message.
    ASSERT_TRUE(records().Locate(u"ANO_PROC"_s, 2023));
    const Variant employee = records().FieldByName(u"COD_EMPL"_s).Value();
    const int before = serverCount(u"COD_EMPR = 1"_s);
    const int logged = logRows();
    // A list instead of one string, so the comparison also fixes that just one question was put.
    QStringList asked;
    test::whenModalShown([&asked](QWidget& question) {
        asked.append(test::messageText(question));
        // Escape counts as No for this question.
        test::pressKeyIn(question, Qt::Key_Escape);
    });
    click(navigator(NavigateButton::Delete));
    EXPECT_EQ(asked, QStringList{deleteQuestion});
    // No second box may be open, as a refusal from the closed year's rule would be.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(records().FieldByName(u"COD_EMPL"_s).Value(), employee);
    EXPECT_EQ(serverCount(u"COD_EMPR = 1"_s), before);
    EXPECT_EQ(logRows(), logged);

    // Yes on a record of the open year: gone on the server, and logged.
    ASSERT_TRUE(records().Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"D"_s})));
    test::whenModalShown([](QWidget& question) {
        test::saveScreenshot(question, u"ptu_form_delete_question"_s);
        QTest::mouseClick(qobject_cast<QMessageBox*>(&question)->button(QMessageBox::Yes),
                          Qt::LeftButton);
    });
    click(navigator(NavigateButton::Delete));
    // The count from the start is still valid because the No above removed nothing.
    EXPECT_EQ(serverCount(u"COD_EMPR = 1"_s), before - 1);
    EXPECT_EQ(logRows(), logged + 1);
}

// Checks the restriction at two levels: the form hides the changing buttons and ignores typing,
// and the server turns down a statement sent past the form.
TEST_F(PtuFormTest, AnAuditorReadsButTheServerRefusesWhatTheClientHid) {
    module.reenter(u"AUDITOR"_s, u"demo-auditor"_s);
    EXPECT_TRUE(form().Auditor());
    module.queryAll();
    ASSERT_GT(records().RecordCount(), 0);
    for (NavigateButton hidden :
         {NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Edit,
          NavigateButton::Post, NavigateButton::Cancel})
        EXPECT_FALSE(navigator(hidden)->isVisible()) << qPrintable(TZNavegador::buttonName(hidden));
    for (NavigateButton shown : {NavigateButton::First, NavigateButton::Next})
        EXPECT_TRUE(navigator(shown)->isVisible());
    // The record set is read-only, and with AutoEdit off the data source does not open an edit
    // when a key is pressed.
    EXPECT_TRUE(records().ReadOnly());
    EXPECT_FALSE(form().dtsFrm.AutoEdit());
    EXPECT_TRUE(form().DBQbe1->isEnabled());
    EXPECT_TRUE(form().spbReporte->isEnabled());

    // Typing changes nothing; going round the client is refused by the server.
    const QString salary = text(records(), "SAL_ANUA");
    // The keys go straight to the edit, and the state must stay Browse where a clerk's typing
    // would switch it to Edit.
    QTest::keyClicks(panel().DBEdtSAL_ANUA, u"9"_s);
    EXPECT_EQ(records().State(), DataSetState::Browse);
    Variant statement = VarArrayOf({u"UPDATE NM_RUVEL SET SAL_ANUA = 1 WHERE COD_EMPR = 1"_s});
    Variant reply;
    QString error;
    // A result other than 0 means the statement was refused, with the reason in error; no
    // exception is expected here.
    EXPECT_NE(form().DCOMCnction.appServer().EjecutarSQL(statement, reply, error), 0);
    EXPECT_FALSE(error.isEmpty());
    // The statement would have set each salary of company 1 to 1, so a single match would show
    // that it had run.
    EXPECT_EQ(serverCount(u"SAL_ANUA = 1"_s), 0);
}

TEST_F(PtuFormTest, AClerkOfTypeDMayChangeEverything) {
    module.reenter(u"NOMINA"_s, u"demo-nomina"_s);
    EXPECT_FALSE(form().Auditor());
    EXPECT_EQ(form().cmbEmpresa->count(), 1);
    module.queryAll();
    for (NavigateButton shown : {NavigateButton::Insert, NavigateButton::Delete,
                                 NavigateButton::Edit, NavigateButton::Post})
        EXPECT_TRUE(navigator(shown)->isVisible());
    EXPECT_FALSE(records().ReadOnly());
    // The opposite of the auditor's case: a key in the same kind of edit opens the record for
    // change.
    typeInto(panel().DBEdit6, u"123"_s);
    EXPECT_EQ(records().State(), DataSetState::Edit);
    click(navigator(NavigateButton::Cancel));

    // The other company is not only missing from the combo: the server refuses it.
    EXPECT_THROW(form().DCOMCnction.appServer().AsignaEmpresa(VarArrayOf({2})), Exception);
    // Sets the company on the query component itself, since the combo offers this user no second
    // one.
    form().DBQbe1->CodEmpr = u"2"_s;
    module.queryAll();
    EXPECT_EQ(records().RecordCount(), 0);
    // Shows that company 2 does have records, so the empty result above comes from the user's
    // rights and not from missing data.
    EXPECT_GT(serverCount(u"COD_EMPR = 2"_s), 0);
}

TEST_F(PtuFormTest, AllCompaniesHideTheInsertButtonUntilARealCompanyReturns) {
    QComboBox& companies = *form().cmbEmpresa;
    companies.setFocus();
    // Home selects the first entry, company 0, which stands for all companies. A new record needs
    // a real one, hence the hidden insert button.
    QTest::keyClick(&companies, Qt::Key_Home);
    EXPECT_TRUE(companies.currentText().startsWith(u"0 - "_s));
    EXPECT_EQ(SessionCompany(), 0);
    EXPECT_FALSE(navigator(NavigateButton::Insert)->isVisible());
    module.queryAll();
    EXPECT_EQ(records().RecordCount(), serverCount(u"1 = 1"_s));

    QTest::keyClick(&companies, Qt::Key_End);
    EXPECT_TRUE(companies.currentText().startsWith(u"2 - "_s));
    EXPECT_EQ(SessionCompany(), 2);
    EXPECT_TRUE(navigator(NavigateButton::Insert)->isVisible());
    // Switching the company empties the grid, so rows of the earlier choice do not stay on view
    // under the new company until the next query.
    EXPECT_EQ(records().RecordCount(), 0);
}

TEST_F(PtuFormTest, TheCountryOfTheCompanyNamesTheSalaryFields) {
    struct Case {
        Qt::Key key;
        int company;
        QString salary;
        QString factor;
    };
    // The order matters because the keys are relative: End goes to the last entry, company 2, and
    // Up moves from there to company 1.
    const Case cases[] = {
        {Qt::Key_End, 2, u"Salario Anual"_s, u"Factor Salarios"_s},
        {Qt::Key_Up, 1, u"Total Remuneración"_s, u"Factor de Ingresos"_s}, // country 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        form().cmbEmpresa->setFocus();
        QTest::keyClick(form().cmbEmpresa, c.key);
        ASSERT_EQ(SessionCompany(), c.company);
        // The ampersand marks the shortcut letter in a label and is no part of the wording.
        EXPECT_EQ(panel().LblSalAnua->text().remove(u'&'), c.salary);
        EXPECT_EQ(panel().LblFacSala->text().remove(u'&'), c.factor);
        // The field's own label must change along with the panel's, as it is a separate text.
        EXPECT_EQ(records().FieldByName(u"SAL_ANUA"_s).DisplayLabel(), c.salary);
        EXPECT_EQ(records().FieldByName(u"FAC_SALA"_s).DisplayLabel(), c.factor);
    }
}

TEST_F(PtuFormTest, APastedRecordTakesTheCopiedValuesAndTheAuditOfNow) {
    module.queryAll();
    ASSERT_TRUE(records().Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"D"_s})));
    // The values are copied out now because the delete below moves the cursor off this record.
    const Variant employee = records().FieldByName(u"COD_EMPL"_s).Value();
    const QString salary = text(records(), "SAL_ANUA");
    const QString contract = text(records(), "NRO_CONT");
    // Copying comes before the delete, and the paste must then work although the source row is
    // gone.
    click(form().spCopiar);
    // The original goes, so that the copy is not a duplicate.
    test::whenModalShown([](QWidget& question) {
        QTest::mouseClick(qobject_cast<QMessageBox*>(&question)->button(QMessageBox::Yes),
                          Qt::LeftButton);
    });
    click(navigator(NavigateButton::Delete));

    click(form().SpbPegar);
    ASSERT_EQ(records().State(), DataSetState::Insert);
    EXPECT_EQ(records().FieldByName(u"COD_EMPL"_s).Value(), employee);
    EXPECT_EQ(text(records(), "SAL_ANUA"), salary);
    // The audit fields are stamped afresh: the current user and status A for a new record,
    // whatever the original carried.
    EXPECT_EQ(text(records(), "ACT_USUA"), u"ADMIN"_s);
    EXPECT_EQ(text(records(), "ACT_ESTA"), u"A"_s);
    click(navigator(NavigateButton::Post));
    const QString code = QString::number(employee.toDouble(), 'f', 0);
    EXPECT_EQ(serverCount(u"COD_EMPL = %1 AND ANO_PROC = 2024 AND TIP_LIQU = 'D' AND "
                          u"NRO_CONT = '%2' AND ACT_ESTA = 'A' AND ACT_USUA = 'ADMIN'"_s.arg(
                              code, contract)),
              1);
}

TEST_F(PtuFormTest, ChangedGridColoursAreOfferedForSavingOnClose) {
    module.queryAll();
    QMenu& menu = form().gridColorMenu().menu();
    QAction* plain = nullptr;
    // The entry is found by its text without the shortcut mark. If no entry matches, the pointer
    // stays null and the assertion below ends the test before it is used.
    for (QAction* item : menu.actions())
        if (item->text().remove(u'&') == u"Desactivar Colores"_s)
            plain = item;
    ASSERT_NE(plain, nullptr);
    plain->trigger();
    EXPECT_TRUE(form().gridColorMenu().colorsChanged());

    QString asked;
    test::whenModalShown([&asked](QWidget& question) {
        asked = test::messageText(question);
        QTest::mouseClick(qobject_cast<QMessageBox*>(&question)->button(QMessageBox::Yes),
                          Qt::LeftButton);
    });
    // Unloading closes the form, which asks the question, so the answer had to be registered
    // first. The file is read only afterwards, when the form has had its chance to write it.
    module.unload();
    EXPECT_EQ(asked, u"Desea Guardar La Nueva Configuración de Colores de La Grilla"_s);
    QFile saved(module.baseFolder() + u"/Version/textos.ini"_s);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(contents.contains(u"[GRILLA]"_s));
    EXPECT_TRUE(contents.contains(u"ColorFoco="_s));
}

// Enters the module twice more. A handler left connected from an earlier form would make one click
// on delete ask more than once.
TEST_F(PtuFormTest, AReloadedModuleAsksOnceAndKeepsNothingOfTheOldForm) {
    module.reenter(u"ADMIN"_s, u"demo-admin"_s);
    module.reenter(u"ADMIN"_s, u"demo-admin"_s);
    module.queryAll();
    ASSERT_GT(records().RecordCount(), 0);
    int questions = 0;
    test::whenModalShown([&questions](QWidget& question) {
        ++questions;
        test::pressKeyIn(question, Qt::Key_Escape);
    });
    click(navigator(NavigateButton::Delete));
    // Gives a late second question 50 ms to appear before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    click(navigator(NavigateButton::Insert));
    EXPECT_EQ(records().State(), DataSetState::Insert);
    EXPECT_EQ(text(records(), "TIP_LIQU"), u"N"_s);
    click(navigator(NavigateButton::Cancel));
}

TEST_F(PtuFormTest, ThePaymentDatePickerOpensOnTheRecordInEdit) {
    module.queryAll();
    ASSERT_TRUE(records().Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"N"_s})));
    // Types the value the record already has, which is enough to open the edit without giving the
    // field a different number.
    typeInto(panel().DBEdit6, text(records(), "DIA_LABO"));
    ASSERT_EQ(records().State(), DataSetState::Edit);
    // Registered before the click for the same reason as the dialogs. Escape then closes the
    // calendar without choosing a date.
    test::whenCalendarShown([this](TZuveraDate& calendar) {
        test::saveScreenshot({&form(), &calendar}, u"ptu_form_edit_calendar"_s);
        test::pressKey(calendar, Qt::Key_Escape);
    });
    click(panel().KsFecPago);
    click(navigator(NavigateButton::Cancel));
}

} // namespace
} // namespace cnm
