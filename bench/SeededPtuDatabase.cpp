/*
 * Fills a temporary SQLite database once per process with a fixed set of synthetic payroll rows
 * for the benchmarks to read. The constructor does all the work: schema first, then every row in
 * one transaction, then the administrator and the signature file. Row i of each table is computed
 * from i alone, so the tables agree on company, employee and contract without any lookup. Any
 * failure checked here is thrown, which leaves the instance unbuilt.
 */
#include "bench/SeededPtuDatabase.h"

#include "server/DemoData.h"
#include "server/Schema.h"

#include <QFile>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

namespace cnm::bench {
namespace {

// Turns a failed prepare or exec into an exception carrying the driver's text, so seeding stops at
// the first bad statement.
void require(bool ok, const QSqlQuery& query) {
    if (!ok)
        throw std::runtime_error(query.lastError().text().toStdString());
}

} // namespace

// If the constructor throws, the static stays uninitialised and the next call tries to build it
// again.
SeededPtuDatabase& SeededPtuDatabase::instance() {
    static SeededPtuDatabase seeded;
    return seeded;
}

SeededPtuDatabase::SeededPtuDatabase() {
    // Set before any server call below, so that it is already in the environment when they run.
    qputenv("CNM_PWHASH_FAST", "1");
    url_.engine = server::Engine::SQLite;
    url_.sqliteFile = folder_.filePath(QStringLiteral("bench.db"));
    // The member order matters here: folder_ is declared before database_, so the database is
    // destroyed before its directory is removed.
    database_ = std::make_unique<server::Database>(url_);
    cnm::server::ensureSchema(*database_);
    QSqlDatabase db = database_->connection();
    // One transaction around all the inserts spares SQLite a commit for each row.
    db.transaction();
    QSqlQuery insert(db);
    require(insert.prepare(QStringLiteral(
                "INSERT INTO NM_RUVEL (ACT_USUA, ACT_ESTA, ACT_HORA, COD_EMPR, ANO_PROC, "
                "COD_EMPL, NRO_CONT, SAL_ANUA, DIA_LABO, DIA_NOLA, FAC_DIAS, PTU_DIAS, "
                "FAC_SALA, PTU_SALA, FEC_PAGO, CAS_CONT, ADJ_GUID, TIP_LIQU, SEC_LIQU, "
                "EST_LIQU) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?)")),
            insert);
    for (int i = 0; i < recordCount; ++i) {
        // The order follows the column list above. For i = 61 the row is dated 2024-03-06 10:01,
        // company 2, employee 100061, contract C-61. Taking the day modulo 28 keeps every date
        // valid in any month, and the two day counts always add up to 300.
        const QList<QVariant> values{
            QStringLiteral("NOMINA"),
            QStringLiteral("A"),
            QStringLiteral("2024-03-%1 10:%2:12.345")
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0')),
            1 + i % 2,
            2023,
            100000.0 + i,
            QStringLiteral("C-%1").arg(i),
            12000.5 + i,
            300 - i % 30,
            i % 30,
            0.00123456 * (i % 100),
            1500.25 + i % 1000,
            0.00098765 * (i % 100),
            2100.75 + i % 1000,
            QStringLiteral("2024-04-30 00:00:00.000"),
            i,
            QStringLiteral("0b5f6f4e-7d2a-4c1e-9a3b-%1").arg(i, 12, 10, QLatin1Char('0')),
            QStringLiteral("N"),
            1,
            QStringLiteral("S")};
        for (const QVariant& value : values)
            insert.addBindValue(value);
        require(insert.exec(), insert);
    }
    // Who the records belong to, so that their display fields have something to find.
    for (const QString& statement :
         {QStringLiteral("INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) "
                         "VALUES (6, 15, 1, 1, 'Lima')"),
          QStringLiteral(
              "INSERT INTO BI_CARGO (COD_EMPR, COD_CARG, NOM_CARG) VALUES (1, 'C1', 'Analista')"),
          QStringLiteral("INSERT INTO BI_CARGO (COD_EMPR, COD_CARG, NOM_CARG) VALUES (2, 'C1', "
                         "'Analista')")}) {
        QSqlQuery query(db);
        require(query.exec(statement), query);
    }
    QSqlQuery employee(db);
    require(employee.prepare(QStringLiteral(
                "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, TIP_DOCU, PAI_RESI, "
                "DPT_RESI, MPI_RESI, LOC_RESI) VALUES (?, ?, ?, ?, ?, 6, 15, 1, 1)")),
            employee);
    QSqlQuery contract(db);
    require(contract.prepare(QStringLiteral(
                "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, IND_ACTI) "
                "VALUES (?, ?, ?, 'C1', 'A')")),
            contract);
    // Repeats the company, employee and contract formulas of the first loop, so each record finds
    // exactly its own employee and contract. A change to one loop must be made in the other.
    for (int i = 0; i < recordCount; ++i) {
        for (const QVariant& value : {QVariant(1 + i % 2), QVariant(100000.0 + i),
                                      QVariant(QStringLiteral("Nombre %1").arg(i)),
                                      QVariant(QStringLiteral("Apellido %1").arg(i)),
                                      QVariant(i % 3 ? QStringLiteral("C") : QStringLiteral("E"))})
            employee.addBindValue(value);
        require(employee.exec(), employee);
        for (const QVariant& value :
             {QVariant(1 + i % 2), QVariant(100000.0 + i), QVariant(QStringLiteral("C-%1").arg(i))})
            contract.addBindValue(value);
        require(contract.exec(), contract);
    }
    // The two companies that 1 + i % 2 can yield.
    for (int company : {1, 2}) {
        QSqlQuery insertCompany(db);
        require(insertCompany.prepare(
                    QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (?, ?)")),
                insertCompany);
        insertCompany.addBindValue(company);
        insertCompany.addBindValue(QStringLiteral("Empresa %1").arg(company));
        require(insertCompany.exec(), insertCompany);
    }
    // The rows are committed before the administrator is created, so that step runs outside this
    // transaction.
    db.commit();
    server::createAdministrator(*database_, administrator, password);

    QFile signature(folder_.filePath(signatureFile));
    // QFile buffers its writes, so the flush is part of the test: a full disk may show only there.
    if (!signature.open(QIODevice::WriteOnly) ||
        signature.write(QByteArray(signatureBytes, '\x5a')) != signatureBytes || !signature.flush())
        throw std::runtime_error(signature.errorString().toStdString());
}

} // namespace cnm::bench
