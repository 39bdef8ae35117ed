// Labels linked to related programs over the demo PTU records: the keys they keep, and a click
// or the keyboard opening the program on the current record's keys.
#include "components/TZInfoAyuda.h"

#include "components/ParameterScrambling.h"
#include "forms/master/SessionCompany.h"
#include "platform/DataSource.h"
#include "tests/components/RelatedProgramFixtures.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Checks how TZInfoAyuda makes a label a link and builds the condition its program is started
// with. GenerarInfoLabels comes first, because it gives the label its path and parameters and
// empties its keys; CrearLlavesInformacion then appends pairs of a field name and a key. When the
// label is clicked or gets a key press, each key's value is read from the current record and
// written into the condition under the paired field name. The first test looks at the stored pairs
// without a dataset, the others follow them from open records to the started program or opened
// address.
TEST(TZInfoAyuda, CrearLlavesInformacionPairsFieldsWithKeysOnLinkLabelsOnly) {
    TZInfoAyuda info;
    QLabel contract(QStringLiteral("Nro. Contrato"));
    QLabel plain(QStringLiteral("Año del Proceso"));
    QPushButton notALabel;
    info.GenerarInfoLabels(&contract, QStringLiteral("/opt/zuvera/ZNmContr"), 0, QString());
    // The steps share the contract label, so its pairs pile up. A step with either side empty adds
    // nothing; " ANO_EJER ; SEC_LIQU;EXTRA" against two keys is trimmed and adds two pairs,
    // leaving out EXTRA, which has no partner.
    const struct {
        const char* fields;
        const char* keys;
        QObject* target;
        const char* kept;
    } steps[] = {
        {"COD_EMPL;NRO_CONT", "COD_EMPL;NRO_CONT", &contract,
         "COD_EMPL,COD_EMPL;NRO_CONT,NRO_CONT;"},
        {"", "ANO_PROC", &contract, "COD_EMPL,COD_EMPL;NRO_CONT,NRO_CONT;"},
        {"ANO_EJER", "", &contract, "COD_EMPL,COD_EMPL;NRO_CONT,NRO_CONT;"},
        {" ANO_EJER ; SEC_LIQU;EXTRA", "ANO_PROC;SEC_LIQU", &contract,
         "COD_EMPL,COD_EMPL;NRO_CONT,NRO_CONT;ANO_EJER,ANO_PROC;SEC_LIQU,SEC_LIQU;"},
        {"ANO_EJER", "ANO_PROC", &plain, ""},
        {"ANO_EJER", "ANO_PROC", &notALabel, ""},
        {"ANO_EJER", "ANO_PROC", nullptr, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.fields) + " / " + step.keys);
        info.CrearLlavesInformacion(QString::fromLatin1(step.fields),
                                    QString::fromLatin1(step.keys), step.target);
        // The cast gives null for the push button as well as for the null target, so Llaves must
        // answer a null label with an empty text.
        auto* label = qobject_cast<QLabel*>(step.target);
        EXPECT_EQ(info.Llaves(label), QString::fromLatin1(step.kept));
    }
    EXPECT_EQ(info.Path(&contract), QStringLiteral("/opt/zuvera/ZNmContr"));
    EXPECT_TRUE(info.Path(&plain).isEmpty());

    // Made a link again (another company), the label starts without keys.
    info.GenerarInfoLabels(&contract, QStringLiteral("/opt/zuvera/ZNmContr2"), 0, QString());
    EXPECT_TRUE(info.Llaves(&contract).isEmpty());
    EXPECT_EQ(info.Path(&contract), QStringLiteral("/opt/zuvera/ZNmContr2"));
}

class InfoLabelsOverPtuRecords : public testing::Test {
protected:
    void SetUp() override {
        setSessionCompany(1);
        records().setCommandText(QStringLiteral(
            "SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY ANO_PROC, COD_EMPL"));
        records().Open();
        // Goes from the first record to the fourth, so that the keys have to come from the current
        // record and not simply from the first one.
        records().MoveBy(3);
        source.setDataSet(&records());
        info.setDataSource(&source);
        panel.resize(300, 80);
        contract.setParent(&panel);
        year.setParent(&panel);
        // Both labels start in the panel's top left corner; moving this one down keeps them from
        // overlapping.
        year.move(0, 40);
        panel.show();
        panel.activateWindow();
        // A widget has the focus only in an active window, which the keyboard test depends on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }
    QString text(const char* name) {
        return records().FieldByName(QString::fromLatin1(name)).AsString();
    }

    test::EmbeddedSession session;
    // Built from session, so it has to stay declared after it.
    test::BoundDataModule bound{session};
    DataSource source;
    TZInfoAyuda info;
    QWidget panel;
    // SetUp makes both labels children of panel. Declared after it, they are destroyed first and
    // leave its list of children, so panel never tries to delete a member of this class.
    QLabel contract{QStringLiteral("Nro. Contrato")};
    QLabel year{QStringLiteral("Año del Proceso")};
    test::PrivateRuntimeFolder runtime;
    test::RecordingDialogs messages;
};

TEST_F(InfoLabelsOverPtuRecords, AClickOpensTheProgramOnTheCurrentRecordsKeys) {
    test::ArgumentRecorder program;
    info.GenerarInfoLabels(&contract, program.program(), 4242, QStringLiteral("ADMIN clave 1C"));
    info.CrearLlavesInformacion(QStringLiteral("COD_EMPL;NRO_CONT"),
                                QStringLiteral("COD_EMPL;NRO_CONT"), &contract);
    EXPECT_EQ(contract.cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(&contract, Qt::LeftButton);
    // A numeric key is compared bare and a text key in quotes inside UPPER: employee 7 with
    // contract ab1 gives AND COD_EMPL=7 AND UPPER(NRO_CONT) = UPPER ('ab1').
    const QString expected = QStringLiteral("AND COD_EMPL=%1 AND UPPER(NRO_CONT) = UPPER ('%2')")
                                 .arg(text("COD_EMPL"), text("NRO_CONT"));
    EXPECT_EQ(program.arguments(), QStringList{expected});
    // The parameter text never travels on the command line.
    ASSERT_TRUE(runtime.keptText());
    EXPECT_EQ(unscrambleParameters(*runtime.keptText()), QStringLiteral("ADMIN clave 1C"));
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(InfoLabelsOverPtuRecords, TheKeyboardOpensAWebProgramOnTheRecordsOtherNamedKey) {
    test::OpenedAddresses opened;
    info.GenerarInfoLabels(&year, QStringLiteral("https://intranet.example/ZNmPaptu"), 0,
                           QStringLiteral("ADMIN 1C"));
    // The two names differ on purpose: the value is read from ANO_PROC but named ANO_EJER in the
    // condition, so a record of 2024 gives AND ANO_EJER=2024.
    info.CrearLlavesInformacion(QStringLiteral("ANO_EJER"), QStringLiteral("ANO_PROC"), &year);
    year.setFocus();
    ASSERT_TRUE(year.hasFocus()) << "reachable by the keyboard";
    QTest::keyClick(&year, Qt::Key_Return);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://intranet.example/ZNmPaptu"))});
    // If nothing was kept, the empty text makes this comparison fail instead of reading an empty
    // optional.
    EXPECT_EQ(unscrambleParameters(runtime.keptText().value_or(QString())),
              QStringLiteral("ADMIN 1C AND ANO_EJER=%1").arg(text("ANO_PROC")));

    // A key the records do not have is reported; without a record nothing opens.
    opened.urls.clear();
    // Added to the ANO_EJER pair already there, so one unknown key stops the whole link although
    // the other key could be read.
    info.CrearLlavesInformacion(QStringLiteral("SEC_LIQU"), QStringLiteral("NO_EXISTE"), &year);
    QTest::keyClick(&year, Qt::Key_Space);
    EXPECT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().value(0).contains(QStringLiteral("NO_EXISTE")));
    records().Close();
    QTest::keyClick(&year, Qt::Key_Return);
    // Covers both key presses since the list was cleared: the one with the unknown key and the one
    // on closed records.
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(messages.messages().size(), 1);
}

} // namespace
} // namespace cnm
