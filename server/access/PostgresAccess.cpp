#include "server/access/PostgresAccess.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "server/ServerLog.h"
#include "server/SqlQuery.h"
#include "server/access/TableRights.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlError>

namespace cnm::server {
namespace {

// The digest of the access statements the database last ran, so that a start runs them only
// when they changed.
constexpr char accessScriptTable[] = "ZV_ACCES";

// What of the engine lets a role end other backends of its own, change the settings that a
// connection keeps for the calls of other users after its own, or read the statements that
// those other calls run now.
struct EnginePrivilege {
    const char* object; // as GRANT and REVOKE name it
    const char* check;  // the has_..._privilege function that tells whether a role has it
    const char* privilege;
};
const EnginePrivilege restrictedPrivileges[] = {
    {"FUNCTION pg_catalog.pg_terminate_backend(integer, bigint)", "function", "EXECUTE"},
    {"FUNCTION pg_catalog.pg_cancel_backend(integer)", "function", "EXECUTE"},
    {"FUNCTION pg_catalog.set_config(text, text, boolean)", "function", "EXECUTE"},
    {"FUNCTION pg_catalog.pg_stat_get_activity(integer)", "function", "EXECUTE"},
    {"TABLE pg_catalog.pg_stat_activity", "table", "SELECT"},
};

QString identifier(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw Exception(QStringLiteral("The database name %1 is not a plain identifier (letters, "
                                       "digits and _)")
                            .arg(name));
    return u'"' + name + u'"';
}

// Statements that take no values: PostgreSQL prepares no DDL.
void execute(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw EDatabaseError(QStringLiteral("%1\n%2").arg(query.lastError().text(), sql));
}

bool single(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query = runQuery(db, sql, values);
    return query.next() && query.value(0).toBool();
}

void ensureRole(QSqlDatabase& owner, const DatabaseUrl& url, const QString& role) {
    const QString name = url.clientRole();
    QSqlQuery found = runQuery(owner,
                               QStringLiteral("SELECT rolsuper, rolbypassrls, rolcreaterole, "
                                              "rolcreatedb, pg_has_role(rolname, current_user, "
                                              "'USAGE'), rolname = current_user FROM pg_roles "
                                              "WHERE rolname = ?"),
                               {name});
    if (found.next()) {
        for (int i = 0; i < 6; ++i)
            if (found.value(i).toBool())
                throw Exception(QStringLiteral("The database role %1 of client statements may "
                                               "do more than read and write rows (superuser, "
                                               "row-security bypass, role or database creation, "
                                               "or the owner's own rights): give client "
                                               "statements a plain login role of their own "
                                               "(setting CNMRUVEL_CLIENT_DB_USER)")
                                    .arg(name));
        return;
    }
    if (!single(owner, QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE "
                                      "rolname = current_user")))
        throw Exception(QStringLiteral("The database role %1 of client statements does not "
                                       "exist, and %2 may not create it. As the PostgreSQL "
                                       "superuser run: CREATE ROLE %1 LOGIN PASSWORD '...'; "
                                       "and give the password to the server in "
                                       "CNMRUVEL_CLIENT_DB_PASSWORD")
                            .arg(name, url.user));
    QString password;
    if (!url.clientPassword.isEmpty()) {
        QSqlQuery literal =
            runQuery(owner, QStringLiteral("SELECT quote_literal(?)"), {url.clientPassword});
        literal.next();
        password = QStringLiteral(" PASSWORD ") + literal.value(0).toString();
    }
    execute(owner, QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                  "NOINHERIT NOREPLICATION NOBYPASSRLS%2")
                       .arg(role, password));
    qCInfo(serverLog) << "created the database role" << name << "for client statements";
}

// The client of the calling backend, as the server wrote it before the call.
void createContext(QStringList& script, const QString& role) {
    const QString table = QString::fromLatin1(clientContextTable);
    script.append(QStringLiteral("CREATE UNLOGGED TABLE IF NOT EXISTS %1 (PID INTEGER PRIMARY "
                                 "KEY, COD_USUA VARCHAR(8) NOT NULL, COMPANIES SMALLINT[] NOT "
                                 "NULL, WRITES TEXT[] NOT NULL)")
                      .arg(table));
    // Each client connection reads its own row and nothing else; only the owner writes them.
    // The policies read it with the caller's rights, in sub-queries the engine runs once per
    // statement.
    script.append(QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table));
    script.append(QStringLiteral("DROP POLICY IF EXISTS cnm_own ON %1").arg(table));
    script.append(QStringLiteral("CREATE POLICY cnm_own ON %1 FOR SELECT TO %2 USING (PID = "
                                 "pg_backend_pid())")
                      .arg(table, role));
    script.append(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, role));
    const QString header = QStringLiteral("STABLE SECURITY INVOKER AS $body$ ");
    const QString row =
        QStringLiteral("FROM public.%1 WHERE PID = pg_backend_pid()").arg(table.toLower());
    // Raises instead of answering false, so that a write the rights refuse fails with a
    // clear message instead of changing no row.
    script.append(QStringLiteral("CREATE OR REPLACE FUNCTION cnm_client_may(wanted TEXT) "
                                 "RETURNS BOOLEAN LANGUAGE plpgsql ") +
                  header +
                  QStringLiteral("BEGIN IF COALESCE((SELECT wanted = ANY (WRITES) %1), "
                                 "false) THEN RETURN true; END IF; RAISE EXCEPTION USING "
                                 "ERRCODE = 'insufficient_privilege', MESSAGE = 'the "
                                 "user''s rights do not allow the write ' || wanted; "
                                 "END $body$")
                      .arg(row));
    script.append(QStringLiteral("REVOKE ALL ON FUNCTION cnm_client_may(TEXT) FROM PUBLIC"));
    script.append(QStringLiteral("GRANT EXECUTE ON FUNCTION cnm_client_may(TEXT) TO %1").arg(role));
}

QString policyCondition(const TableDef& table, const QString& rowUser, const QString& may) {
    const QString own = QStringLiteral("(SELECT %2 FROM public.%1 WHERE PID = pg_backend_pid())")
                            .arg(QString::fromLatin1(clientContextTable).toLower());
    QStringList parts;
    if (!may.isEmpty())
        parts.append(QStringLiteral("(SELECT cnm_client_may('%1'))").arg(may));
    if (belongsToCompany(table.name))
        parts.append(QStringLiteral("COD_EMPR = ANY (CAST(%1 AS SMALLINT[]))")
                         .arg(own.arg(QStringLiteral("COMPANIES"))));
    if (!rowUser.isEmpty())
        parts.append(QStringLiteral("UPPER(TRIM(%1)) = %2")
                         .arg(rowUser, own.arg(QStringLiteral("COD_USUA"))));
    return parts.isEmpty() ? QStringLiteral("true") : parts.join(QStringLiteral(" AND "));
}

void grantTable(QStringList& script, const TableDef& table, const QString& role) {
    const QStringList hidden = hiddenColumns(table.name);
    QStringList all;
    QStringList visible;
    for (const ColumnDef& column : table.columns) {
        all.append(column.name);
        if (!hidden.contains(column.name))
            visible.append(column.name);
    }
    script.append(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(table.name, role));
    script.append(
        QStringLiteral("REVOKE ALL (%1) ON %2 FROM %3").arg(all.join(u','), table.name, role));
    if (hidden.isEmpty())
        script.append(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table.name, role));
    else
        script.append(QStringLiteral("GRANT SELECT (%1) ON %2 TO %3")
                          .arg(visible.join(u','), table.name, role));

    script.append(QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table.name));
    for (const char* policy : {"cnm_read", "cnm_insert", "cnm_update", "cnm_delete"})
        script.append(QStringLiteral("DROP POLICY IF EXISTS %1 ON %2")
                          .arg(QLatin1String(policy), table.name));
    script.append(QStringLiteral("CREATE POLICY cnm_read ON %1 FOR SELECT TO %2 USING (%3)")
                      .arg(table.name, role, policyCondition(table, {}, {})));

    // Each write the rules allow anybody: its grant, and its policy, which checks the row
    // (the new row for an insert, the row found and the row it becomes for an update).
    const WriteRule& rule = writeRuleOf(table.name);
    const std::pair<WriteKind, const char*> writes[] = {{WriteKind::Insert, "INSERT"},
                                                        {WriteKind::Update, "UPDATE"},
                                                        {WriteKind::Delete, "DELETE"}};
    for (const auto& [kind, name] : writes) {
        if (rule.need(kind).who == WriteRule::Who::Nobody)
            continue;
        const QString command = QLatin1String(name);
        const QString allowed =
            policyCondition(table, rule.userColumn, writeGrant(table.name, kind));
        const QString clauses =
            kind == WriteKind::Insert ? QStringLiteral("WITH CHECK (%1)").arg(allowed)
            : kind == WriteKind::Delete
                ? QStringLiteral("USING (%1)").arg(allowed)
                : QStringLiteral("USING (%1) WITH CHECK (%2)")
                      .arg(allowed, policyCondition(table, rule.userColumn, {}));
        script.append(QStringLiteral("GRANT %1 ON %2 TO %3").arg(command, table.name, role));
        script.append(QStringLiteral("CREATE POLICY cnm_%1 ON %2 FOR %3 TO %4 %5")
                          .arg(command.toLower(), table.name, command, role, clauses));
    }
}

// A role reaches the backends of its own role, which are all the server's client connections:
// only the superuser can take that away from everybody in this database (the owner keeps
// what it had).
void restrictEnginePrivileges(QSqlDatabase& owner, const DatabaseUrl& url, const QString& role) {
    const bool superuser =
        single(owner, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"));
    QStringList left;
    for (const EnginePrivilege& restricted : restrictedPrivileges) {
        const QString object = QLatin1String(restricted.object);
        const QString privilege = QLatin1String(restricted.privilege);
        if (superuser) {
            execute(owner, QStringLiteral("REVOKE %1 ON %2 FROM PUBLIC").arg(privilege, object));
            execute(owner, QStringLiteral("GRANT %1 ON %2 TO CURRENT_USER").arg(privilege, object));
        }
        const QString name = object.mid(object.indexOf(u' ') + 1);
        if (single(owner,
                   QStringLiteral("SELECT has_%1_privilege(?, ?, ?)")
                       .arg(QLatin1String(restricted.check)),
                   {url.clientRole(), name, privilege}))
            left.append(QStringLiteral("REVOKE %1 ON %2 FROM PUBLIC;").arg(privilege, object));
    }
    if (!left.isEmpty())
        qCWarning(serverLog).noquote()
            << "the client role" << role << "may still end or watch the server's other "
            << "connections or change their settings; as the PostgreSQL superuser run in the "
            << "database" << url.database << ":" << left.join(u' ');
}

} // namespace

void preparePostgresClientAccess(QSqlDatabase& owner, const DatabaseUrl& url) {
    const QString role = identifier(url.clientRole());
    ensureRole(owner, url, role);
    QStringList script{
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(identifier(url.database), role),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role),
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(role),
    };
    createContext(script, role);
    for (const TableDef& table : tableCatalogue())
        if (table.store == TableStore::Shared)
            grantTable(script, table, role);
    // Row security and policies take every table's exclusive lock: they are run again only when
    // this code asks for other ones than the database has, never while other servers on the
    // database serve clients.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(script.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex());
    execute(owner, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (SCRIPT VARCHAR(64) NOT NULL)")
                       .arg(accessScriptTable));
    QSqlQuery stored =
        runQuery(owner, QStringLiteral("SELECT SCRIPT FROM %1").arg(accessScriptTable));
    if (!stored.next() || stored.value(0).toString() != digest) {
        for (const QString& statement : script)
            execute(owner, statement);
        execute(owner, QStringLiteral("DELETE FROM %1").arg(accessScriptTable));
        runQuery(owner, QStringLiteral("INSERT INTO %1 (SCRIPT) VALUES (?)").arg(accessScriptTable),
                 {digest});
        qCInfo(serverLog) << "gave the client role" << url.clientRole() << "its access";
    }
    runQuery(owner, QStringLiteral("DELETE FROM %1 WHERE PID NOT IN (SELECT pid FROM "
                                   "pg_stat_activity)")
                        .arg(clientContextTable));
    restrictEnginePrivileges(owner, url, role);
}

} // namespace cnm::server
