// The two PTU templates rendered to PDF from tables filled by hand, read back with pdftotext:
// what each statement and the listing print, the identification memos, blank cells for null
// amounts, and the templates' JSON round trip.
#include "reports/ptu/PtuReportTemplates.h"

#include "platform/FormatSettings.h"
#include "reports/ReportData.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplateJson.h"
#include "reports/ptu/PtuReportTables.h"
#include "tests/reports/ptu/PdfPages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

PtuRecordRow record(int sequence, int year = 2023) {
    PtuRecordRow row;
    row.ANO_PROC = year;
    row.SEC_LIQU = sequence;
    row.COD_EMPL = 40001379.0;
    row.NRO_CONT = u"CT000002-02"_s;
    row.DIA_LABO = 360;
    row.DIA_NOLA = 5;
    row.SAL_ANUA = 45000.0;
    row.FAC_DIAS = 0.0025908119;
    row.PTU_DIAS = 932.69;
    row.FAC_SALA = 0.0196426;
    row.PTU_SALA = 883.91;
    row.DtfTotalPtu = 1816.60;
    row.DtfNomEmpleado = u"María Elena"_s;
    row.DtfApeEmpleado = u"Quispe Huamán"_s;
    row.DtfRelEmpl = u"40001379"_s;
    row.DtfNmbCargo = u"ANALISTA CONTABLE"_s;
    row.DtfNmbMpiResi = u"Lima"_s;
    row.DtfNmbTipDocu = u"DNI"_s;
    row.FEC_PAGO = DateTime::fromDate(QDate(2024, 4, 30));
    return row;
}

PtuParameterRow parameters(int sequence, double distributed) {
    PtuParameterRow row;
    row.SEC_LIQU = sequence;
    row.ANO_EJER = Variant::fromSmallint(2023);
    row.REN_NETA = distributed * 10;
    row.PTU_PORC = 10.0;
    row.PTU_VALR = distributed;
    row.DIA_TRAB = 93600;
    row.VAL_SALA = 12345678.90;
    row.COD_TERC = 40000123.0;
    row.DtfNomTerc = u"Jorge Luis"_s;
    row.DtfApeTerc = u"Rojas Paredes"_s;
    return row;
}

class PtuTemplates : public testing::Test {
protected:
    PtuTemplates() {
        company.FieldDefs().Add(u"NOM_EMPR"_s, FieldType::String, 60);
        company.FieldDefs().Add(u"NIT_EMPR"_s, FieldType::String, 20);
        company.FieldDefs().Add(u"DIR_EMPR"_s, FieldType::String, 150);
        company.FieldDefs().Add(u"BMP_REPO"_s, FieldType::Blob);
        company.CreateDataSet();
        company.Append();
        company.FieldByName(u"NOM_EMPR"_s).setAsString(u"Industrias del Pacífico S.A.C."_s);
        company.FieldByName(u"NIT_EMPR"_s).setAsString(u"20514736921"_s);
        company.FieldByName(u"DIR_EMPR"_s).setAsString(u"Av. Javier Prado Este 4200, Lima"_s);
        company.Post();
        savedCurrency = formatSettings().currencyString;
        formatSettings().currencyString = u"S/"_s;
    }
    ~PtuTemplates() override { formatSettings().currencyString = savedCurrency; }

    // The statement's pages, each as its text lines.
    QList<QStringList> statementPages(const QString& name) {
        ReportData data;
        tables.bindTo(data, company);
        PtuStatementValues values;
        values.fechaUtilidades = [] { return u"30 de abril de 2025"_s; };
        values.cargoDelFirmante = [this](const Variant&) { return signerPosition; };
        data.OnGetValue = ptuStatementVariables(tables, values);
        return render(statement, data, name);
    }

    QList<QStringList> listingPages(const QString& name) {
        ReportData data;
        tables.bindTo(data, company);
        data.OnGetValue = ptuListingVariables(tables, {u"dd/mm/yyyy"_s, 1, u"ADMIN"_s});
        return render(listing, data, name);
    }

    QList<QStringList> render(const ReportTemplate& report, ReportData& data, const QString& name) {
        const QString file = folder.filePath(name + u".pdf"_s);
        exportReportPdf(report, data, file);
        test::savePdfFirstPage(file, name);
        return test::pdfPageLines(file);
    }

    PtuReportTables tables;
    ClientDataSet company;
    ReportTemplate statement = RptNmRuvelPeru2();
    ReportTemplate listing = frxRNmRuvel();
    QString signerPosition = u"GERENTE GENERAL"_s;
    QString savedCurrency;
    QTemporaryDir folder;
};

TEST_F(PtuTemplates, BothAreLetterSizedAndSurviveTheirJsonRoundTrip) {
    for (const ReportTemplate* report : {&statement, &listing}) {
        SCOPED_TRACE(report->name.toStdString());
        EXPECT_EQ(report->page.paperName, u"Letter"_s);
        EXPECT_DOUBLE_EQ(report->page.paperWidthMm, 215.9);
        EXPECT_DOUBLE_EQ(report->page.paperHeightMm, 279.4);
        const QByteArray written = writeReportTemplate(*report);
        EXPECT_EQ(writeReportTemplate(readReportTemplate(written, report->name)), written);
    }
    EXPECT_EQ(statement.name, u"RptNmRuvelPeru2"_s);
    EXPECT_EQ(listing.name, u"frxRNmRuvel"_s);
}

TEST_F(PtuTemplates, TheIdentificationMemosFollowTheCompanysKindOfIdentification) {
    const struct {
        bool alphanumeric;
        QString memo6;
        QString field;
        QString memo51;
    } cases[] = {
        {true, u"[QryNmRuvel.\"DtfRelEmpl\"]"_s, u"DtfRelEmpl"_s,
         u"[QryNmRuvel.\"DtfNmbTipDocu\"] : [QryNmRuvel.\"DtfRelEmpl\"]"_s},
        {false, u"[QryNmRuvel.\"COD_EMPL\"]"_s, u"COD_EMPL"_s,
         u"[QryNmRuvel.\"DtfNmbTipDocu\"] : [FloatToStr(<QryNmRuvel.\"COD_EMPL\">)]"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alphanumeric);
        setStatementIdentification(statement, c.alphanumeric);
        EXPECT_EQ(statement.findItem(u"Memo6"_s)->text, c.memo6);
        EXPECT_EQ(statement.findItem(u"Memo6"_s)->dataField, c.field);
        EXPECT_EQ(statement.findItem(u"Memo51"_s)->text, c.memo51);
    }

    PtuRecordRow row = record(1);
    row.DtfRelEmpl = u"X-778812"_s;
    tables.LlenarCdsRuvel(row);
    tables.LlenarCdsPaptu(parameters(1, 485000.0));
    const QStringList numeric = statementPages(u"ptu_statement_numeric_id"_s).value(0);
    EXPECT_LINE(numeric, u"IDENTIFICACIÓN: 40001379"_s);
    EXPECT_LINE(numeric, u"DNI : 40001379"_s);
    EXPECT_NO_LINE(numeric, u"X-778812"_s);

    setStatementIdentification(statement, true);
    const QStringList alphanumeric = statementPages(u"ptu_statement_alphanumeric_id"_s).value(0);
    EXPECT_LINE(alphanumeric, u"IDENTIFICACIÓN: X-778812"_s);
    EXPECT_LINE(alphanumeric, u"DNI : X-778812"_s);
}

TEST_F(PtuTemplates, EachStatementShowsItsRecordWithTheWorkingOfItsOwnLiquidation) {
    tables.LlenarCdsRuvel(record(1));
    tables.LlenarCdsRuvel(record(2));
    tables.LlenarCdsPaptu(parameters(1, 485000.0));
    tables.LlenarCdsPaptu(parameters(2, 504400.0));
    const QList<QStringList> pages = statementPages(u"ptu_statement_sample"_s);
    ASSERT_EQ(pages.size(), 2);

    const QStringList& first = pages[0];
    for (const QString& text : {u"Industrias del Pacífico S.A.C."_s,
                                u"RUC: 20514736921"_s,
                                u"Av. Javier Prado Este 4200, Lima"_s,
                                u"LIQUIDACIÓN DE LA DISTRIBUCIÓN DE UTILIDADES"_s,
                                u"D.Leg. No 892"_s,
                                u"Art. 7"_s,
                                u"TIPO DE IDENTIFICACIÓN: DNI"_s,
                                u"TRABAJADOR: María Elena Quispe Huamán"_s,
                                u"CARGO: ANALISTA CONTABLE"_s,
                                u"PARTICIPACIÓN EN LAS UTILIDADES POR EL EJERCICIO GRAVABLE 2023"_s,
                                u"1. Utilidad por distribuir"_s,
                                u"4,850,000.00"_s,
                                u"10.00 %"_s,
                                u"Monto a distribuir S/ 485,000.00"_s,
                                u"242,500.00"_s,
                                u"2. Cálculo de la participación"_s,
                                u"(0.50 × 485,000.00) / 93,600 × 360 = 932.69"_s,
                                u"(0.50 × 485,000.00) / 12,345,678.90 × 45,000.00 = 883.91"_s,
                                u"3. Monto de la participación a percibir por el trabajador"_s,
                                u"S/ 1,816.60"_s,
                                u"Quinta Categoría"_s,
                                u"Lima, 30 de abril de 2025"_s,
                                u"Empleador"_s,
                                u"Trabajador"_s,
                                u"Jorge Luis Rojas Paredes"_s,
                                u"GERENTE GENERAL"_s,
                                u"DNI : 40001379"_s,
                                u"Página 1 de 2"_s}) {
        EXPECT_LINE(first, text);
    }
    EXPECT_NO_LINE(first, u"504,400.00"_s);
    EXPECT_LINE(pages[1], u"(0.50 × 504,400.00) / 93,600 × 360 = 932.69"_s);
    EXPECT_NO_LINE(pages[1], u"485,000.00"_s);
    EXPECT_LINE(pages[1], u"Página 2 de 2"_s);
}

TEST_F(PtuTemplates, NullAmountsAndAMissingSignerPrintBlank) {
    PtuRecordRow row = record(1);
    row.SAL_ANUA = row.PTU_DIAS = row.PTU_SALA = row.DtfTotalPtu = Variant::null();
    tables.LlenarCdsRuvel(row);
    PtuParameterRow liquidation = parameters(1, 485000.0);
    liquidation.VAL_SALA = Variant::null();
    tables.LlenarCdsPaptu(liquidation);
    signerPosition.clear();

    const QStringList page = statementPages(u"ptu_statement_null_amounts"_s).value(0);
    EXPECT_LINE(page, u"Participación del trabajador según los días laborados S/"_s);
    EXPECT_NO_LINE(page, u"932.69"_s);
    EXPECT_NO_LINE(page, u"GERENTE GENERAL"_s);
    EXPECT_NO_LINE(page, u" 0.00"_s);
    // The working shows what it has and leaves the rest blank.
    EXPECT_LINE(page, u"(0.50 × 485,000.00) / 93,600 × 360 ="_s);

    const QStringList listed = listingPages(u"ptu_listing_null_amounts"_s).value(0);
    EXPECT_LINE(listed, u"2023 360 5 0.00259081 0.01964260"_s);
    EXPECT_LINE(listed, u"Total registros: 1"_s);
}

TEST_F(PtuTemplates, TheListingNumbersItsPagesAndTotalsItsRecords) {
    constexpr int records = 40;
    for (int i = 0; i < records; ++i)
        tables.LlenarCdsRuvel(record(1));
    const QList<QStringList> pages = listingPages(u"ptu_listing_sample"_s);
    ASSERT_GT(pages.size(), 1);
    const QString count = QString::number(pages.size());
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_LINE(pages[page], u"Página: %1 de %2"_s.arg(page + 1).arg(count));
        EXPECT_LINE(pages[page], u"NIT: 20514736921"_s);
        EXPECT_LINE(pages[page], u"NÓMINA - Participación de los trabajadores"_s);
        EXPECT_LINE(pages[page], u"Reporte Participación de los trabajadores"_s);
        EXPECT_LINE(pages[page],
                    u"Factor Dias PTU Por Dias Factor Salarios PTU Por Salarios Total PTU"_s);
        EXPECT_LINE(pages[page], u"ZuverA: ZNmRuvel"_s);
        EXPECT_LINE(pages[page], u"Usuario: ADMIN"_s);
    }
    const QStringList& first = pages[0];
    EXPECT_LINE(first, u"Empleado: 40001379 - María Elena Quispe Huamán"_s);
    EXPECT_LINE(first, u"Contrato: CT000002-02"_s);
    EXPECT_LINE(first, u"Fecha Pago: 30/04/2024"_s);
    EXPECT_LINE(first, u"2023 45,000.00 360 5 0.00259081 932.69 0.01964260 883.91 1,816.60"_s);
    EXPECT_LINE(pages.last(), u"Total registros: %1"_s.arg(records));
    EXPECT_LINE(pages.last(), u"Total PTU S/ 72,664.00"_s);
    EXPECT_NO_LINE(first, u"Total registros"_s);
}

} // namespace
} // namespace cnm
