#pragma once

#include "platform/ClientDataSet.h"
#include "reports/ptu/PtuReportTables.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace cnm::server {

// The PTU records of one contract in one fiscal year: every liquidation of it.
struct PtuRecordKey {
    double employee = 0; // COD_EMPL
    QString contract;    // NRO_CONT
    int year = 0;        // ANO_PROC
};

// What the settlement statement prints for the records of one company, read by the server with
// its own statements and bound values, with the display values the client's data module shows
// (names, relation, document type, city, position, total; the signer's names on the parameter
// rows). Reads on the calling thread's connection; lives for one rendering.
class PtuStatementSource {
public:
    // A stored column of an NM_RUVEL row by name, as the row was read.
    using StoredValue = std::function<Variant(const QString& column)>;

    // Reads the company row; raises Exception when there is no such company. Signature files
    // are read from `fileFolder` only.
    PtuStatementSource(QSqlDatabase db, int company, QString fileFolder);

    // The company row as the statement reads it ("QryGnEmpre").
    DataSet& companyDataSet() { return company_; }
    // IDE_ALNU is "S": the statement identifies the worker by his document number.
    bool alphanumericIdentification() const;

    // The records of the key, oldest liquidation first; empty when there are none.
    QList<PtuRecordRow> recordsOf(const PtuRecordKey& key);
    // One record of this company as it was read elsewhere (a client's statement), with its
    // display values.
    PtuRecordRow recordFrom(const StoredValue& stored);

    // Empties the tables and fills them with the records, the parameter rows of their
    // liquidations (each liquidation once) and the signature image of the first signer that
    // has one.
    void fill(PtuReportTables& tables, const QList<PtuRecordRow>& records);

    // The parameter rows of a liquidation (by year and sequence, as the client reads them),
    // with the signer's names.
    const QList<PtuParameterRow>& parametersOf(int year, int sequence);
    // The signature file a parameter row names, inside the file folder; empty when it names
    // none or a file outside the folder.
    QString signatureFile(const PtuParameterRow& parameters) const;

    // gStFecha, read now, and gStNomCargo, read when first asked: the source must outlive the
    // report's runs.
    PtuStatementValues values();
    // The company currency's symbol (SIM_MONE), or the process's currency text when it has
    // none, as the client shows it while its reports run.
    QString currencySymbol();

private:
    struct Person {
        QString names;
        QString surnames;
    };

    const Person& signer(const Variant& code);
    QString signerPosition(const Variant& code);

    QSqlDatabase db_;
    int companyCode_;
    QString fileFolder_;
    ClientDataSet company_;
    QHash<QString, QList<PtuParameterRow>> liquidations_;
    QHash<QString, Person> signers_;
    QHash<QString, QString> signerPositions_;
};

} // namespace cnm::server
