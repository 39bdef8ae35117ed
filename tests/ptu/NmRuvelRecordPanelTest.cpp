// The PTU form's record panel over the PTU records of fresh demo data, in a window of the form's
// size with the grid above it: what every control shows, the keyboard, the payment date's
// picker and the two lookups through the real list-of-values dialog.
#include "ptu/NmRuvelRecordPanel.h"

#include "components/Captura.h"
#include "components/TZuveraDBgrid.h"
#include "components/ZNavegador.h"
#include "components/ZPField.h"
#include "components/ZsFecha.h"
#include "components/ZuveraDate.h"
#include "forms/master/SessionCompany.h"
#include "host/HostStyle.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/FormatSettings.h"
#include "platform/ui/DBDisplayEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBRadioGroup.h"
#include "tests/components/CalendarDriver.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Shows NmRuvelRecordPanel in a window with a navigator and a grid, all bound to one DataSource
// over QryNmRuvel, and drives it with simulated mouse and key events. The fixture opens the
// records of company 1 before each test, and expected values mostly come from the dataset's fields
// or from separate statements run by rowsOf. The lookups open one modal TCaptura dialog, so
// runList queues the user's actions before it presses the button. RecordingDialogs gathers
// messages, which several tests require to be empty at their end.
const QString employeeList = QStringLiteral(
    "SELECT DISTINCT BE.COD_EMPL, BE.APE_EMPL, BE.NOM_EMPL FROM BI_EMPLE BE, NM_CONTR NC WHERE "
    "BE.COD_EMPR = NC.COD_EMPR AND BE.COD_EMPL = NC.COD_EMPL AND NC.COD_EMPR = ");
// Both statements stop at the company comparison and the tests append the number, so for company 1
// the text ends in "COD_EMPR = 1". The comparison is exact: a different space in the panel's
// statement fails it.
const QString yearList =
    QStringLiteral("SELECT ANO_EJER, PTU_PORC, PTU_VALR FROM NM_PAPTU WHERE COD_EMPR = ");

// The width a line edit has for its text.
int textRoom(const QLineEdit& edit) {
    // Takes the style's contents rectangle and removes the two pixels QLineEdit keeps free on each
    // side, plus the edit's own text margins. A rectangle of 100 pixels without text margins
    // leaves 96 for the text.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QMargins margins = edit.textMargins();
    return edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).width() -
           2 * 2 - margins.left() - margins.right();
}

QString withoutMnemonic(QString text) {
    // The text is taken by value, so the caller's caption keeps its ampersand: "&Salario Anual"
    // gives "Salario Anual".
    return text.remove(u'&');
}

QString checkedItem(const DBRadioGroup& group) {
    for (const QRadioButton* button : group.findChildren<QRadioButton*>())
        if (button->isChecked())
            return button->text();
    // No checked button gives an empty text. In expectShowsCurrentRecord an unknown code also
    // looks up to an empty text, so such a record is expected to leave the whole group unchecked.
    return {};
}

class RecordPanel : public testing::Test {
protected:
    // The style is applied once, before any window of the suite exists, because the sizes and text
    // widths measured later depend on it.
    static void SetUpTestSuite() { ApplyHostStyle(*qApp); }

    RecordPanel() {
        openRecords(1);
        source.setDataSet(&records());
        panel = new NmRuvelRecordPanel(source);
        // What the form does with every list-of-values button it holds.
        panel->KPFEmpleado->Servidor = &bound.connection;
        panel->KPFAnoProceso->Servidor = &bound.connection;

        form.setWindowTitle(QStringLiteral("PTU"));
        auto* splitter = new QSplitter(Qt::Vertical);
        grid = new TZuveraDBgrid;
        grid->setDataSource(&source);
        recordArea = new QScrollArea;
        recordArea->setObjectName(QStringLiteral("ScBFrm"));
        recordArea->setWidgetResizable(true);
        recordArea->setWidget(panel);
        splitter->addWidget(grid);
        splitter->addWidget(recordArea);
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        navigator = new TZNavegador;
        navigator->setDataSource(&source);
        // The layout hands the navigator and the splitter to the form, and the splitter already
        // owns the grid and the scroll area with the panel. The fixture's raw pointers are
        // therefore freed with the form and must not be deleted.
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator, 0, Qt::AlignLeft);
        layout->addWidget(splitter);
        form.resize(1024, 768);
        form.show();
        // The record area as high as the panel wants; the grid takes the rest.
        const int panelHeight = panel->sizeHint().height() + 2 * recordArea->frameWidth();
        splitter->setSizes({form.height() - panelHeight, panelHeight});
        form.activateWindow();
        // Key clicks go to the focused widget and the mnemonics work only in an active window, so
        // the tests cannot start before this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // The lookups reach the dialog through this global. The destructor clears it, since the
        // dialog is a member and dies with the fixture.
        Captura = &listOfValues;
    }
    ~RecordPanel() override { Captura = nullptr; }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }
    Field& field(const char* name) { return records().FieldByName(QLatin1String(name)); }

    // Switches the session company together with the records, so that both speak of the same
    // company. The dataset is closed before its statement changes, and the ORDER BY makes First
    // and Next repeatable between runs.
    void openRecords(int company) {
        setSessionCompany(company);
        records().Close();
        records().setCommandText(
            QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = %1 ORDER BY COD_EMPL, "
                           "ANO_PROC, TIP_LIQU")
                .arg(company));
        records().Open();
    }

    // What the server answers a statement, read apart from the panel.
    QList<QStringList> rowsOf(const QString& statement) {
        // A dataset of its own leaves the panel's cursor and state alone. Values are trimmed, so
        // the callers compare them with trimmed texts where the field may carry padding.
        SClientDataSet rows;
        rows.setRemoteServer(&bound.connection);
        rows.setProviderName(QStringLiteral("DtsPTemporal"));
        rows.setCommandText(statement);
        rows.Open();
        QList<QStringList> result;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QStringList row;
            for (int i = 0; i < rows.FieldCount(); ++i)
                row.append(rows.Fields()[i].AsString().trimmed());
            result.append(row);
        }
        return result;
    }

    // The edits and the fields they show.
    QList<std::pair<QLineEdit*, const char*>> shownFields() const {
        // Both expectShowsCurrentRecord and the clipping test walk this list, so an edit added to
        // the panel is covered by neither until it is added here.
        return {{panel->DBEdit1, "ANO_PROC"},       {panel->DBEdit2, "COD_EMPL"},
                {panel->DBEdit3, "DtfNomEmpleado"}, {panel->DBEdit13, "DtfApeEmpleado"},
                {panel->DBEdit4, "NRO_CONT"},       {panel->DBEdtSAL_ANUA, "SAL_ANUA"},
                {panel->DBEdit6, "DIA_LABO"},       {panel->DBEdtDIA_NOLA, "DIA_NOLA"},
                {panel->DBEdit7, "FAC_DIAS"},       {panel->DBEdit8, "PTU_DIAS"},
                {panel->DBEdtFAC_SALA, "FAC_SALA"}, {panel->DBEdit10, "PTU_SALA"},
                {panel->DBEdit11, "DtfTotalPtu"},   {panel->DBEdtFecPago, "FEC_PAGO"},
                {panel->dbedtSecLiqu, "SEC_LIQU"}};
    }

    void expectShowsCurrentRecord() {
        for (const auto& [edit, name] : shownFields())
            EXPECT_EQ(edit->text(), field(name).DisplayText()) << name;
        const QHash<QString, QString> types{
            {"N", "Normal"}, {"R", "Reliquidación"}, {"D", "Diferencia"}};
        const QHash<QString, QString> states{{"S", "Liquidado"}, {"N", "No Liquidado"}};
        EXPECT_EQ(checkedItem(*panel->DbrgTipLiqu), types.value(field("TIP_LIQU").AsString()));
        EXPECT_EQ(checkedItem(*panel->DbrgEstLiqu), states.value(field("EST_LIQU").AsString()));
    }

    enum class Press { Mouse, SpaceKey };

    // Presses the lookup button and does what the user does in the list while it shows. A list
    // left open is cancelled, so that a failing test fails instead of hanging.
    void runList(TZPField& button, const std::function<void()>& user, Press press = Press::Mouse) {
        listShown = false;
        // The dialog is modal and the press does not return until it closes, so the actions have
        // to be queued first. The zero timer then fires inside the dialog's own event loop.
        QTimer::singleShot(0, &listOfValues, [&] {
            // Tells an opened list from a press that did nothing. In the second case the user's
            // actions are skipped and listShown stays false for the test to check.
            listShown = QApplication::activeModalWidget() == &listOfValues;
            if (!listShown)
                return;
            EXPECT_TRUE(QTest::qWaitForWindowActive(&listOfValues));
            user();
            if (listOfValues.isVisible())
                listOfValues.reject();
        });
        if (press == Press::Mouse) {
            QTest::mouseClick(&button, Qt::LeftButton);
        } else {
            button.setFocus();
            QTest::keyClick(&button, Qt::Key_Space);
        }
        // The queued lambda holds references to this call's arguments, so it has to run before the
        // method returns; left pending, it would fire later with references that are gone.
        QCoreApplication::processEvents(); // the timer, when nothing showed
    }

    void pressTab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    // Members are destroyed from the bottom up, so the form and its bound controls go first, then
    // the dialog and the data source, and the data module and session after them. Moving a member
    // changes that order.
    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    test::RecordingDialogs dialogs;
    DataSource source;
    TCaptura listOfValues;
    QWidget form;
    TZNavegador* navigator = nullptr;
    TZuveraDBgrid* grid = nullptr;
    QScrollArea* recordArea = nullptr;
    NmRuvelRecordPanel* panel = nullptr;
    bool listShown = false;
};

TEST_F(RecordPanel, TheControlsShowTheCurrentRecordAndFollowTheCursor) {
    EXPECT_EQ(panel->objectName(), QStringLiteral("Pnl1"));
    EXPECT_EQ(panel->DbrgTipLiqu->Items(), (QStringList{"Normal", "Reliquidación", "Diferencia"}));
    EXPECT_EQ(panel->DbrgEstLiqu->Items(), (QStringList{"Liquidado", "No Liquidado"}));
    EXPECT_EQ(withoutMnemonic(panel->DbrgTipLiqu->title()), QStringLiteral("Tipo Liquidación"));
    EXPECT_EQ(withoutMnemonic(panel->DbrgEstLiqu->title()), QStringLiteral("Estado Liquidación"));
    EXPECT_TRUE(panel->Button1->isHidden());
    EXPECT_EQ(panel->Button1->text(), QStringLiteral("Generar Reporte web"));
    EXPECT_FALSE(field("DtfNomEmpleado").AsString().isEmpty());

    // Every type and state of liquidation, and the next record after each.
    const char* const liquidations[][2] = {{"N", "S"}, {"N", "N"}, {"R", "S"},
                                           {"R", "N"}, {"D", "S"}, {"D", "N"}};
    // Locate stops at the first record with the pair, so the demo data must hold each of the six
    // combinations, and the assertion stops the test at a missing one.
    for (const auto& [type, state] : liquidations) {
        SCOPED_TRACE(std::string(type) + state);
        ASSERT_TRUE(
            records().Locate(QStringLiteral("TIP_LIQU;EST_LIQU"),
                             VarArrayOf({QString::fromLatin1(type), QString::fromLatin1(state)})));
        expectShowsCurrentRecord();
        const auto shownKey = [&] {
            return QStringList{panel->DBEdit2->text(), panel->DBEdit1->text(),
                               checkedItem(*panel->DbrgTipLiqu), panel->dbedtSecLiqu->text()};
        };
        // The four shown texts identify a record on the panel. They must differ after Next, which
        // fails both when the controls stay behind and when the located record is the last one and
        // the cursor cannot move.
        const QStringList key = shownKey();
        records().Next();
        expectShowsCurrentRecord();
        EXPECT_NE(shownKey(), key);
    }

    // Amounts in their display formats, right-aligned; texts and codes of letters on the left.
    const QRegularExpression cents(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d{2}$"));
    // Both patterns require a comma before each group of three digits: 12,345.50 matches the first
    // and 12345.50 does not. An empty text matches neither, so the record reached by the loop
    // above must have all six amounts filled.
    const QRegularExpression eightDecimals(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d{8}$"));
    const std::pair<QLineEdit*, const QRegularExpression*> amounts[] = {
        {panel->DBEdtSAL_ANUA, &cents},    {panel->DBEdit8, &cents},
        {panel->DBEdit7, &eightDecimals},  {panel->DBEdtFAC_SALA, &eightDecimals},
        {panel->DBEdit10, &eightDecimals}, {panel->DBEdit11, &eightDecimals}};
    for (const auto& [edit, format] : amounts) {
        EXPECT_TRUE(format->match(edit->text()).hasMatch())
            << edit->objectName().toStdString() << " shows " << qPrintable(edit->text());
        EXPECT_TRUE(edit->alignment().testFlag(Qt::AlignRight)) << edit->objectName().toStdString();
    }
    for (QLineEdit* days : {panel->DBEdit6, panel->DBEdtDIA_NOLA, panel->dbedtSecLiqu})
        EXPECT_TRUE(days->alignment().testFlag(Qt::AlignRight)) << days->objectName().toStdString();
    for (QLineEdit* text :
         QList<QLineEdit*>{panel->DBEdit3, panel->DBEdit13, panel->DBEdit4, panel->DBEdtFecPago})
        EXPECT_TRUE(text->alignment().testFlag(Qt::AlignLeft)) << text->objectName().toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << qPrintable(dialogs.messages().join('\n'));
}

// From the year down the panel, with the lookup and date buttons right after their edits; the
// names and the total are shown only. What is typed reaches the record on leaving the edit.
TEST_F(RecordPanel, TypingAndTabbingGoDownThePanel) {
    const QString salaryShown = panel->DBEdtSAL_ANUA->text();
    // The expected order comes from the panel's own list, so the test proves that the real Tab
    // chain agrees with editors(), starting at the year.
    const QList<QWidget*> order = panel->editors();
    ASSERT_EQ(order.first(), panel->DBEdit1);
    QTest::mouseClick(panel->DBEdit1, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), panel->DBEdit1);
    for (qsizetype i = 1; i < order.size(); ++i) {
        pressTab();
        QWidget* focused = QApplication::focusWidget();
        // A radio group passes the focus to one of its buttons, so a focused descendant counts as
        // having reached the editor.
        ASSERT_TRUE(focused == order[i] || order[i]->isAncestorOf(focused))
            << "step " << i << ": " << (focused ? focused->objectName().toStdString() : "none")
            << " instead of " << order[i]->objectName().toStdString();
        if (focused == panel->DBEdtSAL_ANUA) {
            // Selecting everything first makes the typed digits replace the old amount instead of
            // joining it. The value is written by the Tab of the next round, so neither of these
            // edits may be the last in the order.
            QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focused, QStringLiteral("12345.5"));
        } else if (focused == panel->DBEdit8) {
            QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focused, QStringLiteral("1000"));
        }
    }
    EXPECT_EQ(records().State(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(field("SAL_ANUA").AsFloat(), 12345.5);
    // The typed 12345.5 comes back in the display format once the edit has been left.
    EXPECT_EQ(panel->DBEdtSAL_ANUA->text(), QStringLiteral("12,345.50"));
    // The total follows the share by days.
    EXPECT_DOUBLE_EQ(field("DtfTotalPtu").AsFloat(), 1000 + field("PTU_SALA").AsFloat());
    EXPECT_EQ(panel->DBEdit11->text(), field("DtfTotalPtu").DisplayText());
    for (QLineEdit* shownOnly : QList<QLineEdit*>{panel->DBEdit3, panel->DBEdit13, panel->DBEdit11})
        EXPECT_FALSE(shownOnly->focusPolicy() & Qt::TabFocus);
    // Cancelling from the navigator brings back what the record held.
    navigator->BtnClick(NavigateButton::Cancel);
    EXPECT_EQ(records().State(), DataSetState::Browse);
    EXPECT_EQ(panel->DBEdtSAL_ANUA->text(), salaryShown);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << qPrintable(dialogs.messages().join('\n'));
}

// Every control that takes input has a label (or a caption) with its own letter, none of the
// letters the form's menus use; Alt and the letter moves the focus to it.
TEST_F(RecordPanel, AltAndTheUnderlinedLetterFocusTheControl) {
    struct Mnemonic {
        QChar letter;
        QWidget* control;
        QString caption;
    };
    QList<Mnemonic> mnemonics;
    // Takes the character after the first ampersand in upper case: "Fa&ctor Salarios" gives C. A
    // caption without an ampersand, or with one at its very end, gives a null character.
    const auto letterOf = [](const QString& caption) {
        const qsizetype at = caption.indexOf(u'&');
        return at < 0 || at + 1 >= caption.size() ? QChar() : caption[at + 1].toUpper();
    };
    // A label takes part only if it has both a buddy and a letter; the two groups below are added
    // regardless, so a group title without a letter fails further on.
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->buddy() && !letterOf(label->text()).isNull())
            mnemonics.append({letterOf(label->text()), label->buddy(), label->text()});
    for (DBRadioGroup* group : {panel->DbrgTipLiqu, panel->DbrgEstLiqu})
        mnemonics.append({letterOf(group->title()), group, group->title()});

    QSet<QWidget*> labelled;
    QSet<QChar> letters;
    for (const Mnemonic& mnemonic : mnemonics) {
        SCOPED_TRACE(mnemonic.caption.toStdString());
        EXPECT_FALSE(QStringLiteral("AEVPH").contains(mnemonic.letter));
        EXPECT_FALSE(letters.contains(mnemonic.letter)) << "used twice";
        letters.insert(mnemonic.letter);
        labelled.insert(mnemonic.control);

        // Putting the focus back on the grid each round keeps a letter that does nothing from
        // passing on the focus left by the previous one.
        grid->setFocus();
        QTest::keyClick(&form, static_cast<Qt::Key>(mnemonic.letter.unicode()), Qt::AltModifier);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == mnemonic.control || mnemonic.control->isAncestorOf(focused))
            << (focused ? focused->objectName().toStdString() : "none");
    }
    for (QWidget* editor : panel->editors()) {
        // Lookup and date buttons in editors() are neither line edits nor radio groups, so they
        // need no letter of their own.
        if (qobject_cast<QLineEdit*>(editor) || dynamic_cast<DBRadioGroup*>(editor)) {
            EXPECT_TRUE(labelled.contains(editor)) << editor->objectName().toStdString();
        }
    }
    // Moving the focus through the controls must not by itself put the record into editing.
    EXPECT_EQ(records().State(), DataSetState::Browse);
}

TEST_F(RecordPanel, ThePaymentDatePickerOpensOnTheRecordsDateAndWritesTheChoice) {
    ASSERT_TRUE(records().Locate(QStringLiteral("TIP_LIQU;EST_LIQU"),
                                 VarArrayOf({QStringLiteral("N"), QStringLiteral("S")})));
    const QDate paid = field("FEC_PAGO").AsDateTime().date();
    ASSERT_TRUE(paid.isValid());
    // Editing from the keyboard, as a clerk does.
    QTest::mouseClick(panel->DBEdit6, Qt::LeftButton);
    // Replaces the worked days with 350, and the Tab writes it to the record. The picker is thus
    // used on a record already being edited, and the 350 must still be there afterwards.
    QTest::keyClick(panel->DBEdit6, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(panel->DBEdit6, QStringLiteral("350"));
    QTest::keyClick(panel->DBEdit6, Qt::Key_Tab);
    ASSERT_EQ(records().State(), DataSetState::Edit);

    QDate opened;
    // The actions are registered before the click that opens the calendar. Right moves the
    // selection one day on and Return accepts it.
    test::whenCalendarShown([&](TZuveraDate& window) {
        opened = window.MnthClndrZuvera().selectedDate();
        test::saveScreenshot({&form, &window}, QStringLiteral("ptu_record_panel_date_picker"));
        test::pressKey(window, Qt::Key_Right);
        test::pressKey(window, Qt::Key_Return);
    });
    QTest::mouseClick(panel->KsFecPago, Qt::LeftButton);
    // The variable stays an invalid date if the calendar never appears, so this also fails when
    // the button opens nothing.
    EXPECT_EQ(opened, paid);
    EXPECT_EQ(field("FEC_PAGO").AsDateTime().date(), paid.addDays(1));
    // The edit must show the new date as day, month and year: a record paid on 31/05/2024 would
    // now read 01/06/2024.
    EXPECT_EQ(panel->DBEdtFecPago->text(), paid.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(field("DIA_LABO").AsInteger(), 350);
    records().Cancel();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << qPrintable(dialogs.messages().join('\n'));
}

TEST_F(RecordPanel, WhileBrowsingTheLookupsDoNothing) {
    const auto shownRecord = [&] {
        return QStringList{QString::number(records().RecNo()), field("ANO_PROC").AsString(),
                           field("COD_EMPL").AsString(), field("NRO_CONT").AsString()};
    };
    const std::function<void()> nothing = [] {};
    for (TZPField* button : {panel->KPFEmpleado, panel->KPFAnoProceso}) {
        SCOPED_TRACE(button->objectName().toStdString());
        records().Next();
        const QStringList before = shownRecord();
        // Each button is pressed both ways, since the mouse and the space key must be refused
        // alike outside editing.
        for (Press press : {Press::Mouse, Press::SpaceKey}) {
            runList(*button, nothing, press);
            EXPECT_FALSE(listShown);
        }
        EXPECT_EQ(records().State(), DataSetState::Browse);
        EXPECT_EQ(shownRecord(), before);
        // No statement and no values on the button show that it stopped before preparing the list,
        // not just before showing it.
        EXPECT_EQ(button->SQL().Count(), 0);
        EXPECT_EQ(button->Valores().Count(), 0);
    }
    EXPECT_FALSE(listOfValues.CdsTmp().Active());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << qPrintable(dialogs.messages().join('\n'));
}

// The list holds the employees with a contract in the session company, and only them; the
// chosen one's code is written and the record gets his active contract, not an earlier one.
TEST_F(RecordPanel, WhileInsertingTheEmployeeListWritesTheCodeAndTheContractFollows) {
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        // Only the session company changes here; the panel's dataset stays on the records opened
        // for company 1. The list must follow the session, as the expected statement below checks.
        setSessionCompany(company);
        // Joins the contracts to themselves to find employees who have an active and an inactive
        // one. With a single contract, a lookup that took just any contract would pass unnoticed.
        const QList<QStringList> candidates = rowsOf(
            QStringLiteral("SELECT A.COD_EMPL, A.NRO_CONT, E.NOM_EMPL FROM NM_CONTR A JOIN "
                           "NM_CONTR I ON I.COD_EMPR = A.COD_EMPR AND I.COD_EMPL = A.COD_EMPL "
                           "JOIN BI_EMPLE E ON E.COD_EMPR = A.COD_EMPR AND E.COD_EMPL = "
                           "A.COD_EMPL WHERE A.COD_EMPR = %1 AND A.IND_ACTI = 'A' AND "
                           "I.IND_ACTI = 'I' ORDER BY A.COD_EMPL DESC")
                .arg(company));
        ASSERT_FALSE(candidates.isEmpty());
        const QString code = candidates.first()[0];
        const QString activeContract = candidates.first()[1];
        QStringList contracted;
        // DISTINCT leaves one row per employee however many contracts he has, which is what the
        // list is expected to show.
        for (const QStringList& row :
             rowsOf(QStringLiteral("SELECT DISTINCT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = %1")
                        .arg(company)))
            contracted.append(row[0]);

        records().Insert();
        QStringList listed;
        QString surnameTitle;
        QString codeChosen;
        runList(*panel->KPFEmpleado, [&] {
            SClientDataSet& rows = listOfValues.CdsTmp();
            for (rows.First(); !rows.Eof(); rows.Next())
                listed.append(rows.FieldByName(QStringLiteral("COD_EMPL")).AsString());
            surnameTitle = rows.FieldByName(QStringLiteral("APE_EMPL")).DisplayLabel();
            // Typing the code in the search box has to bring the list's cursor to that employee.
            // The code under the cursor is noted before Return, which separates a failed search
            // from a failed write.
            QTest::keyClicks(&listOfValues.edtBusqueda(), code);
            codeChosen = rows.FieldByName(QStringLiteral("COD_EMPL")).AsString();
            QTest::keyClick(&listOfValues.edtBusqueda(), Qt::Key_Return);
        });
        ASSERT_TRUE(listShown);
        EXPECT_EQ(panel->KPFEmpleado->SQL().Lines(),
                  QStringList{employeeList + QString::number(company)});
        EXPECT_EQ(listOfValues.windowTitle(), QStringLiteral("Lista de Valores"));
        EXPECT_EQ(surnameTitle, QStringLiteral("Apellido Empleado"));
        // Both lists are sorted because the order of the rows is not at issue. An employee listed
        // twice, left out or without a contract still makes them differ.
        listed.sort();
        contracted.sort();
        EXPECT_EQ(listed, contracted);
        EXPECT_EQ(codeChosen, code);

        // The choice fills the new record without posting it, and the Cancel at the end of the
        // round drops it before the next company inserts its own.
        EXPECT_EQ(records().State(), DataSetState::Insert);
        EXPECT_EQ(field("COD_EMPL").AsString(), code);
        EXPECT_EQ(field("NRO_CONT").AsString().trimmed(), activeContract);
        EXPECT_EQ(panel->DBEdit2->text(), code);
        EXPECT_EQ(panel->DBEdit4->text().trimmed(), activeContract);
        EXPECT_EQ(panel->DBEdit3->text().trimmed(), candidates.first()[2]);
        records().Cancel();
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << qPrintable(dialogs.messages().join('\n'));
}

TEST_F(RecordPanel, WhileEditingTheYearListWritesTheProcessYear) {
    const QList<QStringList> parameters =
        rowsOf(QStringLiteral("SELECT ANO_EJER FROM NM_PAPTU WHERE COD_EMPR = 1"));
    records().Edit();
    const QString yearBefore = field("ANO_PROC").AsString();
    int rowsListed = 0;
    QStringList titles;
    QString yearChosen;
    runList(*panel->KPFAnoProceso, [&] {
        SClientDataSet& rows = listOfValues.CdsTmp();
        rowsListed = rows.RecordCount();
        for (int i = 0; i < rows.FieldCount(); ++i)
            titles.append(rows.Fields()[i].DisplayLabel());
        // Into the grid, down to a row of another year, Enter.
        for (int i = 0; i < 3; ++i)
            pressTab();
        QWidget* focused = QApplication::focusWidget();
        // A failed assertion here leaves only this lambda; runList then cancels the list that is
        // still open and the test goes on to its later checks.
        ASSERT_TRUE(focused == &listOfValues.DBGrid1() ||
                    listOfValues.DBGrid1().isAncestorOf(focused));
        // The reference follows the cursor, so each Down changes what AsString returns.
        Field& year = rows.FieldByName(QStringLiteral("ANO_EJER"));
        // Goes down until the year differs from the record's. With 2024 in the record and rows
        // 2024, 2023, one Down is enough; if every row had the same year, the row count ends the
        // loop and the comparison of years below fails.
        for (int i = 0; i < rowsListed && year.AsString() == yearBefore; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        yearChosen = year.AsString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    ASSERT_TRUE(listShown);
    EXPECT_EQ(panel->KPFAnoProceso->SQL().Lines(), QStringList{yearList + QStringLiteral("1")});
    EXPECT_EQ(titles,
              (QStringList{"Año del Proceso", "Prcentaje a Distribuir", "Valor a Distribuir"}));
    EXPECT_EQ(rowsListed, parameters.size());
    EXPECT_NE(yearChosen, yearBefore);
    // Choosing a year changes the field but neither posts nor cancels the edit that was begun
    // above.
    EXPECT_EQ(records().State(), DataSetState::Edit);
    EXPECT_EQ(field("ANO_PROC").AsString(), yearChosen);
    EXPECT_EQ(panel->DBEdit1->text(), yearChosen);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << qPrintable(dialogs.messages().join('\n'));
}

// Every label's text and every control fit their place in the record area of a 1024 x 768 form,
// with either company's captions, and every edit shows the widest value of either company's
// records whole.
TEST_F(RecordPanel, AtTheFormsSizeNothingIsClipped) {
    QHash<QLineEdit*, QString> widest;
    // Company 1 comes last, so the window is measured with its records open, as the fixture had
    // left them.
    for (int company : {2, 1}) {
        openRecords(company);
        // The loop reads the fields and not the edits, so the controls can stay still while the
        // cursor runs through the records.
        records().DisableControls();
        for (records().First(); !records().Eof(); records().Next()) {
            for (const auto& [edit, name] : shownFields()) {
                const QString text = field(name).DisplayText();
                // Widths are measured in the edit's own font, as the longest text is not always
                // the widest. An edit without an entry yet counts as an empty text of width zero.
                if (edit->fontMetrics().horizontalAdvance(text) >
                    edit->fontMetrics().horizontalAdvance(widest.value(edit)))
                    widest[edit] = text;
            }
        }
        records().First();
        records().EnableControls();
    }

    // One pair carries mnemonics and the other does not, and their lengths differ, so the layout
    // has to hold for both.
    const struct {
        QString salary;
        QString factor;
    } captions[] = {{"&Salario Anual", "Fa&ctor Salarios"},
                    {"Total Remuneración", "Factor de Ingresos"}};
    for (const auto& caption : captions) {
        SCOPED_TRACE(caption.salary.toStdString());
        panel->LblSalAnua->setText(caption.salary);
        panel->LblFacSala->setText(caption.factor);
        // Lets the layout react to the new captions before anything is measured.
        QApplication::processEvents();
        EXPECT_FALSE(recordArea->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(recordArea->verticalScrollBar()->isVisible());
        EXPECT_LE(panel->width(), recordArea->viewport()->width());
        for (QWidget* widget : panel->findChildren<QWidget*>()) {
            // Only visible direct children are measured. What lies deeper, such as the buttons of
            // a radio group, counts through the size hint of its parent, and the hidden report
            // button is skipped.
            if (!widget->isVisibleTo(panel) || widget->parentWidget() != panel)
                continue;
            const std::string name = widget->objectName().toStdString();
            // The size hint of a line edit does not depend on its text, so edits are checked
            // against the widest value collected above instead.
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(widest.value(edit)),
                          textRoom(*edit))
                    << name << " cannot show " << qPrintable(widest.value(edit));
                continue;
            }
            EXPECT_LE(widget->sizeHint().width(), widget->width()) << name;
            EXPECT_LE(widget->sizeHint().height(), widget->height()) << name;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                // The ampersand is left out of the measured text because it is not drawn as a
                // character.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(withoutMnemonic(label->text())),
                          label->contentsRect().width())
                    << name;
            }
        }
    }
    // The grid keeps most of the form.
    EXPECT_GE(grid->height(), form.height() / 2);
    test::saveScreenshot(form, QStringLiteral("ptu_record_panel_1024x768"));
}

} // namespace
} // namespace cnm
