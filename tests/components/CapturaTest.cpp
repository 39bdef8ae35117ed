#include "components/Captura.h"

#include "components/TZuveraDBgrid.h"
#include "components/ZPField.h"
#include "components/ZsCmbCodigo.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "platform/Field.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/Screenshots.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

const QStringList employees{"SELECT COD_EMPL, NOM_EMPL, APE_EMPL", "FROM BI_EMPLE",
                            "where COD_EMPR = 1"};

class ListOfValues : public testing::Test {
protected:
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
    void TearDown() override { Captura = nullptr; }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }
    Field& destination() { return records().FieldByName(QStringLiteral("COD_EMPL")); }

    // Shows the list with the button and does what the user does while it shows.
    bool runList(const std::function<void()>& user) {
        QTimer::singleShot(0, &dialog, [&] {
            user();
            if (dialog.isVisible())
                dialog.reject();
        });
        return MostrarListaValores(button);
    }

    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    test::RecordingDialogs messages;
    TCaptura dialog;
    TZPField button;
};

TEST_F(ListOfValues, IncrementalSearchOnANumberThenEnterWritesTheRecord) {
    records().Last();
    records().Edit();
    destination().setTag(7);
    qint64 tagSeenByTheHandler = 0;
    destination().OnChange = [&](Field& field) { tagSeenByTheHandler = field.Tag(); };

    QString firstCode;
    QString codeFound;
    const bool accepted = runList([&] {
        EXPECT_TRUE(dialog.BitBtnAceptar().isEnabled());
        EXPECT_EQ(dialog.CmbCampos().currentText(), QStringLiteral("Código"));
        EXPECT_EQ(dialog.CdsTmp().FieldByName(QStringLiteral("NOM_EMPL")).DisplayLabel(),
                  QStringLiteral("Nombre"));
        dialog.CdsTmp().First();
        firstCode = dialog.CdsTmp().FieldByName(QStringLiteral("COD_EMPL")).AsString();
        dialog.CdsTmp().Last();
        QTest::keyClicks(&dialog.edtBusqueda(), firstCode);
        // A letter on a numeric column is refused: the text stays, the value box empties.
        dialog.edtValor().setText(QStringLiteral("x"));
        QTest::keyClicks(&dialog.edtBusqueda(), QStringLiteral("a"));
        EXPECT_EQ(dialog.edtBusqueda().text(), firstCode);
        EXPECT_TRUE(dialog.edtValor().text().isEmpty());
        codeFound = dialog.CdsTmp().FieldByName(QStringLiteral("COD_EMPL")).AsString();
        test::saveScreenshot(dialog, QStringLiteral("list_of_values_employees"));
        QTest::keyClick(&dialog.edtBusqueda(), Qt::Key_Return);
    });

    EXPECT_TRUE(accepted);
    EXPECT_EQ(codeFound, firstCode);
    EXPECT_EQ(button.Valores().Lines(), QStringList{codeFound});
    EXPECT_EQ(destination().AsString(), codeFound);
    EXPECT_EQ(tagSeenByTheHandler, 1007);
    EXPECT_EQ(destination().Tag(), 7);
    EXPECT_TRUE(button.LookUpValue.isEmpty());
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messages().join('\n'));
    EXPECT_FALSE(dialog.CdsTmp().Active());
}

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

TEST_F(ListOfValues, InBrowseTheValuesComeBackAndNothingIsWritten) {
    const QString before = destination().AsString();
    button.LookUpField = QStringLiteral("NO_SUCH");
    const bool accepted = runList([&] {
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
    ASSERT_EQ(button.Valores().Count(), 1);
    EXPECT_NE(button.Valores().Lines().first(), before);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(ListOfValues, EscapeCancelsAndKeepsTheValues) {
    records().Edit();
    const QString before = destination().AsString();
    button.setValores({"earlier"});
    const bool accepted = runList([&] {
        dialog.CdsTmp().Last();
        QTest::keyClick(&dialog.edtBusqueda(), Qt::Key_Escape);
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(button.Valores().Lines(), QStringList{"earlier"});
    EXPECT_EQ(destination().AsString(), before);
}

TEST_F(ListOfValues, AnEmptyListCannotBeAccepted) {
    records().Edit();
    const QString before = destination().AsString();
    button.setSQL({"SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 99"});
    const bool accepted = runList([&] {
        EXPECT_FALSE(dialog.BitBtnAceptar().isEnabled());
        QTest::mouseDClick(dialog.DBGrid1().viewport(), Qt::LeftButton);
        QTest::keyClick(&dialog.edtBusqueda(), Qt::Key_Return);
    });
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(button.Valores().Lines().isEmpty());
    EXPECT_EQ(destination().AsString(), before);
}

TEST_F(ListOfValues, TitlesThatDoNotMatchTheColumnsAreReportedAtEveryOpen) {
    button.setTitulos({"Código", "Nombre"});
    button.setSQL({"SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE"});
    runList([&] {
        EXPECT_EQ(dialog.CmbCampos().itemText(2), QStringLiteral("APE_EMPL"));
        EXPECT_EQ(dialog.CdsTmp().FieldByName(QStringLiteral("NOM_EMPL")).DisplayLabel(),
                  QStringLiteral("NOM_EMPL"));
        EXPECT_GT(dialog.CdsTmp().RecordCount(), 0);
    });
    EXPECT_EQ(messages.messages(),
              QStringList(2, QStringLiteral("[Error en TITULOS][Falta definicion de titulos]")));
}

} // namespace
} // namespace cnm
