#include "server/reports/WebStatement.h"

#include "platform/Exceptions.h"
#include "reports/ReportData.h"
#include "reports/ReportRenderer.h"
#include "reports/ptu/PtuReportTables.h"
#include "reports/ptu/PtuReportTemplates.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace cnm::server {
namespace {

QString safePart(const QString& text) {
    QString result;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            result.append(QChar(c));
        else
            result.append(QStringLiteral("_%1").arg(c, 2, 16, QChar(u'0')).toUpper());
    }
    return result;
}

} // namespace

QString webStatementFileName(const WebStatementRequest& request) {
    const QStringList parts{QStringLiteral("PTU"), QString::number(request.record.year),
                            safePart(QString::number(request.record.employee, 'g', 17)),
                            safePart(request.record.contract)};
    return QStringLiteral("%1/%2/%3.pdf")
        .arg(QStringView(WebStatementFolder).toString())
        .arg(request.company)
        .arg(parts.join(QStringLiteral("__")));
}

std::optional<int> webStatementCompany(const QString& fileFolder, const QString& file) {
    const QString statements =
        QDir(fileFolder).filePath(QStringView(WebStatementFolder).toString());
    const QString relative = QDir(statements).relativeFilePath(file);
    if (relative.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relative))
        return std::nullopt;
    bool numeric = false;
    const int company = relative.section(u'/', 0, 0).toInt(&numeric);
    return numeric ? std::optional<int>(company) : std::nullopt;
}

QString renderWebStatement(const QSqlDatabase& db, const QString& fileFolder,
                           const WebStatementRequest& request) {
    // Text is measured and painted with Qt's fonts, which live in the GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("El servidor no puede generar reportes en este proceso"));
    PtuStatementSource source(db, request.company, fileFolder);
    const QList<PtuRecordRow> records = source.recordsOf(request.record);
    if (records.isEmpty())
        throw Exception(QStringLiteral("No existe el registro de participación solicitado"));
    PtuReportTables tables;
    source.fill(tables, records);
    ReportData data;
    tables.bindTo(data, source.companyDataSet());
    // The client shows the company's currency while its report runs; here the process's
    // setting is shared by every session, so the statement asks the source instead.
    auto variables = ptuStatementVariables(tables, source.values());
    data.OnGetValue = [variables, currency = source.currencySymbol()](
                          const QString& name) -> std::optional<Variant> {
        if (name.compare(QLatin1String("gStMoneda"), Qt::CaseInsensitive) == 0)
            return Variant(currency);
        return variables(name);
    };
    ReportTemplate statement = RptNmRuvelPeru2();
    setStatementIdentification(statement, source.alphanumericIdentification());

    const QString name = webStatementFileName(request);
    if (!QDir(fileFolder).mkpath(QFileInfo(name).path()))
        throw Exception(QStringLiteral("No se pudo crear la carpeta de reportes del servidor"));
    exportReportPdf(statement, data, QDir(fileFolder).filePath(name));
    return name;
}

} // namespace cnm::server
