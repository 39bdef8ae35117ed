#include "reports/ptu/PtuReportTables.h"

#include "platform/FormatSettings.h"
#include "reports/ReportData.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

PtuRecordRow record(int sequence, Variant share = 100.5) {
    PtuRecordRow row;
    row.ANO_PROC = 2023;
    row.COD_EMPL = 41000001.0;
    row.NRO_CONT = QStringLiteral("C-1");
    row.SEC_LIQU = sequence;
    row.DIA_LABO = 365;
    row.PTU_DIAS = share;
    row.PTU_SALA = 200.25;
    row.DtfTotalPtu = share.isNull() ? Variant(200.25) : Variant(share.toDouble() + 200.25);
    row.DtfNomEmpleado = QStringLiteral("Ana");
    return row;
}

PtuParameterRow parameters(int sequence, double signer, Variant year = Variant()) {
    PtuParameterRow row;
    row.ANO_EJER = year;
    row.SEC_LIQU = sequence;
    row.COD_TERC = signer;
    row.PTU_VALR = 1000.0 * sequence;
    row.DIA_TRAB = 1460;
    return row;
}

TEST(PtuReportTables, DeclareTheReportFieldsWithTheirTypes) {
    PtuReportTables tables;
    const struct {
        const ClientDataSet& table;
        const char* field;
        FieldType type;
    } cases[] = {
        {tables.cdsRuvel, "ANO_PROC", FieldType::Smallint},
        {tables.cdsRuvel, "COD_EMPL", FieldType::Float},
        {tables.cdsRuvel, "NRO_CONT", FieldType::String},
        {tables.cdsRuvel, "SEC_LIQU", FieldType::Smallint},
        {tables.cdsRuvel, "FEC_PAGO", FieldType::DateTime},
        {tables.cdsRuvel, "DtfNomTerc", FieldType::String},
        {tables.CdsNmPaptu, "DIA_TRAB", FieldType::Integer},
        {tables.CdsNmPaptu, "COD_TERC", FieldType::Float},
        {tables.CdsNmPaptu, "SEC_LIQU", FieldType::Smallint},
        {tables.CdsFirma, "REP_FIRM", FieldType::Blob},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(c.table.FieldByName(QString::fromLatin1(c.field)).DataType(), c.type);
    }
    EXPECT_EQ(tables.cdsRuvel.FieldCount(), 20);
    EXPECT_EQ(tables.CdsNmPaptu.FieldCount(), 11);
    EXPECT_EQ(tables.cdsRuvel.FieldByName(QStringLiteral("NRO_CONT")).Size(), 20);
}

TEST(PtuReportTables, KeepEachValueInItsFieldAndNullAmountsNull) {
    PtuReportTables tables;
    tables.LlenarCdsRuvel(record(1, Variant::null()));
    DataSet& rows = tables.cdsRuvel;
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ANO_PROC")).AsInteger(), 2023);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(), 41000001.0);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("DIA_LABO")).AsInteger(), 365);
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("PTU_DIAS")).IsNull());
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("SAL_ANUA")).IsNull());
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("FEC_PAGO")).IsNull());
    EXPECT_EQ(rows.FieldByName(QStringLiteral("DtfNomEmpleado")).AsString(), QStringLiteral("Ana"));
}

TEST(PtuReportTables, TheSignatureTableHoldsAFileOrNothing) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("firma.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("signature bytes");
    file.close();

    PtuReportTables tables;
    tables.LlenarCdFirma(QString());
    tables.LlenarCdFirma(folder.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(tables.CdsFirma.IsEmpty());
    tables.LlenarCdFirma(picture);
    ASSERT_EQ(tables.CdsFirma.RecordCount(), 1);
    EXPECT_EQ(tables.CdsFirma.FieldByName(QStringLiteral("REP_FIRM")).Value().toBytes(),
              QByteArray("signature bytes"));

    tables.EmptyTables();
    EXPECT_TRUE(tables.CdsFirma.IsEmpty());
}

// The renderer raises the record table's events as it moves; each record then sees only the
// parameter row of its own liquidation.
TEST(PtuReportTables, TheRecordTableFiltersTheParametersToItsLiquidation) {
    PtuReportTables tables;
    tables.LlenarCdsRuvel(record(1));
    tables.LlenarCdsRuvel(record(2));
    tables.LlenarCdsPaptu(parameters(1, 11));
    tables.LlenarCdsPaptu(parameters(2, 22));
    ClientDataSet company;
    company.FieldDefs().Add(QStringLiteral("NOM_EMPR"), FieldType::String, 60);
    company.CreateDataSet();
    ReportData data;
    int chained = 0;
    data.OnDataSetEvent = [&chained](DataSet&, ReportData::DataSetEvent) { ++chained; };
    tables.bindTo(data, company);

    EXPECT_EQ(data.findDataSet(QStringLiteral("qrynmruvel")), &tables.cdsRuvel);
    EXPECT_EQ(data.findDataSet(QStringLiteral("QryNmPaptu")), &tables.CdsNmPaptu);
    EXPECT_EQ(data.findDataSet(QStringLiteral("CdsFirma")), &tables.CdsFirma);
    EXPECT_EQ(data.findDataSet(QStringLiteral("QryGnEmpre")), &company);

    const Field& signer = tables.CdsNmPaptu.FieldByName(QStringLiteral("COD_TERC"));
    tables.cdsRuvel.First();
    data.OnDataSetEvent(tables.cdsRuvel, ReportData::DataSetEvent::First);
    EXPECT_TRUE(tables.CdsNmPaptu.Filter().startsWith(QStringLiteral(" SEC_LIQU = 1 ")));
    EXPECT_EQ(tables.CdsNmPaptu.RecordCount(), 1);
    EXPECT_EQ(signer.AsFloat(), 11);

    tables.cdsRuvel.Next();
    data.OnDataSetEvent(tables.cdsRuvel, ReportData::DataSetEvent::Next);
    EXPECT_EQ(tables.CdsNmPaptu.RecordCount(), 1);
    EXPECT_EQ(signer.AsFloat(), 22);

    // Other data sets leave the filter alone; the owner's own handler still hears every event.
    data.OnDataSetEvent(company, ReportData::DataSetEvent::Open);
    EXPECT_EQ(signer.AsFloat(), 22);
    EXPECT_EQ(chained, 3);

    // The next run starts from every row.
    tables.EmptyTables();
    tables.LlenarCdsPaptu(parameters(1, 11));
    tables.LlenarCdsPaptu(parameters(2, 22));
    EXPECT_EQ(tables.CdsNmPaptu.RecordCount(), 2);
}

// Records of two years with the same sequence each see their own year's row.
TEST(PtuReportTables, RecordsOfSeveralYearsFindTheirOwnLiquidation) {
    PtuReportTables tables;
    PtuRecordRow later = record(1);
    later.ANO_PROC = 2024;
    tables.LlenarCdsRuvel(record(1));
    tables.LlenarCdsRuvel(later);
    tables.LlenarCdsPaptu(parameters(1, 11, Variant::fromSmallint(2023)));
    tables.LlenarCdsPaptu(parameters(1, 24, Variant::fromSmallint(2024)));
    tables.LlenarCdsPaptu(parameters(2, 33, Variant::fromSmallint(2024)));
    ClientDataSet company;
    company.FieldDefs().Add(QStringLiteral("NOM_EMPR"), FieldType::String, 60);
    company.CreateDataSet();
    ReportData data;
    tables.bindTo(data, company);

    const Field& signer = tables.CdsNmPaptu.FieldByName(QStringLiteral("COD_TERC"));
    tables.cdsRuvel.First();
    data.OnDataSetEvent(tables.cdsRuvel, ReportData::DataSetEvent::First);
    EXPECT_EQ(tables.CdsNmPaptu.RecordCount(), 1);
    EXPECT_EQ(signer.AsFloat(), 11);
    tables.cdsRuvel.Next();
    data.OnDataSetEvent(tables.cdsRuvel, ReportData::DataSetEvent::Next);
    EXPECT_EQ(tables.CdsNmPaptu.RecordCount(), 1);
    EXPECT_EQ(signer.AsFloat(), 24);
}

TEST(PtuReportTables, TheStatementAsksItsOwnerForTheDateAndTheSignersPosition) {
    PtuReportTables tables;
    tables.LlenarCdsPaptu(parameters(1, 11));
    QList<Variant> asked;
    PtuStatementValues values;
    values.fechaUtilidades = [] { return QStringLiteral("31/12/2023"); };
    values.cargoDelFirmante = [&asked](const Variant& code) {
        asked.append(code);
        return code.toDouble() == 11 ? QStringLiteral("Gerente General") : QString();
    };
    const auto variables = ptuStatementVariables(tables, values);

    EXPECT_EQ(variables(QStringLiteral("gStFecha"))->toString(), QStringLiteral("31/12/2023"));
    EXPECT_EQ(variables(QStringLiteral("GSTNOMCARGO"))->toString(),
              QStringLiteral("Gerente General"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toDouble(), 11);
    EXPECT_FALSE(variables(QStringLiteral("gStOtra")).has_value());
    // The currency text as the process has it when the report asks.
    const QString currency = formatSettings().currencyString;
    formatSettings().currencyString = QStringLiteral("S/");
    EXPECT_EQ(variables(QStringLiteral("gStMoneda"))->toString(), QStringLiteral("S/"));
    formatSettings().currencyString = currency;

    // Without a parameter row there is no signer to ask about.
    tables.EmptyTables();
    EXPECT_EQ(variables(QStringLiteral("gStNomCargo"))->toString(), QString());
    EXPECT_EQ(asked.size(), 1);
}

TEST(PtuReportTables, TheListingCountsAndSumsItsRecords) {
    PtuReportTables tables;
    const auto variables =
        ptuListingVariables(tables, {QStringLiteral("dd/mm/yyyy"), 7, QStringLiteral("ADMIN")});
    EXPECT_EQ(variables(QStringLiteral("gInNumRegistros"))->toInt(), 0);
    EXPECT_EQ(variables(QStringLiteral("gFlTotalPtu"))->toDouble(), 0.0);

    tables.LlenarCdsRuvel(record(1));
    tables.LlenarCdsRuvel(record(1, Variant::null()));
    PtuRecordRow noTotal = record(1);
    noTotal.DtfTotalPtu = Variant::null();
    tables.LlenarCdsRuvel(noTotal);

    EXPECT_EQ(variables(QStringLiteral("gStDateFormat"))->toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(variables(QStringLiteral("gSmCodEmpr"))->toInt(), 7);
    EXPECT_EQ(variables(QStringLiteral("gStCodUsua"))->toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(variables(QStringLiteral("gStNomProg"))->toString(), QStringLiteral("ZNmRuvel"));
    EXPECT_EQ(variables(QStringLiteral("gInNumRegistros"))->toInt(), 3);
    EXPECT_DOUBLE_EQ(variables(QStringLiteral("gFlTotalPtu"))->toDouble(), 300.75 + 200.25);
    EXPECT_FALSE(variables(QStringLiteral("Desconocida")).has_value());
}

} // namespace
} // namespace cnm
