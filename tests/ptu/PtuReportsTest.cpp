// The PTU reports from the PTU form: the module entered through its export on fresh demo data of
// the in-process server, the report commands pressed as the clerk presses them, the report menu
// and the preview answered with keys, and what reaches the printer (a PDF file) read back with
// pdftotext.
#include "components/TZSDBQbe.h"
#include "contract/BreltContract.h"
#include "forms/ZListComponents.h"
#include "forms/ZLngDefi.h"
#include "platform/FormatSettings.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/DtmReporte.h"
#include "ptu/FrmReporte.h"
#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"
#include "tests/ptu/PtuFormFixture.h"
#include "tests/reports/ptu/PdfPages.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

QString money(const Variant& value) {
    return FormatFloat(u"#,##0.00"_s, value.toDouble());
}

Variant server(const QString& statement) {
    return test::PtuModule::serverValue(statement);
}

// Changes the demo database behind the in-process server, as another program would.
void changeOnServer(const QString& baseFolder, const QString& statement) {
    const QString connection = u"ptu-reports-test"_s;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        database.setDatabaseName(baseFolder + u"/Servidor/cnmruvel.db"_s);
        ASSERT_TRUE(database.open()) << database.lastError().text().toStdString();
        QSqlQuery change(database);
        EXPECT_TRUE(change.exec(statement)) << change.lastError().text().toStdString();
        EXPECT_GT(change.numRowsAffected(), 0) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase(connection);
}

// The images a PDF's pages hold: the lines of pdfimages' list after its two header lines.
int pdfImageCount(const QString& pdf, int page) {
    QProcess list;
    list.start(u"pdfimages"_s,
               {u"-list"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf});
    EXPECT_TRUE(list.waitForFinished(60000));
    return int(QString::fromUtf8(list.readAllStandardOutput()).trimmed().split(u'\n').size()) - 2;
}

class PtuReports : public testing::Test {
protected:
    PtuReports() {
        savedCurrency = formatSettings().currencyString;
        formatSettings().currencyString = currencyBefore;
        reports().printer().setOutputFileName(pdf);
    }
    ~PtuReports() override { formatSettings().currencyString = savedCurrency; }

    TFrmNmRuvel& form() { return module.form(); }
    TDtmReporte& reports() { return *form().DtmReporte; }
    SClientDataSet& records() { return module.records(); }

    // The records of one employee: three liquidations of each of two years.
    void queryEmployee(double code) {
        form().DBQbe1->Kquery(u" AND COD_EMPL = %1"_s.arg(qint64(code)));
        ASSERT_EQ(records().RecordCount(), 6);
    }
    void selectCompany(Qt::Key key, int company) {
        form().cmbEmpresa->setFocus();
        QTest::keyClick(form().cmbEmpresa, key);
        ASSERT_TRUE(form().cmbEmpresa->currentText().startsWith(u"%1 - "_s.arg(company)));
    }
    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Presses a print command of a company of country 6 and accepts the report menu with Enter.
    void printStatements(const QString& menuScreenshot = {}) {
        test::whenModalShown([menuScreenshot](QWidget& menu) {
            EXPECT_EQ(menu.windowTitle(), u"Menu Reportes"_s);
            if (!menuScreenshot.isEmpty())
                test::saveScreenshot(menu, menuScreenshot);
            test::pressKeyIn(menu, Qt::Key_Return);
        });
        click(form().spbReporte);
    }
    QList<QStringList> printedPages() {
        EXPECT_TRUE(QFile::exists(pdf)) << "nothing was printed";
        return test::pdfPageLines(pdf);
    }
    // The employee with an active contract whose position is not the signer's.
    static double ordinaryEmployee() {
        return server(u"SELECT MIN(C.COD_EMPL) FROM NM_CONTR C WHERE C.COD_EMPR = 1 "
                      u"AND C.IND_ACTI = 'A' AND C.COD_CARG <> (SELECT M.COD_CARG FROM NM_CONTR M "
                      u"WHERE M.COD_EMPR = 1 AND M.IND_ACTI = 'A' AND M.COD_EMPL = "
                      u"(SELECT MIN(COD_TERC) FROM NM_PAPTU WHERE COD_EMPR = 1))"_s)
            .toDouble();
    }
    static QString signersPosition() {
        return server(u"SELECT B.NOM_CARG FROM NM_PAPTU P JOIN NM_CONTR C ON C.COD_EMPR = "
                      u"P.COD_EMPR AND C.COD_EMPL = P.COD_TERC AND C.IND_ACTI = 'A' JOIN BI_CARGO "
                      u"B ON B.COD_EMPR = C.COD_EMPR AND B.COD_CARG = C.COD_CARG "
                      u"WHERE P.COD_EMPR = 1"_s)
            .toString()
            .trimmed();
    }

    const QString currencyBefore = u"¤"_s;
    QString savedCurrency;
    test::UnansweredDialogGuard unanswered;
    test::PtuModule module;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(u"printed.pdf"_s);
};

TEST_F(PtuReports, TheStatementsOfCountry6ShowEachRecordWithItsOwnLiquidation) {
    const double employee = ordinaryEmployee();
    queryEmployee(employee);
    const int position = records().RecNo();
    printStatements(u"ptu_report_menu"_s);
    const QList<QStringList> pages = printedPages();
    ASSERT_EQ(pages.size(), records().RecordCount());
    EXPECT_EQ(records().RecNo(), position);
    EXPECT_EQ(formatSettings().currencyString, currencyBefore);
    test::savePdfFirstPage(pdf, u"ptu_statement_first_page"_s);

    const QString signer = signersPosition();
    ASSERT_FALSE(signer.isEmpty());
    // The pages follow the records, each with the parameters of its year and sequence.
    DataSet& printed = reports().cdsRuvel;
    printed.First();
    for (const QStringList& page : pages) {
        const int year = printed.FieldByName(u"ANO_PROC"_s).AsInteger();
        const int sequence = printed.FieldByName(u"SEC_LIQU"_s).AsInteger();
        SCOPED_TRACE(u"%1/%2"_s.arg(year).arg(sequence).toStdString());
        const QString where = u" FROM NM_PAPTU WHERE COD_EMPR = 1 AND ANO_EJER = %1 AND "
                              u"SEC_LIQU = %2"_s.arg(year)
                                  .arg(sequence);
        const QString distributed = money(server(u"SELECT PTU_VALR"_s + where));
        const QString days =
            FormatFloat(u"#,##0"_s, server(u"SELECT DIA_TRAB"_s + where).toDouble());
        const QString salaries = money(server(u"SELECT VAL_SALA"_s + where));
        const QString otherDistributed = money(
            server(u"SELECT PTU_VALR FROM NM_PAPTU WHERE COD_EMPR = 1 AND NOT (ANO_EJER = %1 AND "
                   u"SEC_LIQU = %2)"_s.arg(year)
                       .arg(sequence)));
        auto field = [&printed](const char* name) {
            return printed.FieldByName(QString::fromLatin1(name)).Value();
        };

        for (const QString& text :
             {u"Industrias del Pacífico S.A.C."_s, u"RUC: 20514736921"_s,
              u"Av. Javier Prado Este 4200, Santiago de Surco, Lima"_s,
              u"LIQUIDACIÓN DE LA DISTRIBUCIÓN DE UTILIDADES"_s,
              u"EJERCICIO GRAVABLE %1"_s.arg(year),
              u"IDENTIFICACIÓN: %1"_s.arg(VarToStr(field("DtfRelEmpl"))),
              u"Monto a distribuir S/ "_s + distributed,
              u"(0.50 × %1) / %2 × %3 = %4"_s.arg(
                  distributed, days, FormatFloat(u"#,##0"_s, field("DIA_LABO").toDouble()),
                  money(field("PTU_DIAS"))),
              u"(0.50 × %1) / %2 × %3 = %4"_s.arg(distributed, salaries, money(field("SAL_ANUA")),
                                                  money(field("PTU_SALA"))),
              u"S/ "_s + money(field("PTU_DIAS").toDouble() + field("PTU_SALA").toDouble()),
              u"30 de abril de 2025"_s, signer,
              u"%1 : %2"_s.arg(VarToStr(field("DtfNmbTipDocu")), VarToStr(field("DtfRelEmpl")))})
            EXPECT_LINE(page, text);
        EXPECT_NO_LINE(page, u"× "_s + otherDistributed);
        printed.Next();
    }
    EXPECT_LINE(pages.first(), u"Página 1 de %1"_s.arg(pages.size()));
    // The liquidations were read once per year, each row once.
    EXPECT_EQ(reports().CdsNmPaptu.Filtered(), true);
    reports().CdsNmPaptu.setFiltered(false);
    EXPECT_EQ(reports().CdsNmPaptu.RecordCount(),
              server(u"SELECT COUNT(*) FROM NM_PAPTU WHERE COD_EMPR = 1"_s).toInt());
}

TEST_F(PtuReports, TheReportMenuOffersOnlyThePreviewForNow) {
    TFrmReporte menu(&form());
    EXPECT_EQ(menu.RgReporte->title(), u"  Reporte  "_s);
    EXPECT_EQ(menu.RbPreliminar->text().remove(u'&'), u"Preliminar"_s);
    EXPECT_EQ(menu.RbEnvioCorreo->text().remove(u'&'), u"Envio Correo PDF"_s);
    EXPECT_EQ(menu.ChkCorreoInstitucional->text().remove(u'&'), u"Correo Institucional"_s);
    EXPECT_TRUE(menu.RbPreliminar->isChecked());
    EXPECT_FALSE(menu.RbEnvioCorreo->isEnabled());
    EXPECT_FALSE(menu.ChkCorreoInstitucional->isEnabled());
    EXPECT_EQ(menu.reporte(), TFrmReporte::Reporte::Preliminar);
    EXPECT_FALSE(menu.correoInstitucional());
}

TEST_F(PtuReports, ASignerWithoutAnActiveContractHasNoPosition) {
    const QString signer = signersPosition();
    const double employee = ordinaryEmployee();
    changeOnServer(module.baseFolder(),
                   u"UPDATE NM_CONTR SET IND_ACTI = 'I' WHERE COD_EMPR = 1 AND COD_EMPL = "
                   u"(SELECT MIN(COD_TERC) FROM NM_PAPTU WHERE COD_EMPR = 1)"_s);
    queryEmployee(employee);
    printStatements();
    const QList<QStringList> pages = printedPages();
    ASSERT_FALSE(pages.isEmpty());
    for (const QStringList& page : pages) {
        EXPECT_LINE(page, u"Empleador Trabajador"_s);
        EXPECT_NO_LINE(page, signer);
    }
}

TEST_F(PtuReports, NullAmountsPrintBlankAndNoSignatureImagePrintsNoPicture) {
    const double employee = ordinaryEmployee();
    queryEmployee(employee);
    printStatements();
    ASSERT_EQ(pdfImageCount(pdf, 1), 2); // the company's logo and the signature
    QFile::remove(pdf);

    changeOnServer(module.baseFolder(),
                   u"UPDATE NM_PAPTU SET RUT_FIRM = NULL WHERE COD_EMPR = 1"_s);
    // A record of the open year, edited in the form as the clerk does.
    ASSERT_TRUE(records().Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"N"_s})));
    records().Edit();
    for (const char* amount : {"SAL_ANUA", "PTU_DIAS", "PTU_SALA"})
        records().FieldByName(QString::fromLatin1(amount)).Clear();
    records().Post();
    queryEmployee(employee);
    ASSERT_TRUE(records().Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"N"_s})));
    ASSERT_TRUE(records().FieldByName(u"PTU_DIAS"_s).IsNull());

    printStatements();
    const QList<QStringList> pages = printedPages();
    ASSERT_EQ(pages.size(), 6);
    for (int page = 1; page <= pages.size(); ++page)
        EXPECT_EQ(pdfImageCount(pdf, page), 1) << page; // the logo alone
    DataSet& printed = reports().cdsRuvel;
    printed.First();
    for (const QStringList& page : pages) {
        if (printed.FieldByName(u"PTU_DIAS"_s).IsNull()) {
            EXPECT_LINE(page, u"Remuneración computable del trabajador S/"_s);
            EXPECT_NO_LINE(page, u"Remuneración computable del trabajador S/ "_s);
            EXPECT_NO_LINE(page, u" 0.00"_s);
        }
        printed.Next();
    }
}

TEST_F(PtuReports, AnotherCountryPrintsTheListingWithoutTheMenu) {
    selectCompany(Qt::Key_End, 2);
    form().DBQbe1->Kquery(u" AND ANO_PROC = 2023 AND TIP_LIQU = 'N'"_s);
    const int count = records().RecordCount();
    ASSERT_GT(count, 20);
    const double total =
        server(u"SELECT SUM(PTU_DIAS + PTU_SALA) FROM NM_RUVEL WHERE COD_EMPR = 2 AND "
               u"ANO_PROC = 2023 AND TIP_LIQU = 'N'"_s)
            .toDouble();

    form().Imprimir1->trigger();
    const QList<QStringList> pages = printedPages();
    ASSERT_GT(pages.size(), 1);
    EXPECT_EQ(formatSettings().currencyString, currencyBefore);
    test::savePdfFirstPage(pdf, u"ptu_listing_first_page"_s);
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_LINE(pages[page], u"Servicios Integrales del Valle S.A.S."_s);
        EXPECT_LINE(pages[page], u"NIT: 900457812-3"_s);
        EXPECT_LINE(pages[page], u"Página: %1 de %2"_s.arg(page + 1).arg(pages.size()));
        EXPECT_LINE(pages[page], u"Usuario: ADMIN"_s);
    }
    EXPECT_LINE(pages.first(), u"Empleado: "_s);
    EXPECT_LINE(pages.last(), u"Total registros: %1"_s.arg(count));
    // The company's own currency text while the report ran.
    EXPECT_LINE(pages.last(), u"Total PTU $ "_s + money(total));
}

TEST_F(PtuReports, ACancelledMenuPrintsNothingAndKeepsTheCurrencyText) {
    queryEmployee(ordinaryEmployee());
    test::whenModalShown([](QWidget& menu) { test::pressKeyIn(menu, Qt::Key_Escape); });
    form().Imprimir1->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(formatSettings().currencyString, currencyBefore);
}

// Every print command refuses while the record is being edited, and the edit stays.
TEST_F(PtuReports, PrintCommandsRefuseWhileChangesArePending) {
    queryEmployee(ordinaryEmployee());
    records().Edit();
    const std::vector<std::function<void()>> commands = {
        [this] { click(form().spbReporte); }, [this] { click(form().spbPreview); },
        [this] { form().Imprimir1->trigger(); }, [this] { form().Imprimir3->trigger(); },
        [this] { form().PrepararPgina1->trigger(); }};
    for (const auto& command : commands) {
        QString shown;
        test::whenModalShown([&shown](QWidget& message) {
            shown = test::messageText(message);
            test::pressKeyIn(message, Qt::Key_Return);
        });
        command();
        EXPECT_EQ(shown, u"Hay cambios pendientes que deben ser aplicados y/o cancelados antes de "
                         u"continuar. Valide por favor."_s);
    }
    EXPECT_EQ(records().State(), DataSetState::Edit);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(formatSettings().currencyString, currencyBefore);
}

TEST_F(PtuReports, PageSetUpSetsUpTheModulesPrinterAndPrintsNothing) {
    selectCompany(Qt::Key_End, 2);
    form().DBQbe1->Kquery(u" AND ANO_PROC = 2023 AND TIP_LIQU = 'N'"_s);
    bool setUp = false;
    test::whenModalShown([&setUp](QWidget& dialog) {
        setUp = qobject_cast<QPageSetupDialog*>(&dialog) != nullptr;
        test::pressKeyIn(dialog, Qt::Key_Escape);
    });
    form().PrepararPgina1->trigger();
    EXPECT_TRUE(setUp);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(formatSettings().currencyString, currencyBefore);
}

TEST_F(PtuReports, AFailingPrintShowsItsErrorAndKeepsTheCurrencyText) {
    queryEmployee(ordinaryEmployee());
    const QString unreachable = folder.filePath(u"no-such-folder/printed.pdf"_s);
    reports().printer().setOutputFileName(unreachable);
    QString shown;
    test::whenModalShown([&shown](QWidget& menu) {
        test::pressKeyIn(menu, Qt::Key_Return);
        test::whenModalShown([&shown](QWidget& message) {
            shown = test::messageText(message);
            test::pressKeyIn(message, Qt::Key_Return);
        });
    });
    click(form().spbReporte);
    EXPECT_TRUE(shown.startsWith(u"No se pudo iniciar la impresión"_s)) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(unreachable));
    EXPECT_EQ(formatSettings().currencyString, currencyBefore);
}

TEST_F(PtuReports, ThePreviewShowsTheStatementsInAWindow) {
    queryEmployee(ordinaryEmployee());
    QString caption;
    test::whenModalShown([&caption](QWidget& menu) {
        test::pressKeyIn(menu, Qt::Key_Return);
        test::whenModalShown([&caption](QWidget& preview) {
            caption = preview.windowTitle();
            EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&preview), nullptr);
            QTest::qWait(100);
            test::saveScreenshot(preview, u"ptu_statement_preview"_s);
            test::pressKeyIn(preview, Qt::Key_Escape);
        });
    });
    click(form().spbPreview);
    EXPECT_EQ(caption, u"Liquidación de la Distribución de Utilidades"_s);
    EXPECT_EQ(formatSettings().currencyString, currencyBefore);
}

// The translation of the form reaches the templates' texts: each memo is a component named
// after its template and itself, whose caption is the memo's text.
TEST_F(PtuReports, TranslatingTheFormTranslatesTheReportTexts) {
    QJsonObject entry{{brelt::OriginalMember.toString(), u"IDENTIFICACIÓN:"_s},
                      {brelt::TranslatedMember.toString(), u"IDENTIFICATION:"_s}};
    QJsonObject texts{{brelt::TranslationsMember.toString(), QJsonArray{entry}}};
    QJsonObject dictionary{{brelt::dictionaryModeName(brelt::DictionaryMode::Texto), texts}};
    auto& translator =
        *dynamic_cast<TZLngDefi*>(ComponentRegistry()->ItemByName(u"ZLngDefiZuvera"_s));
    translator.setJsonText(QString::fromUtf8(QJsonDocument(dictionary).toJson()));
    form().Traducir(static_cast<QWidget&>(form()));

    EXPECT_EQ(reports().RptNmRuvelPeru2.findItem(u"MemoEtiqueta1"_s)->text, u"IDENTIFICATION:"_s);
    EXPECT_EQ(reports().RptNmRuvelPeru2.findItem(u"MemoEtiqueta2"_s)->text,
              u"TIPO DE IDENTIFICACIÓN:"_s);
    queryEmployee(ordinaryEmployee());
    printStatements();
    const QList<QStringList> pages = printedPages();
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_LINE(pages.first(), u"IDENTIFICATION: "_s);
    translator.setJsonText(QString());
}

} // namespace
} // namespace cnm
