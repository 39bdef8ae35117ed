// A record panel of bound controls over the PTU records of the demo data, laid out as the PTU
// form lays out its panel, with the navigator above it: what the user sees and types into.
#include "components/ZNavegador.h"
#include "forms/master/SessionCompany.h"
#include "platform/DataSource.h"
#include "platform/ui/DBDisplayEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLabel.h"
#include "platform/ui/DBRadioGroup.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/Screenshots.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds a printer through the namespace of the argument's type. QString lives in the
// global namespace, so this overload has to stand outside cnm to be picked up.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace cnm {
namespace {

// Holds an embedded session, the PTU data module and a shown window whose controls are bound to
// one DataSource. Building it leaves the records open and the window active, so a test can compare
// and type at once.
class BoundPanelTest : public testing::Test {
protected:
    // The company is set and the records are opened before the source gets them, so the controls
    // are bound to an open dataset. The window must be active for simulated keys and focus changes
    // to act as they do for a user. A constructor cannot hold an ASSERT, which returns a
    // value-less return, hence EXPECT here.
    BoundPanelTest() {
        setSessionCompany(1);
        records().setCommandText(QStringLiteral(
            "SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY COD_EMPL, ANO_PROC, TIP_LIQU"));
        records().Open();
        source.setDataSet(&records());
        buildPanel();
        panel.show();
        panel.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }

    // A labelled edit, `characters` wide.
    template <class Edit>
    Edit& row(QFormLayout& form, const QString& caption, const char* field, int characters) {
        // Created without a parent: addRow hands the label and the edit to the widget that carries
        // the form, which deletes them with the panel.
        auto* edit = new Edit;
        edit->setDataSource(&source);
        edit->setDataField(QString::fromLatin1(field));
        // The width is measured on the digit 9 in the edit's own font, plus 12 pixels for frame
        // and margins. With 5 characters it is the width of "99999" plus 12.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(characters, u'9')) + 12);
        auto* label = new DBLabel(caption, edit);
        form.addRow(label, edit);
        return *edit;
    }

    // Returns the form of a new titled box. The box owns the form and the widget of `into` owns
    // the box, so the reference stays good as long as the panel lives.
    static QFormLayout& group(QLayout& into, const QString& title) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        into.addWidget(box);
        return *form;
    }

    // Items and values pair by position: with items Normal, Reliquidación, Diferencia and values
    // N, R, D, the second button stands for "R" in the field. Both lists therefore need the same
    // length and order. One column per item puts the buttons side by side, and the group takes a
    // whole form row because it carries its own caption.
    DBRadioGroup& choices(QFormLayout& form, const QString& caption, const char* field,
                          const QStringList& items, const QStringList& values) {
        auto* radio = new DBRadioGroup(caption);
        radio->setDataSource(&source);
        radio->setDataField(QString::fromLatin1(field));
        radio->setItems(items);
        radio->setValues(values);
        radio->setColumns(static_cast<int>(items.size()));
        form.addRow(radio);
        return *radio;
    }

    // Puts the navigator on top, then two rows of group boxes. Only the controls that the test
    // reads or types into are kept in members; the others are reached by the user alone.
    void buildPanel() {
        panel.setWindowTitle(QStringLiteral("PTU"));
        auto* page = new QVBoxLayout(&panel);
        navigator = new TZNavegador;
        navigator->setDataSource(&source);
        page->addWidget(navigator, 0, Qt::AlignLeft);
        auto* top = new QHBoxLayout;
        page->addLayout(top);

        QFormLayout& employee = group(*top, QStringLiteral("Empleado"));
        row<DBEdit>(employee, QStringLiteral("&Año del Proceso"), "ANO_PROC", 5);
        row<DBEdit>(employee, QStringLiteral("&Identificación"), "COD_EMPL", 12);
        names = &row<DBDisplayEdit>(employee, QStringLiteral("Nombres"), "DtfNomEmpleado", 24);
        row<DBDisplayEdit>(employee, QStringLiteral("Apellidos"), "DtfApeEmpleado", 24);
        row<DBEdit>(employee, QStringLiteral("Nro. &Contrato"), "NRO_CONT", 12);

        QFormLayout& settlement = group(*top, QStringLiteral("Liquidación"));
        choices(settlement, QStringLiteral("&Tipo Liquidación"), "TIP_LIQU",
                {QStringLiteral("Normal"), QStringLiteral("Reliquidación"),
                 QStringLiteral("Diferencia")},
                {QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("D")});
        // The & marks the Alt key, and each one on the panel is a different letter. Here it sits
        // on the q, since L belongs to "Factor Sa&larios".
        row<DBEdit>(settlement, QStringLiteral("Secuencial Li&quidación"), "SEC_LIQU", 5);
        choices(settlement, QStringLiteral("&Estado Liquidación"), "EST_LIQU",
                {QStringLiteral("Liquidado"), QStringLiteral("No Liquidado")},
                {QStringLiteral("S"), QStringLiteral("N")});
        row<DBEdit>(settlement, QStringLiteral("Fecha de Pa&go"), "FEC_PAGO", 10);

        auto* amounts = new QHBoxLayout;
        page->addLayout(amounts);
        QFormLayout& days = group(*amounts, QStringLiteral("Montos"));
        salary = &row<DBEdit>(days, QStringLiteral("&Salario Anual"), "SAL_ANUA", 14);
        row<DBEdit>(days, QStringLiteral("&Dias Laborados"), "DIA_LABO", 5);
        row<DBEdit>(days, QStringLiteral("Dias &no Laborados"), "DIA_NOLA", 5);
        QFormLayout& shares = group(*amounts, QStringLiteral("Participación"));
        row<DBEdit>(shares, QStringLiteral("&Factor Dias"), "FAC_DIAS", 14);
        byDays = &row<DBEdit>(shares, QStringLiteral("&PTU Por Dias"), "PTU_DIAS", 14);
        row<DBEdit>(shares, QStringLiteral("Factor Sa&larios"), "FAC_SALA", 14);
        row<DBEdit>(shares, QStringLiteral("PTU Por Sala&rios"), "PTU_SALA", 18);
        // A display control: the user types into the two share fields and the total is computed
        // from them.
        total = &row<DBDisplayEdit>(shares, QStringLiteral("Total PTU"), "DtfTotalPtu", 18);
        // Takes up the spare height, so that the boxes stay together at the top.
        page->addStretch();
    }

    // Members are destroyed from the last to the first: the panel and its controls go while the
    // source, the data module and the session they are bound to still exist. Keep the panel after
    // those three.
    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    DataSource source;
    test::RecordingDialogs dialogs;
    QWidget panel;
    // Not owned here; the panel deletes these controls as its children.
    TZNavegador* navigator = nullptr;
    DBDisplayEdit* names = nullptr;
    DBEdit* salary = nullptr;
    DBEdit* byDays = nullptr;
    DBDisplayEdit* total = nullptr;
};

// First compares the controls with the fields of the current record, then changes one share by
// keyboard and follows it to the computed total, and last cancels the change.
TEST_F(BoundPanelTest, ThePanelShowsAndEditsAPtuRecord) {
    const Field& nameField = records().FieldByName(QStringLiteral("DtfNomEmpleado"));
    EXPECT_FALSE(nameField.AsString().isEmpty());
    EXPECT_EQ(names->text(), nameField.AsString());
    // Compared with DisplayText, the formatted form of the number, and not with the bare value.
    EXPECT_EQ(salary->text(), records().FieldByName(QStringLiteral("SAL_ANUA")).DisplayText());
    EXPECT_TRUE(salary->alignment().testFlag(Qt::AlignRight));
    EXPECT_TRUE(total->alignment().testFlag(Qt::AlignRight));
    // The laid-out panel has to fit a screen of 1024 by 768.
    EXPECT_LE(panel.sizeHint().width(), 1024);
    EXPECT_LE(panel.sizeHint().height(), 768);
    test::saveScreenshot(panel, QStringLiteral("bound-controls-ptu-record"));

    // Typing a share starts the edit and the total follows it.
    QTest::mouseClick(byDays, Qt::LeftButton);
    // Selects the old amount, so that the digits replace it and are not inserted into it.
    QTest::keyClick(byDays, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(byDays, QStringLiteral("1000"));
    // Checked before the focus leaves: typing alone must put the dataset into edit.
    EXPECT_EQ(records().State(), DataSetState::Edit);
    // Leaving the control passes the typed text to the field, so the total is read only after
    // this.
    QTest::keyClick(byDays, Qt::Key_Tab);
    // The total is the sum of both shares: with 250.5 in PTU_SALA, the typed 1000 gives 1250.5.
    const double expected = 1000 + records().FieldByName(QStringLiteral("PTU_SALA")).AsFloat();
    EXPECT_DOUBLE_EQ(records().FieldByName(QStringLiteral("DtfTotalPtu")).AsFloat(), expected);
    EXPECT_EQ(total->text(), records().FieldByName(QStringLiteral("DtfTotalPtu")).DisplayText());
    test::saveScreenshot(panel, QStringLiteral("bound-controls-ptu-record-editing"));
    // Ends the edit without posting, so the typed share does not reach the stored record.
    navigator->BtnClick(NavigateButton::Cancel);
    EXPECT_EQ(records().State(), DataSetState::Browse);
    // Neither the edit nor the cancel may have put a message before the user.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

} // namespace
} // namespace cnm
