#pragma once

#include "server/reports/PtuStatementSource.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <string>

namespace cnm::test {

// The text of a PDF as pdftotext reads it, ligatures undone; fails the test when it cannot.
QString pdfText(const QByteArray& pdf);

// Saves the first page of a PDF as screenshots/<name>.png in the build tree, for people to look
// at; fails the test when it cannot.
void savePdfFirstPage(const QByteArray& pdf, const QString& name);

// A record of the company in that year: its key, as the first one by employee code gives it.
server::PtuRecordKey someRecord(const QSqlDatabase& db, int company, int year, int skip = 0);

// What the statement of a record must show, read with queries of the test's own: the company's
// name and tax number, the worker's names and surnames, the year, and each liquidation's
// shares and total with two decimals.
QStringList statementTexts(const QSqlDatabase& db, int company, const server::PtuRecordKey& key);

// The expected texts the text lacks, then the text itself; empty when none is missing.
std::string missingTexts(const QString& text, const QStringList& expected);

// Every file under a folder, relative to it.
QStringList filesUnder(const QString& folder);

} // namespace cnm::test
