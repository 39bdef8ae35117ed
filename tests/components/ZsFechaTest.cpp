// The date picker button over an in-memory client dataset, clicked and answered with mouse and
// key events as a user does.
#include "components/ZsFecha.h"

#include "components/ZuveraDate.h"
#include "platform/ClientDataSet.h"
#include "platform/Dialogs.h"
#include "platform/FormatSettings.h"
#include "tests/components/CalendarDriver.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

// Exercises the picker from click to stored text: which date the calendar opens on, what is
// written on accepting, and what happens when writing is not possible. The fixture installs a
// dialog double, builds the records and binds the button; the tests schedule an answer for the
// calendar, click, then compare the button's text, the field, the data set's state and the
// messages shown. The short date format and the dialogs are global, so both are put back after
// each test.
const QString fecPago = QStringLiteral("FEC_PAGO");

// Keeps the messages the picker shows; the picker asks nothing else.
class RecordingDialogs : public Dialogs {
public:
    explicit RecordingDialogs(QStringList& messages) : messages_(messages) {}
    void ShowMessage(const QString& text) override { messages_ << text; }
    bool Confirm(const QString& text) override { return unexpected(text), false; }
    ReconcileAction ReconcileErrorAction(ClientDataSet&, UpdateKind,
                                         const ReconcileError& error) override {
        return unexpected(error.message), ReconcileAction::Cancel;
    }
    QString OpenFileName(const QString& caption, const QString&, const QString&) override {
        return unexpected(caption), QString();
    }
    QString SaveFileName(const QString& caption, const QString&, const QString&) override {
        return unexpected(caption), QString();
    }
    QString ExistingDirectory(const QString& caption, const QString&) override {
        return unexpected(caption), QString();
    }

private:
    // ADD_FAILURE does not stop the test, so the caller still gets its cancelling answer and the
    // click can finish.
    static void unexpected(const QString& question) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
    }
    // Refers to the fixture's list, so this object must be gone before the fixture is; TearDown
    // sees to that by putting the earlier dialogs back.
    QStringList& messages_;
};

// Two records: the first without a payment date, the second paid on 15/03/2024; the cursor on
// the second. The button on a shown form, bound to FEC_PAGO; its OnClick notes the field's text.
class ZsFechaTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before the records are built, since their dates are parsed from day/month/year text.
        formatSettings().shortDateFormat = QStringLiteral("dd/MM/yyyy");
        previousDialogs = setDialogs(std::make_unique<RecordingDialogs>(messages));
        bindNewRecords();
        button->setDatField(fecPago);
        button->OnClick = [this](TZsFecha& sender) {
            EXPECT_EQ(&sender, button);
            // Some tests unbind the button or free what it is bound to, so the field is read only
            // when both links are there.
            const bool bound = sender.DataSource() && sender.DataSource()->DataSet();
            onClickSaw << (bound ? field().AsString() : QStringLiteral("(unbound)"));
        };
        form.show();
    }

    // Can be called again within a test to start from fresh records; the field name set on the
    // button is not touched here.
    void bindNewRecords() {
        records = std::make_unique<ClientDataSet>();
        records->addField(fecPago, FieldType::Date);
        records->addField(QStringLiteral("DIA_LABO"), FieldType::Integer);
        records->addField(QStringLiteral("DtfFecPago"), FieldType::String, 20,
                          FieldKind::Calculated);
        records->OnCalcFields = [](DataSet& dataSet) {
            dataSet.FieldByName(QStringLiteral("DtfFecPago"))
                .setAsString(dataSet.FieldByName(fecPago).AsString());
        };
        records->CreateDataSet();
        // The empty text leaves the date null. Appending the dated record last is what leaves the
        // cursor on it.
        for (const char* date : {"", "15/03/2024"}) {
            records->Append();
            records->FieldByName(fecPago).setAsString(QString::fromLatin1(date));
            records->FieldByName(QStringLiteral("DIA_LABO")).setAsInteger(360);
            records->Post();
        }
        source = std::make_unique<DataSource>();
        source->setDataSet(records.get());
        button->setDataSource(source.get());
    }

    void TearDown() override {
        setDialogs(std::move(previousDialogs));
        formatSettings().shortDateFormat = savedFormat;
    }

    Field& field() { return records->FieldByName(fecPago); }
    void click() { QTest::mouseClick(button, Qt::LeftButton); }
    // Clicks and answers the calendar by moving one day on and accepting.
    void chooseNextDay() {
        // The answer has to be waiting before the click, because the click does not return until
        // the calendar closes. From 15/03/2024 this gives 16/03/2024.
        test::whenCalendarShown([](TZuveraDate& window) {
            test::pressKey(window, Qt::Key_Right);
            test::clickAceptar(window);
        });
        click();
    }
    // Cancels after reading, so the field is left alone; the result stays an invalid date if no
    // calendar appears.
    QDate dateShownByClick() {
        QDate shown;
        test::whenCalendarShown(
            [&](TZuveraDate& window) { shown = test::shownDateThenCancel(window); });
        click();
        return shown;
    }

    const QString savedFormat = formatSettings().shortDateFormat;
    std::unique_ptr<Dialogs> previousDialogs;
    QStringList messages;
    QStringList onClickSaw;
    QWidget form;
    // Owned by the form. The records and the source are declared later and so destroyed earlier,
    // while the button still exists.
    TZsFecha* button = new TZsFecha(&form);
    std::unique_ptr<ClientDataSet> records;
    std::unique_ptr<DataSource> source;
};

TEST_F(ZsFechaTest, OpensOnTheFieldsDateOrOnToday) {
    EXPECT_EQ(dateShownByClick(), QDate(2024, 3, 15));
    records->First();
    EXPECT_EQ(dateShownByClick(), QDate::currentDate());
    records->Close();
    EXPECT_EQ(dateShownByClick(), QDate::currentDate());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ZsFechaTest, AnUnboundButtonOpensOnFechaAndAfterACancelOnToday) {
    button->setDataSource(nullptr);
    button->setFecha(QStringLiteral("07/08/2021"));
    EXPECT_EQ(dateShownByClick(), QDate(2021, 8, 7));
    EXPECT_EQ(button->Fecha(), UnknownDateText);
    // The cancel has replaced the text with UnknownDateText, which is no date, so the second click
    // starts from today.
    EXPECT_EQ(dateShownByClick(), QDate::currentDate());

    chooseNextDay();
    EXPECT_EQ(button->Fecha(), DateToStr(DateTime::today().addDays(1)));
    EXPECT_EQ(onClickSaw, QStringList(3, QStringLiteral("(unbound)")));
}

TEST_F(ZsFechaTest, CancellingLeavesTheFieldAsItWas) {
    for (const test::CalendarAnswer& answer : test::calendarAnswers()) {
        // Keeps only the answers that end without a date; the accepting ones would change the
        // field.
        if (answer.result != UnknownDateText) {
            continue;
        }
        SCOPED_TRACE(answer.name);
        test::whenCalendarShown(answer.act);
        click();
        EXPECT_EQ(button->Fecha(), UnknownDateText);
        EXPECT_EQ(records->State(), DataSetState::Browse);
        EXPECT_EQ(field().AsString(), QStringLiteral("15/03/2024"));
    }
    EXPECT_EQ(records->ChangeCount(), 2); // the two appends, nothing else
}

TEST_F(ZsFechaTest, WritesTheFieldByTheDataSourcesAutoEdit) {
    struct Case {
        const char* name;
        bool autoEdit;
        DataSetState before;
        bool written;
    };
    // Without AutoEdit a record being inserted is still written, while one already in edit is not;
    // only the browsing record with AutoEdit changes state.
    const Case cases[] = {
        {"AutoEdit, browsing", true, DataSetState::Browse, true},
        {"AutoEdit, editing", true, DataSetState::Edit, true},
        {"AutoEdit, inserting", true, DataSetState::Insert, true},
        {"no AutoEdit, browsing", false, DataSetState::Browse, false},
        {"no AutoEdit, editing", false, DataSetState::Edit, false},
        {"no AutoEdit, inserting", false, DataSetState::Insert, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case left pending, including an appended record, so that Last
        // lands on the one dated 15/03/2024 again.
        records->Cancel();
        records->Last();
        source->setAutoEdit(c.autoEdit);
        if (c.before == DataSetState::Edit) {
            records->Edit();
        } else if (c.before == DataSetState::Insert) {
            records->Append();
            // Gives the new record the same date, so every case starts at the 15th and chooses the
            // 16th.
            field().setAsString(QStringLiteral("15/03/2024"));
        }
        onClickSaw.clear();

        chooseNextDay();
        const QString expected = QString::fromLatin1(c.written ? "16/03/2024" : "15/03/2024");
        EXPECT_EQ(button->Fecha(), QStringLiteral("16/03/2024"));
        EXPECT_EQ(field().AsString(), expected);
        EXPECT_EQ(records->State(),
                  c.before == DataSetState::Browse && c.written ? DataSetState::Edit : c.before);
        // The form's handler runs after the write.
        EXPECT_EQ(onClickSaw, QStringList{expected});
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ZsFechaTest, HandlersConnectedToClickedAlsoSeeTheWrittenDate) {
    QString seen;
    // Reads the field during the signal: the write must already be done by then, not after it.
    QObject::connect(button, &QToolButton::clicked, [&] { seen = field().AsString(); });
    chooseNextDay();
    EXPECT_EQ(seen, QStringLiteral("16/03/2024"));
}

TEST_F(ZsFechaTest, NeverEditsAReadOnlyOrCalculatedField) {
    struct Case {
        const char* name;
        QString field;
        std::function<void(DataSet&)> prepare;
    };
    const Case cases[] = {
        {"read-only field", fecPago,
         [](DataSet& dataSet) { dataSet.FieldByName(fecPago).setReadOnly(true); }},
        {"read-only dataset", fecPago, [](DataSet& dataSet) { dataSet.setReadOnly(true); }},
        {"calculated field", QStringLiteral("DtfFecPago"), [](DataSet&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(*records);
        button->setDatField(c.field);
        onClickSaw.clear();
        chooseNextDay();
        EXPECT_EQ(button->Fecha(), QStringLiteral("16/03/2024"));
        EXPECT_EQ(records->State(), DataSetState::Browse);
        // In the calculated case too this reads FEC_PAGO, the source of the copied text.
        EXPECT_EQ(field().AsString(), QStringLiteral("15/03/2024"));
        EXPECT_EQ(onClickSaw.size(), 1);
        // All cases share one data set, so both flags are cleared whichever was set.
        field().setReadOnly(false);
        records->setReadOnly(false);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ZsFechaTest, AnEmptyShortDateFormatBecomesDayMonthYear) {
    button->setDataSource(nullptr);
    // Blanks count as empty; the click replaces them in the global setting, not just in its own
    // text.
    formatSettings().shortDateFormat = QStringLiteral("  ");
    chooseNextDay();
    EXPECT_EQ(formatSettings().shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(button->Fecha(), QDate::currentDate().addDays(1).toString(u"dd/MM/yyyy"));
}

TEST_F(ZsFechaTest, ATextTheFieldRefusesIsShownAndTheRecordStaysAsItWas) {
    struct Case {
        const char* name;
        const char* format;
        QString field;
        const char* message; // %1: the chosen text
    };
    // The first format writes a month name, which the date field cannot read back; the second
    // writes an ordinary date, which an integer field refuses.
    const Case cases[] = {
        {"month names", "dd-mmm-yyyy", fecPago, "'%1' is not a valid date"},
        {"a number field", "dd/MM/yyyy", QStringLiteral("DIA_LABO"),
         "'%1' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        formatSettings().shortDateFormat = QString::fromLatin1(c.format);
        button->setDatField(c.field);
        messages.clear();
        onClickSaw.clear();
        chooseNextDay();
        // Built from the button's own text, so the check holds whichever day the calendar started
        // on.
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message).arg(button->Fecha())});
        EXPECT_FALSE(records->Modified());
        // Compared as a value, because the field's text would follow the format of the case.
        EXPECT_EQ(records->FieldByName(fecPago).Value(),
                  Variant(DateTime::fromDate({2024, 3, 15})));
        EXPECT_EQ(records->FieldByName(QStringLiteral("DIA_LABO")).AsInteger(), 360);
        // A refused write ends the click before the form's handler.
        EXPECT_TRUE(onClickSaw.isEmpty());
        // Ends any edit still open, so the next case starts from browsing.
        records->Cancel();
    }
}

TEST_F(ZsFechaTest, AnUnknownFieldNameIsShownBeforeTheCalendarOpens) {
    button->setDatField(QStringLiteral("FEC_PAGOS"));
    click(); // no calendar: nothing answers it
    EXPECT_EQ(messages, QStringList{QStringLiteral("Field 'FEC_PAGOS' not found")});
    EXPECT_TRUE(onClickSaw.isEmpty());
}

TEST_F(ZsFechaTest, ADataSetClosedOrFreedWhileTheCalendarIsOpenGetsNothing) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"closed", [this] { records->Close(); }},
        {"dataset freed", [this] { records.reset(); }},
        {"data source freed", [this] { source.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case destroys or closes part of the binding, so the next needs a new one.
        bindNewRecords();
        onClickSaw.clear();
        test::whenCalendarShown([&](TZuveraDate& window) {
            c.meanwhile();
            // Return accepts without moving, so the button gets the opening date, 15/03/2024,
            // though it can no longer reach the field.
            test::pressKey(window, Qt::Key_Return);
        });
        click();
        EXPECT_EQ(button->Fecha(), QStringLiteral("15/03/2024"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }
}

TEST_F(ZsFechaTest, ScreenshotBesideADateEdit) {
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    auto* edit = new QLineEdit(field().DisplayText());
    auto* label = new QLabel(QStringLiteral("Fecha de Pago"));
    label->setBuddy(edit);
    edit->setMaxLength(10);
    // Measured on eleven characters, one more than the ten allowed, plus 12 pixels to spare.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    auto* picker = new TZsFecha;
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(picker);
    layout->addStretch();
    panel.resize(320, 44);
    panel.show();
    EXPECT_EQ(picker->size(), QSize(28, 28));
    test::saveScreenshot(panel, QStringLiteral("date-picker-button"));
}

} // namespace
} // namespace cnm
