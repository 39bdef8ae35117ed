#include "server/mail/StatementPdf.h"

#include "platform/Exceptions.h"
#include "reports/ReportData.h"
#include "reports/ReportRenderer.h"
#include "reports/ptu/PtuReportTables.h"
#include "reports/ptu/PtuReportTemplates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>

namespace cnm::server {
namespace {

QString textOf(const Variant& value) {
    return value.isEmptyOrNull() ? QStringLiteral("<null>") : value.toString();
}

} // namespace

StatementPdf::StatementPdf(QSqlDatabase db, int company, QString fileFolder, QString currency)
    : source_(std::move(db), company, std::move(fileFolder)), currency_(std::move(currency)),
      statement_(RptNmRuvelPeru2()) {
    // Text is measured and painted with Qt's fonts, which live in the GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("El servidor no puede generar reportes en este proceso"));
    setStatementIdentification(statement_, source_.alphanumericIdentification());
    if (!scratch_.isValid())
        throw Exception(
            QStringLiteral("No se pudo crear la carpeta temporal de las liquidaciones"));
}

QString StatementPdf::companyName() {
    return source_.companyDataSet().FieldByName(QStringLiteral("NOM_EMPR")).AsString().trimmed();
}

PtuRecordRow StatementPdf::recordFrom(const PtuStatementSource::StoredValue& stored) {
    return source_.recordFrom(stored);
}

QString StatementPdf::digestOf(const PtuRecordRow& r) {
    QStringList printed{QString::number(r.ANO_PROC),
                        QString::number(r.SEC_LIQU),
                        QString::number(r.DIA_LABO),
                        QString::number(r.DIA_NOLA),
                        textOf(r.COD_EMPL),
                        textOf(r.SAL_ANUA),
                        textOf(r.PTU_DIAS),
                        textOf(r.PTU_SALA),
                        textOf(r.FAC_DIAS),
                        textOf(r.FAC_SALA),
                        textOf(r.DtfTotalPtu),
                        r.NRO_CONT,
                        r.DtfNomEmpleado,
                        r.DtfApeEmpleado,
                        r.DtfRelEmpl,
                        r.DtfNmbCargo,
                        r.DtfNmbMpiResi,
                        r.DtfNmbTipDocu,
                        r.DtfNomTerc,
                        textOf(r.FEC_PAGO),
                        currency_,
                        companyName()};
    for (const PtuParameterRow& p : source_.parametersOf(r.ANO_PROC, r.SEC_LIQU))
        printed << textOf(p.REN_NETA) << textOf(p.VAL_SALA) << textOf(p.PTU_PORC)
                << textOf(p.PTU_VALR) << textOf(p.DIA_TRAB) << p.DtfNomTerc << p.DtfApeTerc
                << p.RUT_FIRM;
    return QString::fromLatin1(
        QCryptographicHash::hash(printed.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

QByteArray StatementPdf::render(const PtuRecordRow& record) {
    PtuReportTables tables;
    source_.fill(tables, {record});
    ReportData data;
    tables.bindTo(data, source_.companyDataSet());
    auto variables = ptuStatementVariables(tables, source_.values());
    data.OnGetValue = [variables, currency = currency_](const QString& name) {
        if (name.compare(QLatin1String("gStMoneda"), Qt::CaseInsensitive) == 0)
            return std::optional<Variant>(Variant(currency));
        return variables(name);
    };
    const QString file = scratch_.filePath(QStringLiteral("liquidacion.pdf"));
    exportReportPdf(statement_, data, file);
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer la liquidación generada"));
    QByteArray bytes = pdf.readAll();
    pdf.remove();
    return bytes;
}

} // namespace cnm::server
