#include "server/ProviderEngine.h"

#include "platform/Exceptions.h"
#include "platform/SqlValues.h"
#include "server/ProviderCatalog.h"
#include "server/SqlGuard.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace cnm::server {
namespace {

const QString notFoundMessage = QStringLiteral("Record not found or changed by another user");

QString errorText(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text() : text;
}

void run(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql))
        throw EDatabaseError(errorText(query.lastError()));
}

// Prepares and runs `sql` on `query`. PostgreSQL frees a prepared statement only outside an
// aborted transaction, so callers keep the query alive until their transaction has ended.
void execute(QSqlQuery& query, const QString& sql, const QList<QVariant>& values) {
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.prepare(sql))
        throw EDatabaseError(errorText(query.lastError()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw EDatabaseError(errorText(query.lastError()));
}

const ProviderDef& providerNamed(const QString& name) {
    const ProviderDef* def = findProvider(name);
    if (!def)
        throw Exception(QStringLiteral("Unknown provider %1").arg(name));
    return *def;
}

// The statement to run: the client's where the provider accepts one, else the provider's own.
// A client text equal to the provider's own statement is always fine.
QString statementFor(const ProviderDef& def, const QString& commandText) {
    const QString text = commandText.trimmed();
    if (!text.isEmpty() && text.simplified() != def.statement.simplified()) {
        if (!def.acceptsCommandText)
            throw Exception(
                QStringLiteral("The provider %1 does not accept a statement from the client")
                    .arg(def.name));
        return text;
    }
    if (def.statement.isEmpty())
        throw Exception(def.acceptsCommandText
                            ? QStringLiteral("The provider %1 needs a statement").arg(def.name)
                            : QStringLiteral("The provider %1 has no statement").arg(def.name));
    return def.statement;
}

// The table whose columns a read may change: the provider's, or the single table of a client
// statement on a provider that resolves to it; null when there is none.
const TableDef* tableOfRows(const ProviderDef& def, const QString& sql) {
    if (!def.table.isEmpty())
        return findTable(def.table);
    if (!def.tableOfCommandText)
        return nullptr;
    try {
        return findTable(singleTableOfFrom(sql));
    } catch (const Exception&) {
        return nullptr; // a join or the like: every column is read-only
    }
}

const TableDef& tableOfUpdates(const ProviderDef& def, const QString& commandText) {
    if (def.readOnly())
        throw Exception(QStringLiteral("The provider %1 is read-only").arg(def.name));
    QString name = def.table;
    if (name.isEmpty()) {
        const QString text = commandText.trimmed();
        if (text.isEmpty())
            throw Exception(QStringLiteral("Updates through %1 need the statement the rows were "
                                           "read with")
                                .arg(def.name));
        requireSingleReadStatement(text);
        try {
            name = singleTableOfFrom(text);
        } catch (const Exception& error) {
            throw Exception(QStringLiteral("Updates through %1 need a statement of one table: %2")
                                .arg(def.name, error.message()));
        }
    }
    const TableDef* table = findTable(name);
    if (!table)
        throw Exception(QStringLiteral("The table %1 is not known to the server").arg(name));
    requireClientWritableTable(table->name);
    return *table;
}

const ProviderParam* paramNamed(const QList<ProviderParam>& params, const QString& name) {
    for (const ProviderParam& param : params) {
        QStringView own(param.name);
        if (own.startsWith(u':'))
            own = own.mid(1);
        if (own.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    }
    return nullptr;
}

QList<QVariant> boundParams(const PositionalStatement& statement,
                            const QList<ProviderParam>& params, Engine engine) {
    QList<QVariant> values;
    for (const QString& name : statement.parameters) {
        if (name.isEmpty())
            throw Exception(QStringLiteral("Statements sent to providers must name their "
                                           "parameters (:NAME); \"?\" is not accepted"));
        const ProviderParam* param = paramNamed(params, name);
        if (!param || param->value.isEmpty())
            throw Exception(QStringLiteral("The parameter %1 has no value").arg(name));
        values.append(toSqlValue(param->value, param->type, engine));
    }
    return values;
}

// Runs a read so that nothing can be written meanwhile, whatever the statement calls. The work
// gets a query that lives until the transaction has ended.
template <typename Work> auto readOnly(QSqlDatabase db, Engine engine, Work&& work) {
    QSqlQuery query(db);
    QSqlQuery control(db);
    if (engine == Engine::SQLite) {
        run(control, QStringLiteral("PRAGMA query_only = ON"));
        try {
            auto result = work(query);
            run(control, QStringLiteral("PRAGMA query_only = OFF"));
            return result;
        } catch (...) {
            control.exec(QStringLiteral("PRAGMA query_only = OFF"));
            throw;
        }
    }
    if (!db.transaction())
        throw EDatabaseError(errorText(db.lastError()));
    try {
        run(control, QStringLiteral("SET TRANSACTION READ ONLY"));
        auto result = work(query);
        db.rollback();
        return result;
    } catch (...) {
        db.rollback();
        throw;
    }
}

// The descriptors of a result's columns, looked up once per read.
struct ResultColumns {
    QList<FieldDescriptor> fields;
    QList<FieldType> types; // the type each column's values convert with
};

ResultColumns describe(const QSqlRecord& record, const TableDef* table) {
    ResultColumns result;
    for (int i = 0; i < record.count(); ++i) {
        FieldDescriptor field;
        field.name = record.fieldName(i).toUpper();
        const ColumnDef* own = table ? table->column(field.name) : nullptr;
        const ColumnDef* column = own ? own : findColumn(field.name);
        if (column) {
            field.type = column->type;
            field.size = column->size;
            field.required = column->required;
        }
        field.readOnly = !own;
        field.inKey = own && table->primaryKey.contains(own->name);
        result.types.append(field.type);
        result.fields.append(field);
    }
    return result;
}

// Columns the catalogue does not know take the type of their first non-null value, or the
// driver's when there is none.
void settleUnknownTypes(DataPacket& packet, const QSqlRecord& record) {
    for (qsizetype i = 0; i < packet.fields.size(); ++i) {
        FieldDescriptor& field = packet.fields[i];
        if (field.type != FieldType::Unknown)
            continue;
        for (const QList<Variant>& row : packet.rows) {
            field.type = fieldTypeOf(row[i]);
            if (field.type != FieldType::Unknown)
                break;
        }
        if (field.type == FieldType::Unknown)
            field.type = fieldTypeOf(record.field(static_cast<int>(i)).metaType());
    }
}

DataPacket readPacket(QSqlQuery& query, const TableDef* table, int maxRows) {
    const QSqlRecord record = query.record();
    ResultColumns columns = describe(record, table);
    DataPacket packet;
    packet.fields = std::move(columns.fields);
    const int count = record.count();
    const int expected = query.size() >= 0 ? query.size() : 1024;
    packet.rows.reserve(maxRows >= 0 ? qMin(maxRows, expected) : expected);
    while ((maxRows < 0 || packet.rows.size() < maxRows) && query.next()) {
        QList<Variant> row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(fromSqlValue(query.value(i), columns.types[i]));
        packet.rows.append(std::move(row));
    }
    query.finish();
    settleUnknownTypes(packet, record);
    return packet;
}

Variant valueAt(const QList<Variant>& values, qsizetype index) {
    return index < values.size() ? values[index] : Variant();
}

// How the fields of a delta map onto the columns of the table it is written to.
class DeltaLayout {
public:
    DeltaLayout(const TableDef& table, const QList<FieldDescriptor>& fields) : table_(table) {
        for (const FieldDescriptor& field : fields)
            columns_.append(table.column(field.name));
        for (const QString& key : table.primaryKey) {
            qsizetype found = -1;
            for (qsizetype i = 0; i < columns_.size() && found < 0; ++i)
                if (columns_[i] && columns_[i]->name == key)
                    found = i;
            keyFields_.append(found);
        }
    }

    const TableDef& table() const { return table_; }
    qsizetype fieldCount() const { return columns_.size(); }
    const ColumnDef* column(qsizetype field) const { return columns_[field]; }

    QHash<QString, Variant> byColumn(const QList<Variant>& values) const {
        QHash<QString, Variant> result;
        for (qsizetype i = 0; i < columns_.size(); ++i)
            if (columns_[i] && !valueAt(values, i).isEmpty())
                result.insert(columns_[i]->name, values[i]);
        return result;
    }

    // "K1 = ? AND K2 IS NULL ..." for the key values that `keyValue` gives per key field.
    template <typename KeyValue>
    QString keyCondition(KeyValue keyValue, Engine engine, QList<QVariant>& binds) const {
        if (table_.primaryKey.isEmpty())
            throw Exception(QStringLiteral("The table %1 has no primary key, so its rows can "
                                           "only be inserted")
                                .arg(table_.name));
        QStringList parts;
        for (qsizetype k = 0; k < keyFields_.size(); ++k) {
            const QString& name = table_.primaryKey[k];
            if (keyFields_[k] < 0)
                throw Exception(
                    QStringLiteral("The key column %1 is not among the fields read").arg(name));
            const Variant value = keyValue(keyFields_[k]);
            if (value.isEmpty())
                throw Exception(
                    QStringLiteral("The row gives no value for the key column %1").arg(name));
            if (value.isNull()) {
                parts.append(name + QStringLiteral(" IS NULL"));
            } else {
                parts.append(name + QStringLiteral(" = ?"));
                binds.append(toSqlValue(value, columns_[keyFields_[k]]->type, engine));
            }
        }
        return parts.join(QStringLiteral(" AND "));
    }

private:
    const TableDef& table_;
    QList<const ColumnDef*> columns_; // per delta field; null when not a column of the table
    QList<qsizetype> keyFields_;      // per primary-key column, its delta field or -1
};

// Writes the rows of one delta inside the caller's transaction.
class RowWriter {
public:
    RowWriter(Engine engine, const DeltaLayout& layout) : engine_(engine), layout_(layout) {}

    // The rows written (0 when a modification or deletion found no row).
    int write(const DeltaRow& row, QSqlQuery& statement) {
        QList<QVariant> binds;
        QString sql;
        switch (row.kind) {
        case UpdateKind::Insert:
            sql = insertStatement(row.newValues, binds);
            break;
        case UpdateKind::Modify:
            sql = updateStatement(row, binds);
            if (sql.isEmpty())
                return 1; // nothing changed
            break;
        case UpdateKind::Delete:
            sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                      .arg(layout_.table().name, originalKey(row, binds));
            break;
        }
        execute(statement, sql, binds);
        return statement.numRowsAffected();
    }

    // The row as the database holds it now, found by the key the client meant to leave it
    // with; empty when there is no such row.
    QList<Variant> currentValues(const DeltaRow& row, QSqlQuery& statement) {
        QList<Variant> result;
        QStringList names;
        QList<qsizetype> fields;
        for (qsizetype i = 0; i < layout_.fieldCount(); ++i) {
            if (layout_.column(i)) {
                names.append(layout_.column(i)->name);
                fields.append(i);
            }
        }
        QList<QVariant> binds;
        const QString condition = layout_.keyCondition(
            [&](qsizetype field) {
                const Variant changed = valueAt(row.newValues, field);
                return !changed.isEmpty() ? changed : valueAt(row.originalValues, field);
            },
            engine_, binds);
        execute(statement,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                    .arg(names.join(QStringLiteral(", ")), layout_.table().name, condition),
                binds);
        if (!statement.next())
            return result;
        result.resize(layout_.fieldCount());
        for (qsizetype j = 0; j < fields.size(); ++j)
            result[fields[j]] =
                fromSqlValue(statement.value(static_cast<int>(j)), layout_.column(fields[j])->type);
        return result;
    }

private:
    QString insertStatement(const QList<Variant>& values, QList<QVariant>& binds) const {
        QStringList names;
        for (qsizetype i = 0; i < layout_.fieldCount(); ++i) {
            const Variant value = valueAt(values, i);
            if (!layout_.column(i) || value.isEmpty())
                continue;
            names.append(layout_.column(i)->name);
            binds.append(toSqlValue(value, layout_.column(i)->type, engine_));
        }
        if (names.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(layout_.table().name);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(layout_.table().name, names.join(QStringLiteral(", ")),
                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    }

    QString updateStatement(const DeltaRow& row, QList<QVariant>& binds) const {
        QStringList assignments;
        for (qsizetype i = 0; i < layout_.fieldCount(); ++i) {
            const Variant value = valueAt(row.newValues, i);
            if (!layout_.column(i) || value.isEmpty())
                continue;
            assignments.append(layout_.column(i)->name + QStringLiteral(" = ?"));
            binds.append(toSqlValue(value, layout_.column(i)->type, engine_));
        }
        if (assignments.isEmpty())
            return {};
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(layout_.table().name, assignments.join(QStringLiteral(", ")),
                 originalKey(row, binds));
    }

    QString originalKey(const DeltaRow& row, QList<QVariant>& binds) const {
        return layout_.keyCondition(
            [&](qsizetype field) { return valueAt(row.originalValues, field); }, engine_, binds);
    }

    Engine engine_;
    const DeltaLayout& layout_;
};

// One row under a savepoint of its own, so that its failure leaves the others' work intact
// (PostgreSQL aborts the whole transaction on an error otherwise).
std::optional<ReconcileError> applyRow(QSqlDatabase db, RowWriter& writer,
                                       const DeltaLayout& layout, const DeltaRow& row, int index,
                                       const RowCheck& check) {
    ReconcileError error;
    error.row = index;
    error.kind = row.kind;
    if (check) {
        try {
            check(RowChange{layout.table(), row.kind,
                            row.kind == UpdateKind::Delete ? QHash<QString, Variant>()
                                                           : layout.byColumn(row.newValues),
                            row.kind == UpdateKind::Insert ? QHash<QString, Variant>()
                                                           : layout.byColumn(row.originalValues)});
        } catch (const Exception& refusal) {
            error.message = refusal.message();
            return error;
        }
    }
    QSqlQuery savepoint(db);
    QSqlQuery statement(db);
    run(savepoint, QStringLiteral("SAVEPOINT cnm_row"));
    try {
        if (writer.write(row, statement) > 0) {
            run(savepoint, QStringLiteral("RELEASE SAVEPOINT cnm_row"));
            return std::nullopt;
        }
        error.message = notFoundMessage;
        error.currentValues = writer.currentValues(row, statement);
    } catch (const Exception& failure) {
        error.message = failure.message();
    }
    run(savepoint, QStringLiteral("ROLLBACK TO SAVEPOINT cnm_row"));
    run(savepoint, QStringLiteral("RELEASE SAVEPOINT cnm_row"));
    return error;
}

} // namespace

ProviderEngine::ProviderEngine(Database& database) : database_(database) {}

DataPacket ProviderEngine::getRecords(const QString& provider, const QString& commandText,
                                      const QList<ProviderParam>& params, int maxRows) {
    const ProviderDef& def = providerNamed(provider);
    const QString sql = statementFor(def, commandText);
    requireSingleReadStatement(sql);
    const TableDef* table = tableOfRows(def, sql);
    const PositionalStatement statement = toPositional(sql);
    const Engine engine = database_.engine();
    const QList<QVariant> values = boundParams(statement, params, engine);
    QSqlDatabase db = database_.connection();
    return readOnly(db, engine, [&](QSqlQuery& query) {
        execute(query, statement.sql, values);
        return readPacket(query, table, maxRows);
    });
}

QList<ReconcileError> ProviderEngine::applyUpdates(const QString& provider, const Delta& delta,
                                                   int maxErrors, const RowCheck& check,
                                                   const QString& commandText) {
    const ProviderDef& def = providerNamed(provider);
    const DeltaLayout layout(tableOfUpdates(def, commandText), delta.fields);
    QSqlDatabase db = database_.connection();
    RowWriter writer(database_.engine(), layout);
    beginWriteTransaction(db);
    QList<ReconcileError> errors;
    try {
        for (int i = 0; i < delta.rows.size(); ++i) {
            std::optional<ReconcileError> error =
                applyRow(db, writer, layout, delta.rows[i], i, check);
            if (!error)
                continue;
            errors.append(std::move(*error));
            if (maxErrors >= 0 && errors.size() > maxErrors) {
                db.rollback();
                return errors;
            }
        }
        if (!db.commit())
            throw EDatabaseError(errorText(db.lastError()));
    } catch (...) {
        db.rollback();
        throw;
    }
    return errors;
}

int ProviderEngine::executeChange(const QString& sql, const QList<Variant>& values) {
    requireSingleChangeStatement(sql);
    const PositionalStatement statement = toPositional(sql);
    QList<qsizetype> valueOfMarker;
    QHash<QString, qsizetype> valueOfName;
    qsizetype taken = 0;
    for (const QString& name : statement.parameters) {
        if (name.isEmpty()) {
            valueOfMarker.append(taken++);
            continue;
        }
        auto found = valueOfName.constFind(name.toUpper());
        if (found == valueOfName.constEnd())
            found = valueOfName.insert(name.toUpper(), taken++);
        valueOfMarker.append(*found);
    }
    if (values.size() != taken)
        throw Exception(QStringLiteral("The statement takes %1 values but %2 were given")
                            .arg(taken)
                            .arg(values.size()));
    const Engine engine = database_.engine();
    QList<QVariant> binds;
    for (qsizetype index : valueOfMarker)
        binds.append(toSqlValue(values[index], FieldType::Unknown, engine));
    QSqlQuery query(database_.connection());
    return inTransaction(database_, [&](QSqlDatabase) {
        execute(query, statement.sql, binds);
        return query.numRowsAffected();
    });
}

} // namespace cnm::server
