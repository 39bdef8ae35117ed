#pragma once

#include "server/reports/PtuStatementSource.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace cnm::server {

// The settlement statement a client asks the server for (GenerarReporteWeb).
struct WebStatementRequest {
    int company = 0;
    PtuRecordKey record;
};

// The subfolder of the file folder that holds the rendered statements, one folder per company
// below it.
inline constexpr char16_t WebStatementFolder[] = u"Reportes";

// The statement's file name as "GetFile" takes it: "Reportes/<company>/", then the other keys,
// each character but ASCII letters, digits and '-' written as "_XX" (its UTF-8 bytes in hex), so
// that no key text names another folder and two different keys never share a file.
QString webStatementFileName(const WebStatementRequest& request);

// The company whose statement folder holds a file of the file folder (both paths canonical),
// for "GetFile" to serve it only to that company's users; nothing for any other file.
std::optional<int> webStatementCompany(const QString& fileFolder, const QString& file);

// Renders every liquidation of the record into one PDF of the file folder (written whole or
// not at all) and returns its name as webStatementFileName gives it. Raises Exception "No
// existe el registro de participación solicitado" when the company has no such record, and
// EReportError when the statement cannot be rendered. Needs a QGuiApplication (fonts).
QString renderWebStatement(const QSqlDatabase& db, const QString& fileFolder,
                           const WebStatementRequest& request);

} // namespace cnm::server
