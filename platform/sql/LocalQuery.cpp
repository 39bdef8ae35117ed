/*
 * Runs an SQL text on a named Qt SQL connection and copies the whole result into the dataset.
 * Changing the connection or the text closes the dataset first; opening then prepares, binds,
 * executes and loads, in that order. Parameters go out through toSqlValue and columns come back
 * through fromSqlValue, which level the differences between engines.
 */
#include "platform/sql/LocalQuery.h"

#include "platform/Exceptions.h"
#include "platform/sql/SqlValues.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cnm {
namespace {

// Any driver other than QSQLITE counts as PostgreSQL.
SqlEngine engineOf(const QSqlDatabase& db) {
    return db.driverName() == QStringLiteral("QSQLITE") ? SqlEngine::SQLite : SqlEngine::PostgreSQL;
}

} // namespace

void LocalQuery::setConnectionName(const QString& name) {
    Close();
    connectionName_ = name;
}

void LocalQuery::setSQL(const QString& sql) {
    Close();
    sql_ = sql;
    params_.setFromSQL(sql);
}

void LocalQuery::InternalOpen() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    if (!db.isOpen())
        DatabaseError(QStringLiteral("The connection '%1' is not open").arg(connectionName_), this);
    QSqlQuery query(db);
    // Has to come before exec: the rows are read once with next(), so the driver need not keep
    // them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql_))
        DatabaseError(query.lastError().text(), this);
    for (int i = 0; i < params_.Count(); ++i)
        query.bindValue(u':' + params_[i].Name(),
                        toSqlValue(params_[i].Value(), params_[i].DataType(), engineOf(db)));
    if (!query.exec())
        DatabaseError(query.lastError().text(), this);

    const QSqlRecord record = query.record();
    cnm::FieldDefs definitions;
    for (int column = 0; column < record.count(); ++column)
        definitions.Add(record.fieldName(column).toUpper(),
                        fieldTypeOf(record.field(column).metaType()));
    QList<QList<Variant>> rows;
    while (query.next()) {
        QList<Variant> row;
        row.reserve(record.count());
        for (int column = 0; column < record.count(); ++column)
            row.append(fromSqlValue(query.value(column), definitions[column].DataType));
        rows.append(std::move(row));
    }
    // Handed over only when every row is converted, so an EConvertError on the way loads nothing.
    loadRows(definitions, std::move(rows));
}

} // namespace cnm
