#pragma once

#include "platform/ClientDataSet.h"
#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <QString>
#include <functional>
#include <optional>

namespace cnm {

class DataSet;
class ReportData;

// One PTU record as the reports print it: the record's stored values and its display values.
struct PtuRecordRow {
    int ANO_PROC = 0;
    int DIA_LABO = 0;
    int DIA_NOLA = 0;
    int SEC_LIQU = 0;
    Variant COD_EMPL; // float
    Variant SAL_ANUA; // the amounts: Null stays Null, and prints blank
    Variant PTU_DIAS;
    Variant PTU_SALA;
    Variant FAC_DIAS;
    Variant FAC_SALA;
    Variant DtfTotalPtu;
    QString NRO_CONT;
    QString DtfNomEmpleado;
    QString DtfApeEmpleado;
    QString DtfRelEmpl;
    QString DtfNmbCargo;
    QString DtfNmbMpiResi;
    QString DtfNmbTipDocu;
    QString DtfNomTerc;
    Variant FEC_PAGO; // date-time or Null
};

// One parameter row of a liquidation (NM_PAPTU) with its signer's names.
struct PtuParameterRow {
    Variant REN_NETA;
    Variant VAL_SALA;
    Variant PTU_PORC;
    Variant PTU_VALR;
    Variant COD_TERC;
    QString DtfNomTerc;
    QString DtfApeTerc;
    QString RUT_FIRM;
    int SEC_LIQU = 0;
    Variant DIA_TRAB; // integer
    // The liquidation's year (ANO_EJER), so that records of several years each find their own
    // row; Null (the default) serves the records of any year.
    Variant ANO_EJER;
};

// The in-memory tables both PTU reports read, filled row by row by their owner (the module's
// report data module from the form's records, the application server from its own reads).
class PtuReportTables {
public:
    PtuReportTables();
    PtuReportTables(const PtuReportTables&) = delete;
    PtuReportTables& operator=(const PtuReportTables&) = delete;

    ClientDataSet cdsRuvel;   // report name "QryNmRuvel"
    ClientDataSet CdsNmPaptu; // report name "QryNmPaptu"
    ClientDataSet CdsFirma;   // report name "CdsFirma"

    // Empties the three tables and lifts the parameter filter of the last run.
    void EmptyTables();
    void LlenarCdsRuvel(const PtuRecordRow& row);
    void LlenarCdsPaptu(const PtuParameterRow& row);
    // Appends the file's content as the signature image; nothing for an empty path. A file that
    // cannot be read leaves the table empty (the statement prints no signature).
    void LlenarCdFirma(const QString& path);

    // Registers the three tables and the company data set ("QryGnEmpre") with the report, and
    // filters the parameter rows to the current record's liquidation whenever the record table
    // opens or moves (" SEC_LIQU = n", and the record's year for rows that have one). The
    // company data set must outlive the runs; a handler the report had still hears every event.
    void bindTo(ReportData& data, DataSet& company);
};

// The values the statement asks its owner for, read where the owner's data lives.
struct PtuStatementValues {
    // "gStFecha": VAL_VARI of the company's general variable FEC_UTIL.
    std::function<QString()> fechaUtilidades;
    // "gStNomCargo": the position of the signer with this employee code in the company's active
    // contract, trimmed; empty when there is none.
    std::function<QString(const Variant& signerCode)> cargoDelFirmante;
};

// OnGetValue of the statement: gStFecha, gStNomCargo (for the current parameter row) and
// gStMoneda, the currency text of the process settings as it is while the report runs.
std::function<std::optional<Variant>(const QString&)>
ptuStatementVariables(const PtuReportTables& tables, PtuStatementValues values);

// OnGetValue of the listing: the values below, "gStNomProg" (the program's code), gStMoneda,
// and the summary's "gInNumRegistros" (the records) and "gFlTotalPtu" (the sum of their
// totals), read from the record table when asked.
struct PtuListingValues {
    QString dateFormat;  // gStDateFormat
    int companyCode = 0; // gSmCodEmpr
    QString userCode;    // gStCodUsua
};
std::function<std::optional<Variant>(const QString&)> ptuListingVariables(PtuReportTables& tables,
                                                                          PtuListingValues values);

} // namespace cnm
