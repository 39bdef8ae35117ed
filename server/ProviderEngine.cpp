#include "server/ProviderEngine.h"

#include "platform/Exceptions.h"
#include "platform/sql/SqlValues.h"
#include "server/ProviderCatalogue.h"
#include "server/SqlGuard.h"
#include "server/access/ClientConnection.h"
#include "server/access/TableRights.h"

#include <QSqlQuery>
#include <limits>
#include <list>
#include <memory>
#include <optional>

namespace cnm::server {
namespace {

const QString notFoundMessage = QStringLiteral("Record not found or changed by another user");

// Turns the null that findProvider() gives for an absent name into an exception, so that callers
// can use the definition without a test.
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
    // simplified() collapses runs of white space, so a client text that differs from the
    // provider's own only in spacing or line breaks counts as equal and the provider's own text is
    // run. Letter case still counts.
    if (!text.isEmpty() && text.simplified() != def.statement.simplified()) {
        if (!def.acceptsCommandText())
            throw Exception(
                QStringLiteral("The provider %1 does not accept a statement from the client")
                    .arg(def.name));
        return text;
    }
    // A non-empty client text never gets here when the provider has no statement, since it differs
    // from the empty one and was handled above. What is left is a client that sent nothing.
    if (def.statement.isEmpty())
        throw Exception(def.acceptsCommandText()
                            ? QStringLiteral("The provider %1 needs a statement").arg(def.name)
                            : QStringLiteral("The provider %1 has no statement").arg(def.name));
    return def.statement;
}

// The table whose columns a read may change: the provider's, or the single table of a client
// statement on a provider that resolves to it; null when there is none.
const TableDef* tableOfRows(const ProviderDef& def, const QString& sql) {
    // A table named by the provider wins, and the statement is then not parsed at all.
    if (!def.table.isEmpty())
        return findTable(def.table);
    if (!def.updatesTableOfCommandText())
        return nullptr;
    try {
        return findTable(singleTableOfFrom(sql));
    } catch (const Exception&) {
        return nullptr; // a join or the like: every column is read-only
    }
}

// Where tableOfRows() falls back to null and read-only columns, this throws, because a write
// cannot go on without a target. With `guard` set, the table must also be one that clients may
// write, even when it is the provider's own.
const TableDef& tableOfUpdates(const ProviderDef& def, const QString& commandText, bool guard) {
    if (def.readOnly())
        throw Exception(QStringLiteral("The provider %1 is read-only").arg(def.name));
    // Past the read-only test, an empty table can only mean a provider that updates the table of
    // the client's statement.
    QString name = def.table;
    if (name.isEmpty()) {
        const QString text = commandText.trimmed();
        if (text.isEmpty())
            throw Exception(QStringLiteral("Updates through %1 need the statement the rows were "
                                           "read with")
                                .arg(def.name));
        // The text is not run here; it only serves to name the table.
        if (guard)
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
    if (guard)
        requireClientWritableTable(table->name);
    return *table;
}

// The colon is optional in the names the client sends: ":code" and "CODE" both match the marker
// CODE. When two parameters share a name, the first one is taken.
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

// The loop follows the statement's markers and not the client's list. A name used twice is
// therefore looked up and bound twice, and the result has one value per "?" in the order of the
// positional statement.
QList<QVariant> boundParams(const PositionalStatement& statement,
                            const QList<ProviderParam>& params, Engine engine) {
    QList<QVariant> values;
    for (const QString& name : statement.parameters) {
        if (name.isEmpty())
            throw Exception(QStringLiteral("Statements sent to providers must name their "
                                           "parameters (:NAME); \"?\" is not accepted"));
        const ProviderParam* param = paramNamed(params, name);
        // Empty means that no value was given. A null is a value of its own and is bound like the
        // others.
        if (!param || param->value.isEmpty())
            throw Exception(QStringLiteral("The parameter %1 has no value").arg(name));
        values.append(toSqlValue(param->value, param->type, engine));
    }
    return values;
}

// One call's work on the client connection of the calling thread, in a transaction for its
// client that is rolled back unless committed. Its queries live until the transaction has
// ended: PostgreSQL frees a prepared statement only outside an aborted transaction.
class ClientCall {
public:
    ClientCall(Database& database, const ClientContext& client, ClientWork work)
        : connection_(database.clientConnection()) {
        // begin() comes last, so the destructor, and with it the rollback, only exists for a
        // transaction whose begin() returned.
        connection_.begin(client, work, database.limits().statementTime);
    }
    ~ClientCall() {
        // This runs after commit() too, so rollback() has to accept a transaction that has already
        // ended. The queries are cleared second to keep the order described above.
        connection_.rollback();
        queries_.clear();
    }
    // A copy would bring a second destructor that rolls back the same connection.
    ClientCall(const ClientCall&) = delete;
    ClientCall& operator=(const ClientCall&) = delete;

    QSqlQuery& newQuery() { return queries_.emplace_back(connection_.database()); }
    // A read of the call; its rows go before the call does.
    std::unique_ptr<ClientRows> read(const QString& sql, const QList<QVariant>& values) {
        return connection_.read(sql, values);
    }
    int run(QSqlQuery& query, const QString& sql, const QList<QVariant>& values) {
        return connection_.run(query, sql, values);
    }
    int runPrepared(const QString& sql, const QList<QVariant>& values) {
        return connection_.runPrepared(sql, values);
    }
    void savepoint(const QString& statement) { connection_.savepoint(statement); }
    QString writeTarget(const QString& table) const { return connection_.writeTarget(table); }
    void commit() { connection_.commit(); }

private:
    ClientConnection& connection_;
    // A list, because newQuery() hands out references that must stay valid while later queries are
    // added; a vector would move its elements when it grows.
    std::list<QSqlQuery> queries_;
};

void requireStatementLength(const QString& sql, const ClientLimits& limits) {
    // size() counts UTF-16 units, not bytes, and a statement of exactly the limit passes.
    if (sql.size() > limits.statementCharacters)
        throw Exception(QStringLiteral("The statement has %1 characters, more than the limit of "
                                       "%2 (setting CNMRUVEL_STATEMENT_MAX_CHARS)")
                            .arg(sql.size())
                            .arg(limits.statementCharacters));
}

// The definitions of a result's columns, looked up once per read.
struct ResultColumns {
    QList<FieldDef> fields;
    // Kept apart from the fields because readPacket() converts every row with these types before
    // settleUnknownTypes() rewrites the field definitions of the packet.
    QList<FieldType> types; // the type each column's values convert with
};

ResultColumns describe(const ClientRows& rows, const TableDef* table) {
    ResultColumns result;
    for (int i = 0; i < rows.columnCount(); ++i) {
        FieldDef field;
        field.Name = rows.columnName(i).toUpper();
        const ColumnDef* own = table ? table->column(field.Name) : nullptr;
        const ColumnDef* column = own ? own : findColumn(field.Name);
        if (column) {
            field.DataType = column->type;
            field.Size = column->size;
            field.Required = column->required;
        }
        field.ReadOnly = !own;
        field.InKey = own && table->primaryKey.contains(own->name);
        result.types.append(field.DataType);
        result.fields.append(field);
    }
    return result;
}

// Columns the catalogue does not know take the type of their first non-null value, or the
// engine's when there is none.
void settleUnknownTypes(DataPacket& packet, const ClientRows& rows) {
    for (qsizetype i = 0; i < packet.fields.size(); ++i) {
        FieldDef& field = packet.fields[i];
        if (field.DataType != FieldType::Unknown)
            continue;
        for (const QList<Variant>& row : packet.rows) {
            field.DataType = fieldTypeOf(row[i]);
            if (field.DataType != FieldType::Unknown)
                break;
        }
        if (field.DataType == FieldType::Unknown)
            field.DataType = rows.declaredType(static_cast<int>(i));
    }
}

// What a value takes in a reply, near enough to bound a reply's size: only texts and byte
// arrays take more than a number, and only columns of those or of unknown types hold them.
qint64 replyBytes(const Variant& value, FieldType type) {
    switch (sqlValueKindOf(type)) {
    case SqlValueKind::Text:
    case SqlValueKind::Bytes:
    case SqlValueKind::Own:
        break;
    default:
        return 8;
    }
    if (value.isString())
        return 8 + 2 * qint64(value.toString().size());
    if (value.isByteArray())
        return 8 + qint64(value.toBytes().size());
    return 8;
}

DataPacket readPacket(ClientRows& rows, const TableDef* table, int maxRows,
                      const ClientLimits& limits) {
    ResultColumns columns = describe(rows, table);
    DataPacket packet;
    packet.fields = std::move(columns.fields);
    const int count = rows.columnCount();
    const int wanted = maxRows >= 0 ? maxRows : std::numeric_limits<int>::max();
    packet.rows.reserve(qMin(qMin(wanted, 1024), limits.replyRows));
    qint64 bytes = 0;
    while (packet.rows.size() < wanted && rows.next()) {
        if (packet.rows.size() == limits.replyRows)
            throw Exception(QStringLiteral("The reply has more than %1 rows, the limit of one "
                                           "reply (setting CNMRUVEL_REPLY_MAX_ROWS): narrow the "
                                           "query")
                                .arg(limits.replyRows));
        QList<Variant> row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            row.append(rows.value(i, columns.types[i]));
            bytes += replyBytes(row.back(), columns.types[i]);
        }
        if (bytes > limits.replyBytes)
            throw Exception(QStringLiteral("The reply is larger than %1 MB, the limit of one "
                                           "reply (setting CNMRUVEL_REPLY_MAX_BYTES): narrow "
                                           "the query")
                                .arg(limits.replyBytes / (1024 * 1024)));
        packet.rows.append(std::move(row));
    }
    settleUnknownTypes(packet, rows);
    return packet;
}

// A row may carry fewer values than the delta has fields. The missing ones read as empty, which
// the code below takes as "not given", as opposed to null.
Variant valueAt(const QList<Variant>& values, qsizetype index) {
    return index < values.size() ? values[index] : Variant();
}

// How the fields of a delta map onto the columns of the table it is written to.
class DeltaLayout {
public:
    // columns_ follows the order of the delta's fields and keyFields_ that of the primary key.
    // With fields NAME, ID and the key ID, keyFields_ is [1]. The table is held by reference and
    // must outlive the layout.
    DeltaLayout(const TableDef& table, const QList<FieldDef>& fields) : table_(table) {
        for (const FieldDef& field : fields)
            columns_.append(table.column(field.Name));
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

    // Leaves out values that were not given but keeps nulls, so that the rights check can tell the
    // two apart. Indexing `values` directly is in range, because valueAt() gives empty beyond the
    // end.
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
        // An empty condition would not tie the statement to one row.
        if (table_.primaryKey.isEmpty())
            throw Exception(QStringLiteral("The table %1 has no primary key, so its rows can "
                                           "only be inserted")
                                .arg(table_.name));
        QStringList parts;
        for (qsizetype k = 0; k < keyFields_.size(); ++k) {
            const QString& name = table_.primaryKey[k];
            // Leaving the column out instead of throwing would widen the match: for a key of A and
            // B, "A = ?" alone could reach every row that shares A.
            if (keyFields_[k] < 0)
                throw Exception(
                    QStringLiteral("The key column %1 is not among the fields read").arg(name));
            const Variant value = keyValue(keyFields_[k]);
            if (value.isEmpty())
                throw Exception(
                    QStringLiteral("The row gives no value for the key column %1").arg(name));
            // In SQL "= NULL" is never true, so a null needs IS NULL, which takes no bind. For the
            // other values, the order of the binds follows the order of the parts.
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
    RowWriter(ClientCall& call, Engine engine, const DeltaLayout& layout)
        : call_(call), engine_(engine), layout_(layout) {}

    // The rows written (0 when a modification or deletion found no row).
    int write(const DeltaRow& row) {
        QList<QVariant> binds;
        QString sql;
        switch (row.kind) {
        case UpdateKind::Insert:
            sql = insertStatement(row.newValues, binds);
            break;
        case UpdateKind::Modify:
            sql = updateStatement(row, binds);
            // The result has to be above 0, because applyRow() takes 0 as a row that was not
            // found. Such a row is reported as written without a statement being sent.
            if (sql.isEmpty())
                return 1; // nothing changed
            break;
        case UpdateKind::Delete:
            sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(target(), originalKey(row, binds));
            break;
        }
        return call_.runPrepared(sql, binds);
    }

    // The row as the database holds it now, found by the key the client meant to leave it
    // with; empty when there is no such row.
    QList<Variant> currentValues(const DeltaRow& row) {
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
        const std::unique_ptr<ClientRows> rows =
            call_.read(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                           .arg(names.join(QStringLiteral(", ")), layout_.table().name, condition),
                       binds);
        if (!rows->next())
            return result;
        result.resize(layout_.fieldCount());
        for (qsizetype j = 0; j < fields.size(); ++j)
            result[fields[j]] = rows->value(static_cast<int>(j), layout_.column(fields[j])->type);
        return result;
    }

private:
    // Columns without a value are left out of the list, so the database fills in their defaults,
    // while an explicit null is bound and overrides the default.
    QString insertStatement(const QList<Variant>& values, QList<QVariant>& binds) const {
        QStringList names;
        for (qsizetype i = 0; i < layout_.fieldCount(); ++i) {
            const Variant value = valueAt(values, i);
            if (!layout_.column(i) || value.isEmpty())
                continue;
            names.append(layout_.column(i)->name);
            binds.append(toSqlValue(value, layout_.column(i)->type, engine_));
        }
        // PostgreSQL has no form with an empty column list, so a row without values needs DEFAULT
        // VALUES.
        if (names.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target());
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(target(), names.join(QStringLiteral(", ")),
                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    }

    // Returns an empty text when the row assigns nothing, which write() takes as already done.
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
        // originalKey() adds its binds after those of the assignments, matching the order of the
        // "?" marks. A new NAME for the row with ID 7 gives "SET NAME = ? WHERE ID = ?" with the
        // name first and 7 second.
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(target(), assignments.join(QStringLiteral(", ")), originalKey(row, binds));
    }

    // Writes name the table through writeTarget(), whereas the SELECT in currentValues() uses the
    // table's own name.
    QString target() const { return call_.writeTarget(layout_.table().name); }

    // The original values find the row even when the change moves its key. Only key columns enter
    // the condition; the other original values are not compared.
    QString originalKey(const DeltaRow& row, QList<QVariant>& binds) const {
        return layout_.keyCondition(
            [&](qsizetype field) { return valueAt(row.originalValues, field); }, engine_, binds);
    }

    ClientCall& call_;
    Engine engine_;
    const DeltaLayout& layout_;
};

QString refusedMessage(const ClientContext& client) {
    return QStringLiteral("El usuario %1 no tiene permiso para esta operación").arg(client.user);
}

// Without a default case, a compiler can warn when UpdateKind gains a member. Delete leaves the
// switch and shares the final return.
WriteKind writeKindOf(UpdateKind kind) {
    switch (kind) {
    case UpdateKind::Insert:
        return WriteKind::Insert;
    case UpdateKind::Modify:
        return WriteKind::Update;
    case UpdateKind::Delete:
        break;
    }
    return WriteKind::Delete;
}

// The rights of the table for one row, with the message the client sees; the engine refuses
// the same rows.
void requireRowRights(const ClientContext& client, const TableDef& table, UpdateKind kind,
                      const QHash<QString, Variant>& newValues,
                      const QHash<QString, Variant>& originalValues) {
    if (!mayWrite(client, table.name, writeKindOf(kind)))
        throw Exception(refusedMessage(client));
    const QString& userColumn = writeRuleOf(table.name).userColumn;
    const bool companies = belongsToCompany(table.name);
    // Both sides are tested, so a row can be moved neither into nor out of a company the client
    // lacks. A client with companies 1 and 2 that changes COD_EMPR from 3 to 2 is refused because
    // of the original 3. A null company is refused, while one that was not given passes this test.
    for (const auto* values : {&newValues, &originalValues}) {
        if (companies) {
            const Variant company = values->value(QStringLiteral("COD_EMPR"));
            if (!company.isEmpty() &&
                (company.isNull() || !client.companies.contains(company.toInt())))
                throw Exception(QStringLiteral("El usuario %1 no tiene permisos para la empresa %2")
                                    .arg(client.user, VarToStr(company)));
        }
        // compare() gives non-zero for different names, so the last test below holds when the row
        // belongs to someone else. Case and blanks at the ends do not count: "ANA " is the user
        // ana.
        if (!userColumn.isEmpty()) {
            const Variant owner = values->value(userColumn);
            // A new row always names its user.
            if ((!owner.isEmpty() || (kind == UpdateKind::Insert && values == &newValues)) &&
                (owner.isNull() ||
                 owner.toString().trimmed().compare(client.user.trimmed(), Qt::CaseInsensitive)))
                throw Exception(refusedMessage(client));
        }
    }
}

// A delta is written to the columns of one table, each named once.
void requireDeltaFields(const TableDef& table, const QList<FieldDef>& fields) {
    // byColumn() keeps one value per column, so with a repeated field the rights check would see
    // only one of the two values. A field unknown to the table would be dropped silently by the
    // statements built later.
    QSet<QString> seen;
    for (const FieldDef& field : fields) {
        const QString name = field.Name.trimmed().toUpper();
        if (!table.column(name))
            throw Exception(QStringLiteral("The field %1 is not a column of the table %2: the "
                                           "changes are not accepted")
                                .arg(field.Name, table.name));
        if (seen.contains(name))
            throw Exception(QStringLiteral("The field %1 appears twice in the changes: they are "
                                           "not accepted")
                                .arg(field.Name));
        seen.insert(name);
    }
}

// One row under a savepoint of its own, so that its failure leaves the others' work intact
// (PostgreSQL aborts the whole transaction on an error otherwise).
std::optional<ReconcileError> applyRow(ClientCall& call, RowWriter& writer,
                                       const DeltaLayout& layout, const DeltaRow& row, int index,
                                       const ClientContext* checkedClient) {
    ReconcileError error;
    error.row = index;
    error.kind = row.kind;
    if (checkedClient) {
        try {
            requireRowRights(*checkedClient, layout.table(), row.kind,
                             row.kind == UpdateKind::Delete ? QHash<QString, Variant>()
                                                            : layout.byColumn(row.newValues),
                             row.kind == UpdateKind::Insert ? QHash<QString, Variant>()
                                                            : layout.byColumn(row.originalValues));
        } catch (const Exception& refusal) {
            error.message = refusal.message();
            return error;
        }
    }
    call.savepoint(QStringLiteral("SAVEPOINT cnm_row"));
    try {
        if (writer.write(row) > 0) {
            call.savepoint(QStringLiteral("RELEASE SAVEPOINT cnm_row"));
            return std::nullopt;
        }
        error.message = notFoundMessage;
        error.currentValues = writer.currentValues(row);
    } catch (const Exception& failure) {
        error.message = failure.message();
    }
    call.savepoint(QStringLiteral("ROLLBACK TO SAVEPOINT cnm_row"));
    call.savepoint(QStringLiteral("RELEASE SAVEPOINT cnm_row"));
    return error;
}

} // namespace

ProviderEngine::ProviderEngine(Database& database, ClientChecks checks)
    : database_(database), checkBeforeEngine_(checks == ClientChecks::BeforeEngine) {}

DataPacket ProviderEngine::getRecords(const ClientContext& client, const QString& provider,
                                      const QString& commandText,
                                      const QList<ProviderParam>& params, int maxRows) {
    const ProviderDef& def = providerNamed(provider);
    const QString sql = statementFor(def, commandText);
    requireStatementLength(sql, database_.limits());
    if (checkBeforeEngine_)
        requireSingleReadStatement(sql);
    const TableDef* table = tableOfRows(def, sql);
    const PositionalStatement statement = toPositional(sql);
    const QList<QVariant> values = boundParams(statement, params, database_.engine());
    ClientCall call(database_, client, ClientWork::Read);
    const std::unique_ptr<ClientRows> rows = call.read(statement.sql, values);
    return readPacket(*rows, table, maxRows, database_.limits());
}

QList<ReconcileError> ProviderEngine::applyUpdates(const ClientContext& client,
                                                   const QString& provider, const Delta& delta,
                                                   int maxErrors, const QString& commandText) {
    const ProviderDef& def = providerNamed(provider);
    requireStatementLength(commandText, database_.limits());
    const TableDef& table = tableOfUpdates(def, commandText, checkBeforeEngine_);
    requireDeltaFields(table, delta.fields);
    const DeltaLayout layout(table, delta.fields);
    ClientCall call(database_, client, ClientWork::Write);
    // Holds references to the call and the layout, so both are declared before it.
    RowWriter writer(call, database_.engine(), layout);
    QList<ReconcileError> errors;
    for (int i = 0; i < delta.rows.size(); ++i) {
        std::optional<ReconcileError> error = applyRow(call, writer, layout, delta.rows[i], i,
                                                       checkBeforeEngine_ ? &client : nullptr);
        if (!error)
            continue;
        errors.append(std::move(*error));
        // With maxErrors 0 the first error ends the work; with 2, the third does. The errors
        // returned then include the one that went over the limit.
        if (maxErrors >= 0 && errors.size() > maxErrors)
            return errors; // the call rolls back
    }
    // Also reached with errors within the limit: the rows that succeeded are kept and the failed
    // ones are reported.
    call.commit();
    return errors;
}

int ProviderEngine::executeChange(const ClientContext& client, const QString& sql,
                                  const QList<Variant>& values) {
    requireStatementLength(sql, database_.limits());
    if (checkBeforeEngine_) {
        const ChangeStatement change = requireSingleChangeStatement(sql);
        // Only the right on the table is tested here, since the statement does not say which rows
        // it will touch.
        if (!mayWrite(client, change.table,
                      change.kind == ChangeKind::Update ? WriteKind::Update : WriteKind::Delete))
            throw Exception(refusedMessage(client));
    }
    const PositionalStatement statement = toPositional(sql);
    // Gives, for each "?" of the positional statement, the index of its value. "SET A = ?, B = :X
    // WHERE C = :x" gives [0, 1, 1]: `taken` ends at 2, so two values are expected and three are
    // bound.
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
    // Missing and surplus values are both refused, which also keeps the indexes below in range.
    if (values.size() != taken)
        throw Exception(QStringLiteral("The statement takes %1 values but %2 were given")
                            .arg(taken)
                            .arg(values.size()));
    const Engine engine = database_.engine();
    QList<QVariant> binds;
    // The values are not matched to columns, so no column type is available for the conversion.
    for (qsizetype index : valueOfMarker)
        binds.append(toSqlValue(values[index], FieldType::Unknown, engine));
    ClientCall call(database_, client, ClientWork::Change);
    const int changed = call.run(call.newQuery(), statement.sql, binds);
    call.commit();
    return changed;
}

} // namespace cnm::server
