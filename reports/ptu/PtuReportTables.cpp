#include "reports/ptu/PtuReportTables.h"

#include "platform/DataSet.h"
#include "platform/FormatSettings.h"
#include "reports/ReportData.h"

#include <QFile>
#include <utility>

namespace cnm {

namespace {

// Long enough for any name, relation or path the suite stores.
constexpr int textSize = 150;

struct Column {
    const char* name;
    FieldType type;
    int size = 0;
};

void declare(ClientDataSet& table, const QString& name, std::initializer_list<Column> columns) {
    table.setName(name);
    for (const Column& column : columns)
        table.FieldDefs().Add(QString::fromLatin1(column.name), column.type, column.size);
    table.CreateDataSet();
}

void set(DataSet& table, const char* name, const Variant& value) {
    table.FieldByName(QString::fromLatin1(name)).setValue(value);
}

Variant smallint(int value) {
    return Variant::fromSmallint(static_cast<qint16>(value));
}

bool named(const QString& name, const char* expected) {
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// Read at each use: the form swaps the currency text for the company's during a run.
std::optional<Variant> currencyVariable(const QString& name) {
    if (named(name, "gStMoneda"))
        return Variant(formatSettings().currencyString);
    return std::nullopt;
}

} // namespace

PtuReportTables::PtuReportTables() {
    declare(cdsRuvel, QStringLiteral("cdsRuvel"),
            {{"ANO_PROC", FieldType::Smallint},
             {"COD_EMPL", FieldType::Float},
             {"NRO_CONT", FieldType::String, 20},
             {"SAL_ANUA", FieldType::Float},
             {"DIA_LABO", FieldType::Smallint},
             {"DIA_NOLA", FieldType::Smallint},
             {"SEC_LIQU", FieldType::Smallint},
             {"FAC_DIAS", FieldType::Float},
             {"PTU_DIAS", FieldType::Float},
             {"FAC_SALA", FieldType::Float},
             {"PTU_SALA", FieldType::Float},
             {"FEC_PAGO", FieldType::DateTime},
             {"DtfTotalPtu", FieldType::Float},
             {"DtfNomEmpleado", FieldType::String, textSize},
             {"DtfApeEmpleado", FieldType::String, textSize},
             {"DtfRelEmpl", FieldType::String, textSize},
             {"DtfNmbCargo", FieldType::String, textSize},
             {"DtfNmbMpiResi", FieldType::String, textSize},
             {"DtfNmbTipDocu", FieldType::String, textSize},
             {"DtfNomTerc", FieldType::String, textSize}});
    declare(CdsNmPaptu, QStringLiteral("CdsNmPaptu"),
            {{"REN_NETA", FieldType::Float},
             {"DIA_TRAB", FieldType::Integer},
             {"VAL_SALA", FieldType::Float},
             {"PTU_PORC", FieldType::Float},
             {"PTU_VALR", FieldType::Float},
             {"COD_TERC", FieldType::Float},
             {"DtfNomTerc", FieldType::String, textSize},
             {"DtfApeTerc", FieldType::String, textSize},
             {"RUT_FIRM", FieldType::String, textSize},
             {"SEC_LIQU", FieldType::Smallint},
             {"ANO_EJER", FieldType::Smallint}});
    declare(CdsFirma, QStringLiteral("CdsFirma"), {{"REP_FIRM", FieldType::Blob}});
}

void PtuReportTables::EmptyTables() {
    // A filter left by the last run would hide rows of the next one.
    CdsNmPaptu.setFiltered(false);
    for (ClientDataSet* table : {&cdsRuvel, &CdsNmPaptu, &CdsFirma})
        table->EmptyDataSet();
}

void PtuReportTables::LlenarCdsRuvel(const PtuRecordRow& row) {
    cdsRuvel.Append();
    set(cdsRuvel, "ANO_PROC", smallint(row.ANO_PROC));
    set(cdsRuvel, "COD_EMPL", row.COD_EMPL);
    set(cdsRuvel, "NRO_CONT", row.NRO_CONT);
    set(cdsRuvel, "SAL_ANUA", row.SAL_ANUA);
    set(cdsRuvel, "DIA_LABO", smallint(row.DIA_LABO));
    set(cdsRuvel, "DIA_NOLA", smallint(row.DIA_NOLA));
    set(cdsRuvel, "SEC_LIQU", smallint(row.SEC_LIQU));
    set(cdsRuvel, "FAC_DIAS", row.FAC_DIAS);
    set(cdsRuvel, "PTU_DIAS", row.PTU_DIAS);
    set(cdsRuvel, "FAC_SALA", row.FAC_SALA);
    set(cdsRuvel, "PTU_SALA", row.PTU_SALA);
    set(cdsRuvel, "FEC_PAGO", row.FEC_PAGO);
    set(cdsRuvel, "DtfTotalPtu", row.DtfTotalPtu);
    set(cdsRuvel, "DtfNomEmpleado", row.DtfNomEmpleado);
    set(cdsRuvel, "DtfApeEmpleado", row.DtfApeEmpleado);
    set(cdsRuvel, "DtfRelEmpl", row.DtfRelEmpl);
    set(cdsRuvel, "DtfNmbCargo", row.DtfNmbCargo);
    set(cdsRuvel, "DtfNmbMpiResi", row.DtfNmbMpiResi);
    set(cdsRuvel, "DtfNmbTipDocu", row.DtfNmbTipDocu);
    set(cdsRuvel, "DtfNomTerc", row.DtfNomTerc);
    cdsRuvel.Post();
}

void PtuReportTables::LlenarCdsPaptu(const PtuParameterRow& row) {
    CdsNmPaptu.Append();
    set(CdsNmPaptu, "REN_NETA", row.REN_NETA);
    set(CdsNmPaptu, "DIA_TRAB", row.DIA_TRAB);
    set(CdsNmPaptu, "VAL_SALA", row.VAL_SALA);
    set(CdsNmPaptu, "PTU_PORC", row.PTU_PORC);
    set(CdsNmPaptu, "PTU_VALR", row.PTU_VALR);
    set(CdsNmPaptu, "COD_TERC", row.COD_TERC);
    set(CdsNmPaptu, "DtfNomTerc", row.DtfNomTerc);
    set(CdsNmPaptu, "DtfApeTerc", row.DtfApeTerc);
    set(CdsNmPaptu, "RUT_FIRM", row.RUT_FIRM);
    set(CdsNmPaptu, "SEC_LIQU", smallint(row.SEC_LIQU));
    set(CdsNmPaptu, "ANO_EJER", row.ANO_EJER.isEmpty() ? Variant::null() : row.ANO_EJER);
    CdsNmPaptu.Post();
}

void PtuReportTables::LlenarCdFirma(const QString& path) {
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    CdsFirma.Append();
    set(CdsFirma, "REP_FIRM", file.readAll());
    CdsFirma.Post();
}

void PtuReportTables::bindTo(ReportData& data, DataSet& company) {
    data.addDataSet(QStringLiteral("QryNmRuvel"), cdsRuvel);
    data.addDataSet(QStringLiteral("QryNmPaptu"), CdsNmPaptu);
    data.addDataSet(QStringLiteral("CdsFirma"), CdsFirma);
    data.addDataSet(QStringLiteral("QryGnEmpre"), company);
    data.OnDataSetEvent = [this, previous = std::move(data.OnDataSetEvent)](
                              DataSet& dataSet, ReportData::DataSetEvent event) {
        if (&dataSet == &cdsRuvel) {
            const Field& sequence = cdsRuvel.FieldByName(QStringLiteral("SEC_LIQU"));
            const Field& year = cdsRuvel.FieldByName(QStringLiteral("ANO_PROC"));
            // Before the first row (or with none) there is no liquidation to show.
            if (!sequence.IsNull()) {
                CdsNmPaptu.setFilter(QStringLiteral(" SEC_LIQU = %1 AND (ANO_EJER IS NULL OR "
                                                    "ANO_EJER = %2)")
                                         .arg(sequence.AsString(), year.AsString()));
                CdsNmPaptu.setFiltered(true);
                CdsNmPaptu.First();
            }
        }
        if (previous)
            previous(dataSet, event);
    };
}

std::function<std::optional<Variant>(const QString&)>
ptuStatementVariables(const PtuReportTables& tables, PtuStatementValues values) {
    return [&tables, values = std::move(values)](const QString& name) -> std::optional<Variant> {
        if (named(name, "gStFecha"))
            return Variant(values.fechaUtilidades ? values.fechaUtilidades() : QString());
        if (named(name, "gStNomCargo")) {
            const DataSet& parameters = tables.CdsNmPaptu;
            if (parameters.IsEmpty() || !values.cargoDelFirmante)
                return Variant(QString());
            return Variant(values.cargoDelFirmante(
                parameters.FieldByName(QStringLiteral("COD_TERC")).Value()));
        }
        return currencyVariable(name);
    };
}

std::function<std::optional<Variant>(const QString&)> ptuListingVariables(PtuReportTables& tables,
                                                                          PtuListingValues values) {
    return [&tables, values = std::move(values)](const QString& name) -> std::optional<Variant> {
        if (named(name, "gStDateFormat"))
            return Variant(values.dateFormat);
        if (named(name, "gSmCodEmpr"))
            return smallint(values.companyCode);
        if (named(name, "gStCodUsua"))
            return Variant(values.userCode);
        if (named(name, "gStNomProg"))
            return Variant(QStringLiteral("ZNmRuvel"));
        DataSet& records = tables.cdsRuvel;
        if (named(name, "gInNumRegistros"))
            return Variant(records.visibleRowCount());
        if (named(name, "gFlTotalPtu")) {
            const int total = records.FieldByName(QStringLiteral("DtfTotalPtu")).Index();
            double sum = 0;
            for (int row = 0; row < records.visibleRowCount(); ++row) {
                const Variant value = records.rowValue(row, total);
                if (!value.isEmptyOrNull())
                    sum += value.toDouble();
            }
            return Variant(sum);
        }
        return currencyVariable(name);
    };
}

} // namespace cnm
