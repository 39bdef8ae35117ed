#include "server/reports/PtuStatementSource.h"

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "server/Catalogue.h"
#include "server/FileFunctions.h"
#include "server/SqlQuery.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cnm::server {
namespace {

// The company columns the statement and the client's company dataset read.
const QStringList companyColumns{
    QStringLiteral("COD_EMPR"), QStringLiteral("INI_EMPR"), QStringLiteral("NOM_EMPR"),
    QStringLiteral("BMP_REPO"), QStringLiteral("NIT_EMPR"), QStringLiteral("PAI_EMPR"),
    QStringLiteral("DIR_EMPR"), QStringLiteral("COD_MONE"), QStringLiteral("IDE_ALNU")};

FieldType typeOf(const QString& column) {
    const ColumnDef* def = findColumn(column);
    return def ? def->type : FieldType::Unknown;
}

using StoredRow = QHash<QString, Variant>;

// Every row of a statement by upper-case column name. Read whole before the next statement
// runs: on PostgreSQL a statement run on the same connection drops the rows still unread.
QList<StoredRow> rowsOf(QSqlQuery query) {
    QList<StoredRow> rows;
    const QSqlRecord columns = query.record();
    while (query.next()) {
        StoredRow row;
        for (int i = 0; i < columns.count(); ++i) {
            const QString name = columns.fieldName(i).toUpper();
            row.insert(name, fromSqlValue(query.value(i), typeOf(name)));
        }
        rows.append(row);
    }
    return rows;
}

QString textOf(const Variant& value) {
    return value.isEmptyOrNull() ? QString() : value.toString();
}

int integerOf(const Variant& value) {
    return value.isEmptyOrNull() ? 0 : value.toInt();
}

double orZero(const Variant& value) {
    return value.isEmptyOrNull() ? 0.0 : value.toDouble();
}

QString keyOf(const Variant& value) {
    return QString::number(value.toDouble(), 'g', 17);
}

// The first row of a statement, its first column as text; empty when there is none.
QString firstText(QSqlQuery query) {
    return query.next() && !query.value(0).isNull() ? query.value(0).toString() : QString();
}

} // namespace

PtuStatementSource::PtuStatementSource(QSqlDatabase db, int company, QString fileFolder)
    : db_(std::move(db)), companyCode_(company), fileFolder_(std::move(fileFolder)) {
    company_.setName(QStringLiteral("QryGnEmpre"));
    for (const QString& column : companyColumns) {
        const ColumnDef* def = findColumn(column);
        company_.addField(column, def->type, def->size);
    }
    company_.CreateDataSet();
    const QList<StoredRow> rows = rowsOf(runQuery(
        db_,
        QStringLiteral("SELECT %1 FROM GN_EMPRE WHERE COD_EMPR = ?").arg(companyColumns.join(u',')),
        {company}));
    if (rows.isEmpty())
        throw Exception(QStringLiteral("No existe la empresa %1").arg(company));
    company_.Append();
    for (const QString& column : companyColumns)
        company_.FieldByName(column).setValue(rows.first().value(column));
    company_.Post();
    company_.MergeChangeLog();
}

bool PtuStatementSource::alphanumericIdentification() const {
    return company_.FieldByName(QStringLiteral("IDE_ALNU")).AsString().trimmed() ==
           QStringLiteral("S");
}

QList<PtuRecordRow> PtuStatementSource::recordsOf(const PtuRecordKey& key) {
    QList<PtuRecordRow> records;
    for (const StoredRow& stored : rowsOf(runQuery(
             db_,
             QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = ? AND COD_EMPL = ? "
                            "AND NRO_CONT = ? AND ANO_PROC = ? ORDER BY SEC_LIQU, ACT_HORA"),
             {companyCode_, key.employee, key.contract, key.year})))
        records.append(
            recordFrom([&stored](const QString& column) { return stored.value(column); }));
    return records;
}

PtuRecordRow PtuStatementSource::recordFrom(const StoredValue& stored) {
    PtuRecordRow row;
    row.ANO_PROC = integerOf(stored(QStringLiteral("ANO_PROC")));
    row.DIA_LABO = integerOf(stored(QStringLiteral("DIA_LABO")));
    row.DIA_NOLA = integerOf(stored(QStringLiteral("DIA_NOLA")));
    row.SEC_LIQU = integerOf(stored(QStringLiteral("SEC_LIQU")));
    row.COD_EMPL = stored(QStringLiteral("COD_EMPL"));
    row.SAL_ANUA = stored(QStringLiteral("SAL_ANUA"));
    row.PTU_DIAS = stored(QStringLiteral("PTU_DIAS"));
    row.PTU_SALA = stored(QStringLiteral("PTU_SALA"));
    row.FAC_DIAS = stored(QStringLiteral("FAC_DIAS"));
    row.FAC_SALA = stored(QStringLiteral("FAC_SALA"));
    row.DtfTotalPtu = orZero(row.PTU_DIAS) + orZero(row.PTU_SALA);
    row.NRO_CONT = textOf(stored(QStringLiteral("NRO_CONT")));
    row.FEC_PAGO = stored(QStringLiteral("FEC_PAGO"));
    if (row.COD_EMPL.isEmptyOrNull())
        return row;

    QSqlQuery employee =
        runQuery(db_,
                 QStringLiteral("SELECT NOM_EMPL, APE_EMPL, TIP_DOCU, REL_EMPL "
                                "FROM BI_EMPLE WHERE COD_EMPR = ? AND COD_EMPL = ?"),
                 {companyCode_, row.COD_EMPL.toDouble()});
    const bool found = employee.next();
    auto employeeText = [&](int column) {
        return found && !employee.value(column).isNull() ? employee.value(column).toString()
                                                         : QString();
    };
    row.DtfNomEmpleado = employeeText(0);
    row.DtfApeEmpleado = employeeText(1);
    row.DtfRelEmpl = employeeText(3);
    row.DtfNmbTipDocu =
        employeeText(2) == QStringLiteral("C") ? QStringLiteral("DNI") : QStringLiteral("CE");
    row.DtfNmbMpiResi =
        firstText(runQuery(db_,
                           QStringLiteral("SELECT D.NOM_MPIO FROM BI_EMPLE E JOIN GN_DIVIP D "
                                          "ON D.COD_PAIS = E.PAI_RESI AND D.COD_DPTO = E.DPT_RESI "
                                          "AND D.COD_MPIO = E.MPI_RESI AND D.COD_LOCA = E.LOC_RESI "
                                          "WHERE E.COD_EMPR = ? AND E.COD_EMPL = ?"),
                           {companyCode_, row.COD_EMPL.toDouble()}))
            .trimmed();
    if (!row.NRO_CONT.isEmpty())
        row.DtfNmbCargo =
            firstText(
                runQuery(db_,
                         QStringLiteral("SELECT B.NOM_CARG FROM NM_CONTR C JOIN BI_CARGO B "
                                        "ON B.COD_EMPR = C.COD_EMPR AND B.COD_CARG = C.COD_CARG "
                                        "WHERE C.COD_EMPR = ? AND C.COD_EMPL = ? "
                                        "AND C.NRO_CONT = ?"),
                         {companyCode_, row.COD_EMPL.toDouble(), row.NRO_CONT}))
                .trimmed();
    return row;
}

const QList<PtuParameterRow>& PtuStatementSource::parametersOf(int year, int sequence) {
    const QString key = QStringLiteral("%1|%2").arg(year).arg(sequence);
    auto known = liquidations_.constFind(key);
    if (known != liquidations_.constEnd())
        return *known;
    QList<PtuParameterRow> rows;
    for (const StoredRow& stored :
         rowsOf(runQuery(db_,
                         QStringLiteral("SELECT REN_NETA, DIA_TRAB, VAL_SALA, PTU_PORC, PTU_VALR, "
                                        "COD_TERC, RUT_FIRM FROM NM_PAPTU WHERE COD_EMPR = ? "
                                        "AND ANO_EJER = ? AND SEC_LIQU = ? ORDER BY TIP_LIQU"),
                         {companyCode_, year, sequence}))) {
        PtuParameterRow row;
        row.REN_NETA = stored.value(QStringLiteral("REN_NETA"));
        row.DIA_TRAB = stored.value(QStringLiteral("DIA_TRAB"));
        row.VAL_SALA = stored.value(QStringLiteral("VAL_SALA"));
        row.PTU_PORC = stored.value(QStringLiteral("PTU_PORC"));
        row.PTU_VALR = stored.value(QStringLiteral("PTU_VALR"));
        row.COD_TERC = stored.value(QStringLiteral("COD_TERC"));
        row.RUT_FIRM = textOf(stored.value(QStringLiteral("RUT_FIRM"))).trimmed();
        row.SEC_LIQU = sequence;
        row.ANO_EJER = Variant::fromSmallint(static_cast<qint16>(year));
        if (!row.COD_TERC.isEmptyOrNull()) {
            const Person& person = signer(row.COD_TERC);
            row.DtfNomTerc = person.names;
            row.DtfApeTerc = person.surnames;
        }
        rows.append(row);
    }
    return *liquidations_.insert(key, rows);
}

const PtuStatementSource::Person& PtuStatementSource::signer(const Variant& code) {
    const QString key = keyOf(code);
    auto known = signers_.constFind(key);
    if (known != signers_.constEnd())
        return *known;
    QSqlQuery query =
        runQuery(db_,
                 QStringLiteral(
                     "SELECT NOM_TERC, APE_TERC FROM GN_TERCE WHERE COD_EMPR = ? AND COD_TERC = ?"),
                 {companyCode_, code.toDouble()});
    Person person;
    if (query.next()) {
        person.names = query.value(0).toString().trimmed();
        person.surnames = query.value(1).toString().trimmed();
    }
    return *signers_.insert(key, person);
}

QString PtuStatementSource::signerPosition(const Variant& code) {
    if (code.isEmptyOrNull())
        return {};
    const QString key = keyOf(code);
    auto known = signerPositions_.constFind(key);
    if (known != signerPositions_.constEnd())
        return *known;
    // The signer's active contract, and the position of its COD_CARG.
    const QString position =
        firstText(runQuery(db_,
                           QStringLiteral("SELECT B.NOM_CARG FROM NM_CONTR C LEFT JOIN BI_CARGO B "
                                          "ON B.COD_EMPR = C.COD_EMPR AND B.COD_CARG = C.COD_CARG "
                                          "WHERE C.COD_EMPR = ? AND C.COD_EMPL = ? "
                                          "AND C.IND_ACTI = 'A' ORDER BY C.NRO_CONT"),
                           {companyCode_, code.toDouble()}))
            .trimmed();
    return *signerPositions_.insert(key, position);
}

QString PtuStatementSource::signatureFile(const PtuParameterRow& parameters) const {
    if (parameters.RUT_FIRM.trimmed().isEmpty())
        return {};
    return resolveServedFile(fileFolder_, parameters.RUT_FIRM.trimmed()).value_or(QString());
}

void PtuStatementSource::fill(PtuReportTables& tables, const QList<PtuRecordRow>& records) {
    tables.EmptyTables();
    QSet<QString> liquidations;
    QString signature;
    for (const PtuRecordRow& record : records) {
        tables.LlenarCdsRuvel(record);
        const QString liquidation =
            QStringLiteral("%1|%2").arg(record.ANO_PROC).arg(record.SEC_LIQU);
        if (liquidations.contains(liquidation))
            continue;
        liquidations.insert(liquidation);
        for (const PtuParameterRow& parameters : parametersOf(record.ANO_PROC, record.SEC_LIQU)) {
            tables.LlenarCdsPaptu(parameters);
            if (signature.isEmpty())
                signature = signatureFile(parameters);
        }
    }
    tables.LlenarCdFirma(signature);
}

PtuStatementValues PtuStatementSource::values() {
    const QString date = firstText(runQuery(
        db_, QStringLiteral("SELECT VAL_VARI FROM NM_VARIG WHERE COD_EMPR = ? AND COD_VARI = ?"),
        {companyCode_, QStringLiteral("FEC_UTIL")}));
    return {[date] { return date; },
            [this](const Variant& signerCode) { return signerPosition(signerCode); }};
}

QString PtuStatementSource::currencySymbol() {
    const Variant currency = company_.FieldByName(QStringLiteral("COD_MONE")).Value();
    const QString symbol =
        currency.isEmptyOrNull()
            ? QString()
            : firstText(runQuery(db_,
                                 QStringLiteral("SELECT SIM_MONE FROM GN_MONED WHERE COD_MONE = ?"),
                                 {currency.toInt()}));
    return symbol.isEmpty() ? formatSettings().currencyString : symbol;
}

} // namespace cnm::server
