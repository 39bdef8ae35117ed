// The bound controls over an in-memory client dataset, driven with the keyboard and the mouse
// as a user drives them.
#include "platform/ClientDataSet.h"
#include "platform/DataSource.h"
#include "platform/Exceptions.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDisplayEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLabel.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBRadioGroup.h"
#include "tests/platform/ui/RecordingDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Stands in the global namespace beside QString, where GoogleTest finds it by argument-dependent
// lookup, so that failed comparisons print readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace cnm {
namespace {

// A small staff list: texts, numbers, a date, a Boolean, codes, a memo, a read-only field and
// a calculated one. The third record holds nulls and a code no control lists.
struct StaffData {
    // The order of the steps counts: fields and the calculation handler come before CreateDataSet,
    // the records follow, and the source is attached once the cursor is back on the first record.
    // Tests therefore start in Browse on "Ana".
    StaffData() {
        field("CODIGO", FieldType::String, 6, "Código");
        field("NOMBRE", FieldType::String, 20, "Nombre");
        field("SALARIO", FieldType::Float, 0, "Salario Anual").setDisplayFormat("#,##0.00");
        field("DIAS", FieldType::Smallint, 0, "Dias Laborados");
        field("FECHA", FieldType::Date, 0, "Fecha de Pago");
        field("ACTIVO", FieldType::Boolean, 0, "Activo");
        field("ESTADO", FieldType::String, 1, "Estado");
        field("TIPO", FieldType::String, 1, "Tipo");
        field("NOTAS", FieldType::Memo, 0, "Notas");
        field("BLOQUEO", FieldType::String, 10, "Bloqueo");
        field("TOTAL", FieldType::Float, 0, "Total", FieldKind::Calculated)
            .setDisplayFormat("#,##0.00");
        // TOTAL is twice the salary, so 1234.5 gives 2469. With a null salary the handler assigns
        // nothing, which leaves TOTAL blank on the third record.
        dataSet.OnCalcFields = [](DataSet& records) {
            const Field& salary = records.FieldByName("SALARIO");
            if (!salary.IsNull()) {
                records.FieldByName("TOTAL").setAsFloat(salary.AsFloat() * 2);
            }
        };
        dataSet.CreateDataSet();
        // The values follow the order in which the fields were added. There are ten for eleven
        // fields: TOTAL comes last and is left to the calculation.
        append({"EM001", "Ana", 1234.5, 360, DateTime::fromDate(QDate(2024, 5, 31)), true, "S", "N",
                "nota uno", "fijo"});
        append({"EM002", "Luis", 2000.0, 300, DateTime::fromDate(QDate(2024, 6, 30)), false, "N",
                "R", "nota dos", "fijo"});
        append({"EM003", "Eva", Variant::null(), Variant::null(), Variant::null(), Variant::null(),
                Variant::null(), "X", Variant::null(), "fijo"});
        dataSet.MergeChangeLog();
        // Set after the records are filled, because append writes "fijo" into this field through
        // setValue.
        dataSet.FieldByName("BLOQUEO").setReadOnly(true);
        dataSet.First();
        source.setDataSet(&dataSet);
    }

    // Returns the new field so that the caller can chain further settings such as the display
    // format. Labels are read as UTF-8 because they hold accented letters, as in "Código"; the
    // names are plain ASCII.
    Field& field(const char* name, FieldType type, int size, const char* label,
                 FieldKind kind = FieldKind::Data) {
        Field& added = dataSet.addField(QString::fromLatin1(name), type, size, kind);
        added.setDisplayLabel(QString::fromUtf8(label));
        return added;
    }

    // Assigns by position, so the list may be shorter than the field list but not longer. Each
    // call posts its own record.
    void append(const QList<Variant>& values) {
        dataSet.Append();
        for (int column = 0; column < values.size(); ++column) {
            dataSet.Fields()[column].setValue(values[column]);
        }
        dataSet.Post();
    }

    // Takes a copy of the whole record, the calculated field included, so that a test can show
    // that refused input changed nothing.
    QList<Variant> currentValues() const {
        QList<Variant> values;
        for (const Field& each : dataSet.Fields()) {
            values.append(each.Value());
        }
        return values;
    }

    QString text(const char* name) const { return dataSet.FieldByName(name).Text(); }

    ClientDataSet dataSet;
    // Declared after the dataset, so it is destroyed first and does not outlive what it points at.
    DataSource source;
};

class BoundControlsTest : public testing::Test {
protected:
    // Puts a control bound to `fieldName` in the window.
    template <class Control> Control& bound(const QString& fieldName, Control* control) {
        control->setDataSource(&staff.source);
        control->setDataField(fieldName);
        // Inserts in front of the last item, which is the `elsewhere` edit. With one item the
        // first control goes to index 0, the next to index 1, so controls keep the order of the
        // calls. The layout also makes the window their parent and owner.
        layout->insertWidget(layout->count() - 1, control);
        control->show();
        return *control;
    }

    void showWindow() {
        window.show();
        window.activateWindow();
        // Keyboard focus depends on an active window. ASSERT needs a function returning void and
        // leaves just this helper, so the calling test goes on after a failure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Appends to what the control shows: the click gives it the focus, and End drops a selection
    // and puts the caret behind the text.
    static void typeInto(QWidget& control, const QString& text) {
        QTest::mouseClick(&control, Qt::LeftButton);
        QTest::keyClick(&control, Qt::Key_End);
        QTest::keyClicks(&control, text);
    }

    // Selects the whole text first, so the first character typed replaces it.
    static void replaceText(QWidget& control, const QString& text) {
        QTest::mouseClick(&control, Qt::LeftButton);
        QTest::keyClick(&control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&control, text);
    }

    // A click on the box or circle of a check box or radio button.
    static void clickIndicator(QWidget& button) {
        // The point lies near the left edge at half height. A layout may stretch the button far
        // beyond its caption, where a click in the middle could miss it.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, button.height() / 2));
    }

    // Tab, as the user leaves a control.
    static void leave(QWidget& control) { QTest::keyClick(&control, Qt::Key_Tab); }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // The members are destroyed in reverse order, so the window and the controls it owns go before
    // the dialogs and the data they are bound to.
    StaffData staff;
    test::RecordingDialogs dialogs;
    QWidget window;
    // Owned by the window. It has to be declared before `elsewhere`, whose initialiser adds a
    // widget to it.
    QVBoxLayout* layout = new QVBoxLayout(&window);
    // Something else to take the focus.
    QLineEdit* elsewhere = [this] {
        auto* edit = new QLineEdit(&window);
        layout->addWidget(edit);
        return edit;
    }();
};

TEST_F(BoundControlsTest, LineEditShowsTheDisplayTextAndEditsTheFieldsText) {
    DBEdit& salary = bound("SALARIO", new DBEdit);
    DBEdit& name = bound("NOMBRE", new DBEdit);
    DBDisplayEdit& total = bound("TOTAL", new DBDisplayEdit);
    showWindow();

    // Without the focus the control shows the field's display format; with it, the plain text to
    // edit. So 1234.5 reads "1,234.50" until the click.
    EXPECT_EQ(salary.text(), "1,234.50");
    EXPECT_TRUE(salary.alignment().testFlag(Qt::AlignRight));
    EXPECT_TRUE(name.alignment().testFlag(Qt::AlignLeft));
    EXPECT_EQ(name.maxLength(), 20);

    QTest::mouseClick(&salary, Qt::LeftButton);
    EXPECT_EQ(salary.text(), "1234.5");
    // Taking the focus does not begin an edit; the first change to the text does.
    EXPECT_EQ(staff.dataSet.State(), DataSetState::Browse);
    QTest::keyClick(&salary, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&salary, "9876.5");
    EXPECT_EQ(staff.dataSet.State(), DataSetState::Edit);
    EXPECT_EQ(staff.text("SALARIO"), "1234.5") << "written when the control is left";
    leave(salary);
    EXPECT_EQ(staff.text("SALARIO"), "9876.5");
    // The calculation reruns when the salary is written: 9876.5 * 2 = 19753.
    EXPECT_EQ(staff.text("TOTAL"), "19753");
    EXPECT_EQ(total.text(), "19,753.00") << "a calculated value follows what it comes from";
    EXPECT_EQ(salary.text(), "9,876.50");

    // Tab selects the text to edit, for typing over it.
    QTest::keyClick(&name, Qt::Key_Backtab);
    EXPECT_EQ(focused(), &salary);
    EXPECT_EQ(salary.selectedText(), "9876.5");

    // The text lands behind "Ana". "Anastasia Beatriz Vi" is exactly 20 characters, the size of
    // NOMBRE, and the rest of the typing is dropped.
    typeInto(name, "stasia Beatriz Villanueva");
    EXPECT_EQ(name.text(), "Anastasia Beatriz Vi") << "cut at the field's size";
    // Enter writes the text to the field while the control keeps the focus, but does not post the
    // record; that takes the call below.
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(staff.text("NOMBRE"), "Anastasia Beatriz Vi");
    staff.dataSet.Post();
    EXPECT_EQ(staff.dataSet.State(), DataSetState::Browse);
}

// How each kind of control takes input, and what it shows.
struct InputCase {
    const char* control;
    const char* field;
    // Returns a control without a parent; the layout it is put in takes over the ownership.
    std::function<QWidget*()> make;
    std::function<void(QWidget&)> input;
    std::function<QString(QWidget&)> shown;
    // The field's text after the input, which may differ from what `shown` gives: the check box
    // shows the number of its state but writes "False".
    QString written;
};

// The inputs assume the first record of StaffData. Each one has to change its control's value,
// because the test compares what is shown before and after.
std::vector<InputCase> inputCases() {
    return {
        {"line edit", "NOMBRE", [] { return new DBEdit; },
         [](QWidget& control) {
             QTest::mouseClick(&control, Qt::LeftButton);
             QTest::keyClick(&control, Qt::Key_End);
             QTest::keyClicks(&control, "Z");
         },
         [](QWidget& control) { return static_cast<DBEdit&>(control).text(); }, "AnaZ"},
        {"memo", "NOTAS", [] { return new DBMemo; },
         [](QWidget& control) {
             // A text area receives mouse events through its viewport, while keys go to the
             // control itself.
             QTest::mouseClick(static_cast<DBMemo&>(control).viewport(), Qt::LeftButton);
             QTest::keyClick(&control, Qt::Key_End, Qt::ControlModifier);
             // In a memo Enter starts a new line, unlike in a line edit, where it writes the
             // field. Hence "nota uno\nZ".
             QTest::keyClick(&control, Qt::Key_Return);
             QTest::keyClicks(&control, "Z");
         },
         [](QWidget& control) { return static_cast<DBMemo&>(control).toPlainText(); },
         "nota uno\nZ"},
        {"check box", "ACTIVO", [] { return new DBCheckBox("Activo"); },
         [](QWidget& control) {
             // ACTIVO is true on the first record, so one click clears the box.
             QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(8, control.height() / 2));
         },
         [](QWidget& control) {
             return QString::number(static_cast<DBCheckBox&>(control).checkState());
         },
         "False"},
        {"radio group", "TIPO",
         [] {
             auto* group = new DBRadioGroup("Tipo");
             // Captions and values are paired by position: the button at index 2 shows
             // "Diferencia" and writes "D".
             group->setItems({"Normal", "Reliquidación", "Diferencia"});
             group->setValues({"N", "R", "D"});
             return group;
         },
         [](QWidget& control) {
             QRadioButton* button = control.findChildren<QRadioButton*>().at(2);
             QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
         },
         [](QWidget& control) {
             return QString::number(static_cast<DBRadioGroup&>(control).ItemIndex());
         },
         "D"},
        {"combo of values", "ESTADO",
         [] {
             auto* combo = new DBComboBox;
             // This style offers just the listed values, so the input is a Down key that moves
             // from "S" to "N".
             combo->setStyle(DBComboBox::ComboStyle::DropDownList);
             combo->addItems({"S", "N"});
             return combo;
         },
         [](QWidget& control) {
             // The focus is set directly because a click would open the list.
             control.setFocus();
             QTest::keyClick(&control, Qt::Key_Down);
         },
         [](QWidget& control) { return static_cast<DBComboBox&>(control).currentText(); }, "N"},
    };
}

TEST_F(BoundControlsTest, EveryControlEditsTheRecordOnlyWhenAutoEditAllows) {
    std::vector<QWidget*> controls;
    for (const InputCase& entry : inputCases()) {
        QWidget* control = entry.make();
        layout->insertWidget(layout->count() - 1, control);
        // A QWidget pointer can reach its BoundControl side only through dynamic_cast. A control
        // that is not bound would give null, and the next line would dereference it.
        auto* binding = dynamic_cast<BoundControl*>(control);
        binding->setDataSource(&staff.source);
        binding->setDataField(entry.field);
        controls.push_back(control);
    }
    showWindow();

    // A second call returns the same cases in the same order, so one index serves both lists.
    const std::vector<InputCase> cases = inputCases();
    for (size_t index = 0; index < controls.size(); ++index) {
        const InputCase& entry = cases[index];
        SCOPED_TRACE(entry.control);
        QWidget& control = *controls[index];
        const QString before = staff.text(entry.field);
        const QString shownBefore = entry.shown(control);

        // With AutoEdit off and the dataset in Browse, the same input has to leave the state, the
        // field and the display as they were, even after the control is left.
        staff.source.setAutoEdit(false);
        entry.input(control);
        leave(control);
        EXPECT_EQ(staff.dataSet.State(), DataSetState::Browse);
        EXPECT_EQ(staff.text(entry.field), before);
        EXPECT_EQ(entry.shown(control), shownBefore);

        staff.source.setAutoEdit(true);
        entry.input(control);
        // Checked before the control is left, because the input itself has to begin the edit; the
        // field's value is checked after leaving.
        EXPECT_EQ(staff.dataSet.State(), DataSetState::Edit);
        leave(control);
        EXPECT_EQ(staff.text(entry.field), entry.written);
        EXPECT_NE(entry.shown(control), shownBefore);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();

        // An edit begun elsewhere is typed into with AutoEdit off as well.
        staff.dataSet.Cancel();
        staff.source.setAutoEdit(false);
        // The dataset is put in Edit by code this time, so the control has no edit of its own to
        // begin.
        staff.dataSet.Edit();
        entry.input(control);
        leave(control);
        EXPECT_EQ(staff.text(entry.field), entry.written);
        // Brings back the stored record and Browse, which the next control's first check expects.
        staff.dataSet.Cancel();
        staff.source.setAutoEdit(true);
    }
}

TEST_F(BoundControlsTest, ControlsOfFieldsThatMayNotChangeNeverEditTheRecord) {
    struct Case {
        const char* what;
        const char* field;
        std::function<void(StaffData&, BoundInput&)> prepare;
    };
    const Case cases[] = {
        {"a read-only field", "BLOQUEO", [](StaffData&, BoundInput&) {}},
        {"a calculated field", "TOTAL", [](StaffData&, BoundInput&) {}},
        {"a read-only control", "NOMBRE",
         [](StaffData&, BoundInput& control) { control.setReadOnly(true); }},
        {"a read-only dataset", "NOMBRE",
         [](StaffData& data, BoundInput&) { data.dataSet.setReadOnly(true); }},
    };
    // The window is shown while it still holds no bound control; bound() shows each one as it is
    // added.
    showWindow();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Each control is destroyed at the end of its round, and Qt then takes it out of the
        // window, so the next case starts without it and nothing is deleted twice.
        auto edit = std::make_unique<DBEdit>();
        auto check = std::make_unique<DBCheckBox>("Activo");
        // Both controls are prepared before they are bound, so the restriction is in place when
        // they first look at their field.
        entry.prepare(staff, *edit);
        entry.prepare(staff, *check);
        bound(entry.field, edit.get());
        bound("ACTIVO", check.get());
        const QString shown = edit->text();

        typeInto(*edit, "Z");
        // Backspace changes a text without inserting a character, so it is tried separately.
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
        leave(*edit);
        EXPECT_EQ(staff.dataSet.State(), DataSetState::Browse);
        EXPECT_EQ(edit->text(), shown);
        EXPECT_TRUE(edit->isReadOnly());
        // The comparison is by content, because one side is a QString. The check box is tested in
        // these two cases alone: the field cases restrict just the edit's own field and leave
        // ACTIVO changeable.
        if (entry.field == QStringLiteral("NOMBRE")) {
            clickIndicator(*check);
            EXPECT_FALSE(check->isEnabled());
            EXPECT_EQ(staff.dataSet.State(), DataSetState::Browse);
        }
        // Undoes what the read-only dataset case set.
        staff.dataSet.setReadOnly(false);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

TEST_F(BoundControlsTest, ATextTheFieldRefusesNamesTheFieldAndStaysForMending) {
    struct Case {
        const char* field;
        const char* typed;
        const char* message;
    };
    // The messages name the field by its display label, not its name. "70000" does read as an
    // integer but lies outside the range of a Smallint, so it gets a message of its own.
    const Case cases[] = {
        {"SALARIO", "12x", "'12x' is not a valid floating point value for field 'Salario Anual'"},
        {"DIAS", "abc", "'abc' is not a valid integer value for field 'Dias Laborados'"},
        {"DIAS", "70000",
         "70000 is not a valid value for field 'Dias Laborados'. The allowed range is -32768 to "
         "32767"},
        {"FECHA", "31/13/2024", "'31/13/2024' is not a valid date for field 'Fecha de Pago'"},
        {"ACTIVO", "quizas", "'quizas' is not a valid boolean value for field 'Activo'"},
    };
    DBEdit& edit = bound("SALARIO", new DBEdit);
    showWindow();
    // Valid for each case, since refused input must not alter the record and each round ends with
    // Cancel.
    const QList<Variant> record = staff.currentValues();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.typed);
        edit.setDataField(entry.field);
        replaceText(edit, entry.typed);
        leave(edit);

        // Exactly one message is expected although the focus tries to leave and comes back. The
        // count starts from zero because each round ends with forget().
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().first(), entry.message);
        EXPECT_EQ(edit.text(), entry.typed);
        EXPECT_EQ(focused(), &edit) << "the focus stays for mending";
        EXPECT_EQ(staff.currentValues(), record);
        // Enter refuses it as well; a post refuses it and leaves the record in edit.
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(dialogs.messages().size(), 2);
        // Post reports the refusal by an exception to its caller, where Tab and Enter go through a
        // dialog. The typed text has to survive this as well.
        EXPECT_THROW(staff.dataSet.Post(), Exception);
        EXPECT_EQ(staff.dataSet.State(), DataSetState::Edit);
        EXPECT_EQ(edit.text(), entry.typed);
        EXPECT_EQ(staff.currentValues(), record);

        staff.dataSet.Cancel();
        EXPECT_EQ(staff.currentValues(), record);
        // Cancel discards the refused text too, and the control shows the field's text again.
        EXPECT_NE(edit.text(), entry.typed);
        dialogs.forget();
    }
}

TEST_F(BoundControlsTest, EscapeDropsWhatWasTyped) {
    DBEdit& edit = bound("NOMBRE", new DBEdit);
    DBMemo& memo = bound("NOTAS", new DBMemo);
    showWindow();
    typeInto(edit, "xyz");
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.text(), "Ana");
    QTest::mouseClick(memo.viewport(), Qt::LeftButton);
    QTest::keyClicks(&memo, "xyz");
    QTest::keyClick(&memo, Qt::Key_Escape);
    EXPECT_EQ(memo.toPlainText(), "nota uno");
    // Leaving normally writes what was typed, so this shows that Escape really dropped the text
    // and did not merely hide it.
    leave(memo);
    EXPECT_EQ(staff.text("NOMBRE"), "Ana");
    EXPECT_EQ(staff.text("NOTAS"), "nota uno");
}

TEST_F(BoundControlsTest, ControlsFollowTheRecordWhenTheDataSetScrolls) {
    DBEdit& name = bound("NOMBRE", new DBEdit);
    DBCheckBox& active = bound("ACTIVO", new DBCheckBox("Activo"));
    DBDisplayEdit& total = bound("TOTAL", new DBDisplayEdit);
    showWindow();
    staff.dataSet.Next();
    EXPECT_EQ(name.text(), "Luis");
    EXPECT_EQ(active.checkState(), Qt::Unchecked);
    // Twice the 2000 of the second record, in the field's display format.
    EXPECT_EQ(total.text(), "4,000.00");
    staff.dataSet.Last();
    EXPECT_EQ(name.text(), "Eva");
    EXPECT_EQ(active.checkState(), Qt::PartiallyChecked) << "a null Boolean";
    // The salary of the last record is null, so TOTAL was not calculated and shows as empty, not
    // as zero.
    EXPECT_EQ(total.text(), "");
}

TEST_F(BoundControlsTest, ControlsEmptyWhenTheDataSetClosesOrIsFreed) {
    struct Case {
        const char* what;
        // Takes the owning pointer by reference so that a case can destroy the data while the
        // controls are still bound to it.
        std::function<void(std::unique_ptr<StaffData>&)> end;
    };
    const Case cases[] = {
        {"closed", [](std::unique_ptr<StaffData>& data) { data->dataSet.Close(); }},
        {"freed", [](std::unique_ptr<StaffData>& data) { data.reset(); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Separate from the fixture's data, which has to live as long as the fixture. It is
        // declared before the form, so in the "closed" case it outlives the controls.
        auto data = std::make_unique<StaffData>();
        QWidget form;
        auto* column = new QVBoxLayout(&form);
        auto* edit = new DBEdit;
        auto* memo = new DBMemo;
        auto* check = new DBCheckBox("Activo");
        auto* radio = new DBRadioGroup("Tipo");
        radio->setItems({"Normal", "Reliquidación"});
        radio->setValues({"N", "R"});
        auto* combo = new DBComboBox;
        // An empty caption makes the label show the field's display label, which is "Nombre" here.
        auto* label = new DBLabel({}, edit);
        auto* total = new DBDisplayEdit;
        const std::vector<std::pair<QWidget*, const char*>> controls = {
            {edit, "NOMBRE"},  {memo, "NOTAS"},   {check, "ACTIVO"}, {radio, "TIPO"},
            {combo, "ESTADO"}, {label, "NOMBRE"}, {total, "TOTAL"}};
        for (auto [control, fieldName] : controls) {
            auto* binding = dynamic_cast<BoundControl*>(control);
            binding->setDataSource(&data->source);
            binding->setDataField(fieldName);
            column->addWidget(control);
        }
        form.show();
        // Makes sure that the controls showed something first; otherwise the checks for emptiness
        // below would prove nothing.
        ASSERT_EQ(edit->text(), "Ana");
        ASSERT_EQ(label->text(), "Nombre");

        entry.end(data);

        EXPECT_EQ(edit->text(), "");
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(memo->toPlainText(), "");
        // Without a field the box is plainly unchecked, unlike on a null Boolean, which gives the
        // partial state.
        EXPECT_EQ(check->checkState(), Qt::Unchecked);
        EXPECT_EQ(radio->ItemIndex(), -1);
        EXPECT_EQ(combo->currentText(), "");
        EXPECT_EQ(label->text(), "");
        EXPECT_EQ(total->text(), "");
        for (auto [control, fieldName] : controls) {
            // After the data is freed, a control that kept its old field pointer would be left
            // dangling.
            EXPECT_EQ(dynamic_cast<BoundControl*>(control)->Field(), nullptr) << fieldName;
        }
        // Input goes nowhere.
        QTest::keyClicks(edit, "Z");
        clickIndicator(*check);
        EXPECT_EQ(edit->text(), "");
    }
}

TEST_F(BoundControlsTest, ControlsOutliveTheirDataSource) {
    // A source of its own over the fixture's dataset, so that the source can go while the dataset
    // lives on.
    auto source = std::make_unique<DataSource>();
    source->setDataSet(&staff.dataSet);
    auto* edit = new DBEdit(&window);
    edit->setDataSource(source.get());
    edit->setDataField("NOMBRE");
    ASSERT_EQ(edit->text(), "Ana");
    source.reset();
    EXPECT_EQ(edit->DataSource(), nullptr);
    EXPECT_EQ(edit->text(), "");
    // The dataset still scrolls, but without a source the move must not reach the control.
    staff.dataSet.Next();
    EXPECT_EQ(edit->text(), "");
}

TEST_F(BoundControlsTest, RadioGroupChecksTheItemOfTheFieldsValue) {
    DBRadioGroup& group = bound("TIPO", new DBRadioGroup("&Tipo"));
    // The items arrive after the binding, so the group has to match the field's "N" against them
    // afterwards to reach index 0.
    group.setItems({"Normal", "Reliquidación", "Diferencia"});
    group.setValues({"N", "R", "D"});
    group.setColumns(3);
    showWindow();
    const QList<QRadioButton*> buttons = group.findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->y(), buttons[2]->y()) << "three columns: one row";
    EXPECT_EQ(group.ItemIndex(), 0);

    buttons[0]->setFocus();
    // The arrow key checks the next button and writes the field at once; the value is read without
    // leaving the group.
    QTest::keyClick(buttons[0], Qt::Key_Right);
    EXPECT_EQ(staff.text("TIPO"), "R");
    EXPECT_EQ(group.ItemIndex(), 1);

    staff.dataSet.Cancel();
    staff.dataSet.Last();
    EXPECT_EQ(staff.text("TIPO"), "X");
    EXPECT_EQ(group.ItemIndex(), -1) << "a value no item writes";
    // The buttons are checked one by one because an index of -1 would not reveal a button left
    // checked.
    for (QRadioButton* button : buttons) {
        EXPECT_FALSE(button->isChecked());
    }
    // Items without a value of their own write their caption.
    group.setValues({});
    // The caption of the second item is "Reliquidación" and TIPO holds one character, so "R" is
    // written.
    clickIndicator(*buttons[1]);
    EXPECT_EQ(staff.text("TIPO"), "R") << "cut at the field's size";
}

TEST_F(BoundControlsTest, CheckBoxWritesItsValuesOrABoolean) {
    DBCheckBox& paid = bound("ESTADO", new DBCheckBox("Liquidado"));
    // These texts replace the Boolean for a text field: "S" checks the box, "N" clears it, and a
    // null is neither, which gives the partial state below.
    paid.setValueChecked("S");
    paid.setValueUnchecked("N");
    DBCheckBox& active = bound("ACTIVO", new DBCheckBox("Activo"));
    showWindow();
    EXPECT_EQ(paid.checkState(), Qt::Checked);
    EXPECT_EQ(active.checkState(), Qt::Checked);

    paid.setFocus();
    QTest::keyClick(&paid, Qt::Key_Space);
    EXPECT_EQ(staff.text("ESTADO"), "N");
    EXPECT_EQ(paid.checkState(), Qt::Unchecked);
    clickIndicator(active);
    EXPECT_FALSE(staff.dataSet.FieldByName("ACTIVO").AsBoolean());
    EXPECT_EQ(active.checkState(), Qt::Unchecked);
    staff.dataSet.Post();

    staff.dataSet.Last();
    EXPECT_EQ(paid.checkState(), Qt::PartiallyChecked) << "null";
    // From the partial state a click goes to checked, so the null becomes "S".
    clickIndicator(paid);
    EXPECT_EQ(staff.text("ESTADO"), "S");
}

TEST_F(BoundControlsTest, ComboOfValuesWritesThePickedOrTypedValue) {
    DBComboBox& combo = bound("TIPO", new DBComboBox);
    combo.addItems({"N", "R", "D"});
    showWindow();
    EXPECT_EQ(combo.DropDownCount(), 8);
    EXPECT_EQ(combo.currentText(), "N");
    combo.setFocus();
    // The text part opens for typing once an edit has begun, which the Down key below does by
    // picking "R".
    EXPECT_TRUE(combo.lineEdit()->isReadOnly()) << "while the record is not being edited";

    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(staff.text("TIPO"), "R");
    EXPECT_FALSE(combo.lineEdit()->isReadOnly());

    QTest::keyClick(&combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&combo, "Z");
    // A picked value is written at once, but a typed one when the control is left.
    leave(combo);
    EXPECT_EQ(staff.text("TIPO"), "Z") << "a value the list lacks is written as typed";

    staff.dataSet.Cancel();
    staff.dataSet.Last();
    // The list holds no "X", yet the control shows it, so scrolling does not misrepresent the
    // record.
    EXPECT_EQ(combo.currentText(), "X") << "shown as the field holds it";
}

TEST_F(BoundControlsTest, LabelMovesTheFocusToItsControl) {
    DBEdit& name = bound("NOMBRE", new DBEdit);
    DBEdit& salary = bound("SALARIO", new DBEdit);
    DBLabel& nameLabel = bound("NOMBRE", new DBLabel("&Nombre", &name));
    DBLabel& salaryLabel = bound("SALARIO", new DBLabel({}, &salary));
    showWindow();
    EXPECT_EQ(salaryLabel.text(), "Salario Anual") << "the field's display label";
    EXPECT_EQ(nameLabel.FocusControl(), &name);

    // The focus starts on the other edit, so the Alt+N below has to move it.
    salary.setFocus();
    QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(focused(), &name);

    // The label follows a later change of the field's display label without being bound again.
    staff.dataSet.FieldByName("SALARIO").setDisplayLabel("Sueldo");
    EXPECT_EQ(salaryLabel.text(), "Sueldo");
}

TEST_F(BoundControlsTest, DisplayEditShowsCalculatedValuesAndTakesNoInput) {
    DBDisplayEdit& total = bound("TOTAL", new DBDisplayEdit);
    showWindow();
    EXPECT_EQ(total.text(), "2,469.00");
    EXPECT_TRUE(total.alignment().testFlag(Qt::AlignRight));
    EXPECT_TRUE(total.isReadOnly());
    // Unlike a DBEdit, this control keeps the display format when it has the focus: the text stays
    // "2,469.00" and does not turn into "2469".
    QTest::mouseClick(&total, Qt::LeftButton);
    QTest::keyClicks(&total, "5");
    QTest::keyClick(&total, Qt::Key_Backspace);
    EXPECT_EQ(total.text(), "2,469.00");
    EXPECT_EQ(staff.dataSet.State(), DataSetState::Browse);
}

TEST_F(BoundControlsTest, EditMaskWritesTheMaskedTextAndAnEmptyTextWhenLeftBlank) {
    DBEdit& code = bound("CODIGO", new DBEdit);
    // The field holds "EM001", and the mask puts the dash in for display. Text typed through it is
    // written with the dash, so "zq417" becomes "ZQ-417": capitals from the ">" and six
    // characters, the size of CODIGO.
    code.setEditMask(">AA-000");
    showWindow();
    EXPECT_EQ(code.text(), "EM-001");
    replaceText(code, "zq417");
    leave(code);
    EXPECT_EQ(staff.text("CODIGO"), "ZQ-417");

    QTest::mouseClick(&code, Qt::LeftButton);
    QTest::keyClick(&code, Qt::Key_A, Qt::ControlModifier);
    // Deleting empties the places of the mask but not its fixed dash. The field has to receive an
    // empty text, not the leftover dash.
    QTest::keyClick(&code, Qt::Key_Delete);
    leave(code);
    EXPECT_EQ(staff.text("CODIGO"), "");
}

} // namespace
} // namespace cnm
