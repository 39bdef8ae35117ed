// The PTU module's own templates rendered to PDF from their report tables: settlement statements
// (one page each, with the company, the working of both halves and a signature) and the
// listing, each at two sizes ten times apart, with the rise of the peak memory during the run.
#include "platform/ClientDataSet.h"
#include "platform/FormatSettings.h"
#include "reports/ReportData.h"
#include "reports/ReportRenderer.h"
#include "reports/ptu/PtuReportTables.h"
#include "reports/ptu/PtuReportTemplates.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace Qt::StringLiterals;

void fillRecords(cnm::PtuReportTables& tables, int count) {
    for (int row = 0; row < count; ++row) {
        cnm::PtuRecordRow record;
        record.ANO_PROC = 2023;
        record.SEC_LIQU = 1 + row % 2;
        record.COD_EMPL = 40000000.0 + row;
        record.NRO_CONT = u"CT%1-01"_s.arg(row, 6, 10, QChar(u'0'));
        record.DIA_LABO = 360;
        record.SAL_ANUA = 24000.5 + row;
        record.FAC_DIAS = 0.0025908;
        record.PTU_DIAS = 932.69;
        record.FAC_SALA = 0.0196426;
        record.PTU_SALA = 471.43;
        record.DtfTotalPtu = 1404.12;
        record.DtfNomEmpleado = u"María Elena"_s;
        record.DtfApeEmpleado = u"Quispe Huamán %1"_s.arg(row);
        record.DtfRelEmpl = QString::number(40000000 + row);
        record.DtfNmbCargo = u"ANALISTA CONTABLE"_s;
        record.DtfNmbMpiResi = u"Lima"_s;
        record.DtfNmbTipDocu = u"DNI"_s;
        record.FEC_PAGO = cnm::DateTime::fromDate(QDate(2024, 4, 30));
        tables.LlenarCdsRuvel(record);
    }
    for (int sequence : {1, 2}) {
        cnm::PtuParameterRow parameters;
        parameters.SEC_LIQU = sequence;
        parameters.REN_NETA = 4850000.0 * sequence;
        parameters.PTU_PORC = 10.0;
        parameters.PTU_VALR = 485000.0 * sequence;
        parameters.DIA_TRAB = 93600;
        parameters.VAL_SALA = 12345678.9;
        parameters.COD_TERC = 40000123.0;
        parameters.DtfNomTerc = u"Jorge Luis"_s;
        parameters.DtfApeTerc = u"Rojas Paredes"_s;
        tables.LlenarCdsPaptu(parameters);
    }
}

QByteArray png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The process's peak resident memory, in MiB, since the last reset.
double peakResidentMiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Renders the report and reports its pages and how far the peak memory rose above what the
// data already took: the same for ten times the pages when pages are not kept.
void renderMeasured(benchmark::State& state, const cnm::ReportTemplate& report,
                    cnm::ReportData& data) {
    cnm::formatSettings().currencyString = u"S/"_s;
    QTemporaryDir folder;
    int pages = 0;
    double growth = 0;
    for (auto _ : state) {
        QFile clearPeak(u"/proc/self/clear_refs"_s);
        if (clearPeak.open(QIODevice::WriteOnly))
            clearPeak.write("5");
        clearPeak.close();
        const double before = peakResidentMiB();
        pages = cnm::exportReportPdf(report, data, folder.filePath(u"report.pdf"_s));
        growth = std::max(growth, peakResidentMiB() - before);
    }
    state.counters["pages"] = pages;
    state.counters["peak_growth_MiB"] = growth;
}

struct Company {
    Company() {
        table.FieldDefs().Add(u"NOM_EMPR"_s, cnm::FieldType::String, 60);
        table.FieldDefs().Add(u"NIT_EMPR"_s, cnm::FieldType::String, 20);
        table.FieldDefs().Add(u"DIR_EMPR"_s, cnm::FieldType::String, 150);
        table.FieldDefs().Add(u"BMP_REPO"_s, cnm::FieldType::Blob);
        table.CreateDataSet();
        table.Append();
        table.FieldByName(u"NOM_EMPR"_s).setAsString(u"Industrias del Pacífico S.A.C."_s);
        table.FieldByName(u"NIT_EMPR"_s).setAsString(u"20514736921"_s);
        table.FieldByName(u"DIR_EMPR"_s).setAsString(u"Av. Javier Prado Este 4200, Lima"_s);
        table.FieldByName(u"BMP_REPO"_s).setValue(png({120, 100}, QColor(20, 70, 140)));
        table.Post();
    }
    cnm::ClientDataSet table;
};

void BM_PtuStatementsToPdf(benchmark::State& state) {
    cnm::PtuReportTables tables;
    fillRecords(tables, static_cast<int>(state.range(0)));
    tables.CdsFirma.Append();
    tables.CdsFirma.FieldByName(u"REP_FIRM"_s).setValue(png({300, 120}, Qt::white));
    tables.CdsFirma.Post();
    Company company;
    cnm::ReportData data;
    tables.bindTo(data, company.table);
    cnm::PtuStatementValues values;
    values.fechaUtilidades = [] { return u"30 de abril de 2025"_s; };
    values.cargoDelFirmante = [](const cnm::Variant&) { return u"Gerente General"_s; };
    data.OnGetValue = cnm::ptuStatementVariables(tables, values);
    renderMeasured(state, cnm::RptNmRuvelPeru2(), data);
}
BENCHMARK(BM_PtuStatementsToPdf)->Arg(100)->Arg(1'000)->Unit(benchmark::kSecond)->Iterations(1);

void BM_PtuListingToPdf(benchmark::State& state) {
    cnm::PtuReportTables tables;
    fillRecords(tables, static_cast<int>(state.range(0)));
    Company company;
    cnm::ReportData data;
    tables.bindTo(data, company.table);
    data.OnGetValue = cnm::ptuListingVariables(tables, {u"dd/mm/yyyy"_s, 1, u"ADMIN"_s});
    renderMeasured(state, cnm::frxRNmRuvel(), data);
}
BENCHMARK(BM_PtuListingToPdf)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
