#pragma once

#include "reports/ReportTemplate.h"
#include "server/reports/PtuStatementSource.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace cnm::server {

// The settlement statements of one company rendered one record at a time, with the currency
// text the client gave for this run (never the process's settings, which every session shares).
// Lives for one mailing, on one thread.
class StatementPdf {
public:
    StatementPdf(QSqlDatabase db, int company, QString fileFolder, QString currency);

    QString companyName();
    // The record as the client's statement returned it, with the values the statement prints.
    PtuRecordRow recordFrom(const PtuStatementSource::StoredValue& stored);
    // A digest of everything the record's statement prints: a statement that changed digests
    // differently.
    QString digestOf(const PtuRecordRow& record);
    // The record's statement as PDF bytes. Raises Exception when it cannot be rendered.
    QByteArray render(const PtuRecordRow& record);

private:
    PtuStatementSource source_;
    QString currency_;
    ReportTemplate statement_;
    QTemporaryDir scratch_;
};

} // namespace cnm::server
