#include "ptu/PtuReportFilling.h"

#include "platform/ClientDataSet.h"
#include "reports/ptu/PtuReportTables.h"

#include <QSet>
#include <utility>

namespace cnm {

namespace {

const QString parametersStatement = QStringLiteral(
    "SELECT P.REN_NETA, P.DIA_TRAB, P.VAL_SALA, P.PTU_PORC, P.PTU_VALR, P.COD_TERC, P.RUT_FIRM, "
    "P.SEC_LIQU, T.NOM_TERC, T.APE_TERC FROM NM_PAPTU P LEFT JOIN GN_TERCE T "
    "ON T.COD_EMPR = P.COD_EMPR AND T.COD_TERC = P.COD_TERC "
    "WHERE P.COD_EMPR = :PSM_COD_EMPR AND P.ANO_EJER = :PSM_ANO_EJER ORDER BY P.SEC_LIQU");

// One record's values, read by position without moving the cursor.
class RecordReader {
public:
    RecordReader(DataSet& records, int row) : records_(records), row_(row) {}

    Variant value(const char* field) const {
        return records_.rowValue(row_, records_.FieldByName(QString::fromLatin1(field)).Index());
    }
    int number(const char* field) const {
        const Variant stored = value(field);
        return stored.isEmptyOrNull() ? 0 : stored.toInt();
    }
    QString text(const char* field) const { return VarToStr(value(field)); }

private:
    DataSet& records_;
    int row_;
};

PtuRecordRow recordRow(const RecordReader& record) {
    PtuRecordRow row;
    row.ANO_PROC = record.number("ANO_PROC");
    row.DIA_LABO = record.number("DIA_LABO");
    row.DIA_NOLA = record.number("DIA_NOLA");
    row.SEC_LIQU = record.number("SEC_LIQU");
    row.COD_EMPL = record.value("COD_EMPL");
    row.SAL_ANUA = record.value("SAL_ANUA");
    row.PTU_DIAS = record.value("PTU_DIAS");
    row.PTU_SALA = record.value("PTU_SALA");
    row.FAC_DIAS = record.value("FAC_DIAS");
    row.FAC_SALA = record.value("FAC_SALA");
    row.DtfTotalPtu = record.value("DtfTotalPtu");
    row.NRO_CONT = record.text("NRO_CONT").trimmed();
    row.DtfNomEmpleado = record.text("DtfNomEmpleado");
    row.DtfApeEmpleado = record.text("DtfApeEmpleado");
    row.DtfRelEmpl = record.text("DtfRelEmpl");
    row.DtfNmbCargo = record.text("DtfNmbCargo");
    row.DtfNmbMpiResi = record.text("DtfNmbMpiResi");
    row.DtfNmbTipDocu = record.text("DtfNmbTipDocu");
    row.FEC_PAGO = record.value("FEC_PAGO");
    return row;
}

void addParameters(ClientDataSet& scratch, const Variant& company, const Variant& year,
                   PtuReportTables& tables) {
    scratch.Close();
    scratch.setCommandText(parametersStatement);
    scratch.Params()
        .ParamByName(QStringLiteral("PSM_COD_EMPR"))
        .setAsSmallInt(static_cast<qint16>(company.toInt()));
    scratch.Params()
        .ParamByName(QStringLiteral("PSM_ANO_EJER"))
        .setAsSmallInt(static_cast<qint16>(year.toInt()));
    scratch.Open();
    auto value = [&scratch](const char* field) {
        return scratch.FieldByName(QString::fromLatin1(field)).Value();
    };
    auto text = [&value](const char* field) { return VarToStr(value(field)).trimmed(); };
    for (scratch.First(); !scratch.Eof(); scratch.Next()) {
        PtuParameterRow row;
        row.REN_NETA = value("REN_NETA");
        row.DIA_TRAB = value("DIA_TRAB");
        row.VAL_SALA = value("VAL_SALA");
        row.PTU_PORC = value("PTU_PORC");
        row.PTU_VALR = value("PTU_VALR");
        row.COD_TERC = value("COD_TERC");
        row.DtfNomTerc = text("NOM_TERC");
        row.DtfApeTerc = text("APE_TERC");
        row.RUT_FIRM = text("RUT_FIRM");
        row.SEC_LIQU = value("SEC_LIQU").toInt();
        row.ANO_EJER = Variant::fromSmallint(static_cast<qint16>(year.toInt()));
        tables.LlenarCdsPaptu(row);
    }
    scratch.Close();
}

} // namespace

void fillPtuReportTables(DataSet& records, ClientDataSet& scratch, PtuReportTables& tables) {
    QSet<std::pair<int, int>> liquidations;
    const int company = records.FieldByName(QStringLiteral("COD_EMPR")).Index();
    for (int row = 0; row < records.visibleRowCount(); ++row) {
        const RecordReader record(records, row);
        tables.LlenarCdsRuvel(recordRow(record));
        const Variant companyCode = records.rowValue(row, company);
        const Variant year = record.value("ANO_PROC");
        if (companyCode.isEmptyOrNull() || year.isEmptyOrNull())
            continue;
        if (liquidations.contains({companyCode.toInt(), year.toInt()}))
            continue;
        liquidations.insert({companyCode.toInt(), year.toInt()});
        addParameters(scratch, companyCode, year, tables);
    }
}

} // namespace cnm
