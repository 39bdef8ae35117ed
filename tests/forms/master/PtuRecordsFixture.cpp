/*
 * Gives the record tests a known starting row and a second view of the data, read from the server.
 * SetUp opens the shared dataset and leaves its cursor on a 2024 row of type N, which
 * currentValues then reads. readServer and serverRecord open a reader of their own for each call,
 * so they show what the server holds and leave the tested dataset's cursor and pending changes
 * alone.
 */
#include "tests/forms/master/PtuRecordsFixture.h"

#include <cmath>

namespace cnm::test {

using namespace Qt::Literals::StringLiterals;

void PtuRecordsFixture::SetUp() {
    setSessionCompany(1);
    records().setCommandText(
        u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY COD_EMPL, ANO_PROC, TIP_LIQU"_s);
    records().Open();
    // The tests work on the current row, so a failed Locate is fatal here and the test body does
    // not run.
    ASSERT_TRUE(records().Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"N"_s})));
}

Variant PtuRecordsFixture::serverNow() {
    // Tests compare this counter with the number of stamps they expect, and their own direct calls
    // count too.
    ++timesServerAsked;
    lastServerTime = session.connection().appServer().BuscarFechaServidor();
    return lastServerTime;
}

QList<QList<Variant>> PtuRecordsFixture::readServer(const QString& statement) {
    SClientDataSet reader;
    reader.setRemoteServer(&session.connection());
    reader.setProviderName(u"DtsPNmRuvel"_s);
    reader.setCommandText(statement);
    reader.Open();
    QList<QList<Variant>> rows;
    for (int row = 0; row < reader.visibleRowCount(); ++row) {
        QList<Variant> values;
        for (int field = 0; field < reader.FieldCount(); ++field)
            values.append(reader.rowValue(row, field));
        rows.append(values);
    }
    return rows;
}

QList<QList<Variant>> PtuRecordsFixture::serverRecords() {
    return readServer(u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY COD_EMPL, NRO_CONT, "
                      "ANO_PROC, TIP_LIQU, SEC_LIQU, ACT_HORA"_s);
}

QHash<QString, Variant> PtuRecordsFixture::serverRecord(const Variant& employee,
                                                        const QString& contract, int year,
                                                        const QString& type, int sequence) {
    SClientDataSet reader;
    reader.setRemoteServer(&session.connection());
    reader.setProviderName(u"DtsPNmRuvel"_s);
    reader.setCommandText(u"SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 AND COD_EMPL = :P_COD_EMPL "
                          "AND NRO_CONT = :P_NRO_CONT AND ANO_PROC = :P_ANO_PROC AND TIP_LIQU = "
                          ":P_TIP_LIQU AND SEC_LIQU = :P_SEC_LIQU"_s);
    reader.Params().ParamByName(u"P_COD_EMPL"_s).setAsFloat(employee.toDouble());
    reader.Params().ParamByName(u"P_NRO_CONT"_s).setAsString(contract);
    reader.Params().ParamByName(u"P_ANO_PROC"_s).setAsSmallInt(static_cast<qint16>(year));
    reader.Params().ParamByName(u"P_TIP_LIQU"_s).setAsString(type);
    reader.Params().ParamByName(u"P_SEC_LIQU"_s).setAsInteger(sequence);
    reader.Open();
    QHash<QString, Variant> values;
    // The keys come from the reader's fields, not from a row, so the loop is skipped when no
    // record matched and callers can rely on isEmpty().
    if (!reader.IsEmpty())
        for (const Field& field : reader.Fields())
            values.insert(field.FieldName(), field.Value());
    return values;
}

QHash<QString, Variant> PtuRecordsFixture::currentValues() {
    QHash<QString, Variant> values;
    for (const Field& field : records().Fields())
        if (!field.isCalculated())
            values.insert(field.FieldName(), field.Value());
    return values;
}

double millisecondsBetween(const Variant& a, const Variant& b) {
    // The difference is in days and fractions of a day: two seconds are 2/86400 of a day and give
    // 2000. The absolute value makes the order of the arguments irrelevant.
    return std::abs(a.toDateTime().days() - b.toDateTime().days()) * DateTime::MillisecondsPerDay;
}

} // namespace cnm::test
