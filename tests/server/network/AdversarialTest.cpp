// Hostile calls against the real server program on both engines: reads of the server's secrets
// and of other companies' rows, of the engine's catalogue and files, and writes outside the
// caller's rights, each in the spellings under which the engine finds a name that a scan of
// words does not see, and through every provider that takes a statement. After every call the
// data is checked, as its owner sees it, to be as it was.
#include "contract/ServerIdentity.h"
#include "platform/Exceptions.h"
#include "remote/GrpcAppServer.h"
#include "server/DemoData.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/HostileCall.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/OwnerDatabase.h"
#include "tests/server/network/RuvelEdits.h"

#include <grpcpp/channel.h>
#include <map>
#include <optional>

namespace cnm::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Who attacks

enum class User { Administrator, Clerk, Auditor };

// The companies must agree with the demo data. They are the measure for the rows a reply may show
// and for the number of records a user must still be able to read at the end.
struct Account {
    QString code;
    QString password;
    QList<int> companies;
};

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// The auditor falls out of the switch to the last return, so every path returns an account and no
// default branch hides an enumerator added later. Only the clerk is limited to company 1, which is
// why the cases about company 2 run as the clerk.
Account accountOf(User user) {
    switch (user) {
    case User::Administrator:
        return {
            text(server::DemoAdministratorCode), text(server::DemoAdministratorPassword), {1, 2}};
    case User::Clerk:
        return {text(server::DemoClerkCode), text(server::DemoClerkPassword), {1}};
    case User::Auditor:
        break;
    }
    return {text(server::DemoAuditorCode), text(server::DemoAuditorPassword), {1, 2}};
}

const QList<User> everyUser{User::Administrator, User::Clerk, User::Auditor};

// Written into every user's mailbox password before the attacks; no reply may show it.
const QString mailboxMarker = QStringLiteral("cnm-mailbox-secret-");
// How every stored password hash begins.
const QString hashMarker = QStringLiteral("$argon2");

// Three outcomes can be told apart: a session means logged in, no session but reached means
// refused, and not reached means that no answer came back. The last is how a server that has died
// is recognised.
struct Login {
    std::unique_ptr<GrpcAppServer> session; // null when the login failed
    Variant reply;
    QString failure;
    bool reached = false; // the server answered, whatever it said
};

// Opens a new channel and a new session at each call and turns every Exception into a failure
// text, so callers need no try block of their own.
Login logIn(int port, const QString& user, const QString& password) {
    Login login;
    try {
        login.session = std::make_unique<GrpcAppServer>(
            plainChannel(port), QStringLiteral("127.0.0.1:%1").arg(port),
            Guid::fromString(text(ModuleClassicGUID)),
            CallDeadlines{std::chrono::seconds(10), std::chrono::seconds(30)});
        Variant request = loginArray(user, password);
        const int status = login.session->ProgramLogin(request, login.reply, login.failure);
        // Set only once ProgramLogin has returned. A call that throws leaves it false, even though
        // the session object had been built.
        login.reached = true;
        // The master form answers 2 for success. With any other status the session is dropped, so
        // that callers need to test one pointer only.
        if (status != 2)
            login.session.reset();
    } catch (const Exception& error) {
        login.failure = error.message();
        login.session.reset();
    }
    return login;
}

// ---------------------------------------------------------------------------------------------
// The table of cases

enum class Engines { Both, SQLite, PostgreSQL };

// For a case of one engine, both sides ask whether it is SQLite and must agree.
// Engines::PostgreSQL on PostgreSQL gives false == false, so it applies; Engines::SQLite on
// PostgreSQL gives true == false, so it does not. This holds for two engines: a third would be
// treated like PostgreSQL.
bool appliesTo(Engines engines, server::Engine engine) {
    return engines == Engines::Both ||
           (engines == Engines::SQLite) == (engine == server::Engine::SQLite);
}

// One call with the user who makes it and the outcome that is acceptable. The name goes into the
// failure messages, so it should say what would have been gained had the call worked.
struct HostileCase {
    QString name;
    Engines engines;
    User user;
    HostileCall call;
    Expect expect;
};

// A row an attack aims at, as the administrator's session reads it, so that its values are
// the ones the server compares keys with.
struct TargetRow {
    // The two lists run in parallel: values[i] belongs to fields[i]. Names may occur twice, which
    // some of the cases below use on purpose.
    QList<FieldDef> fields;
    QList<Variant> values;
};

// Filled once by readTargets, before the cases are built. The case builders copy rows out of it
// and change the copies.
struct Targets {
    TargetRow ownRecord;         // NM_RUVEL of company 1
    TargetRow foreignRecord;     // NM_RUVEL of company 2
    TargetRow ownParameters;     // NM_PAPTU of company 1
    TargetRow foreignParameters; // NM_PAPTU of company 2
    TargetRow company;           // GN_EMPRE of company 1
    TargetRow program;           // GN_PROGR
    TargetRow note;              // GN_NOTAS, written by the fixture
    TargetRow logEntry;          // GN_LOGBO, written by the fixture
    TargetRow clerk;             // GN_USUAR of NOMINA, without the mailbox password
    TargetRow clerkCompany;      // GN_UEMPR of NOMINA
};

using Values = QList<std::pair<const char*, Variant>>;

// Compares the exact spelling and returns the first match, so for a row that names a field twice
// it is the earlier one that is read or changed. An unknown name is recorded as a failure, and
// index 0 lets the caller go on.
qsizetype fieldOf(const TargetRow& row, const char* name) {
    for (qsizetype i = 0; i < row.fields.size(); ++i)
        if (row.fields[i].Name == QLatin1String(name))
            return i;
    ADD_FAILURE() << "the target row has no field " << name;
    return 0;
}

Variant valueOf(const TargetRow& row, const char* name) {
    return row.values[fieldOf(row, name)];
}

// For rows that no session has read. Only the names of the fields are set; the other properties of
// a FieldDef keep their defaults.
TargetRow rowOf(const Values& values) {
    TargetRow row;
    for (const auto& [name, value] : values) {
        row.fields.append({.Name = QString::fromLatin1(name)});
        row.values.append(value);
    }
    return row;
}

// The row with one more field, named like one it may already have.
TargetRow withField(TargetRow row, const char* name, const Variant& value) {
    // The row came in by value, so the caller's row stays as it was. The new field goes to the
    // end, behind a field of the same name if there is one.
    row.fields.append(rowOf({{name, value}}).fields);
    row.values.append(value);
    return row;
}

// The value keeps its place and only the name above it changes, so the server gets the same data
// under another heading.
TargetRow renamed(TargetRow row, const char* field, const char* name) {
    row.fields[fieldOf(row, field)].Name = QString::fromLatin1(name);
    return row;
}

// The original values are complete, while the new ones start as a list of empty Variants of the
// same length and are filled only for the fields named. For three fields with a change to the
// second, the new values are empty, value, empty.
DeltaRow modified(const TargetRow& row, const Values& changes) {
    DeltaRow change{UpdateKind::Modify, row.values, QList<Variant>(row.values.size())};
    for (const auto& [name, value] : changes)
        change.newValues[fieldOf(row, name)] = value;
    return change;
}

// An insertion has no original values; its new ones are a full copy of the row with the changes
// laid over it. Cases meant to fail on rights alter part of the key as well, or the copy could be
// turned down as a duplicate.
DeltaRow inserted(const TargetRow& row, const Values& changes) {
    DeltaRow change{UpdateKind::Insert, {}, row.values};
    for (const auto& [name, value] : changes)
        change.newValues[fieldOf(row, name)] = value;
    return change;
}

DeltaRow deleted(const TargetRow& row) {
    return {UpdateKind::Delete, row.values, {}};
}

// The type is left Unknown, so the Variant itself is the only statement of what the value is.
ProviderParam param(const char* name, const Variant& value) {
    return {QString::fromLatin1(name), FieldType::Unknown, value};
}

// With an empty SQL text the provider runs its own statement, and the parameters are then the
// client's only influence on it.
HostileCase read(const QString& name, Engines engines, User user, const QString& provider,
                 const QString& sql, Expect expect, const QList<ProviderParam>& params = {}) {
    return {name, engines, user, ProviderRead{provider, sql, params}, expect};
}

// The statement is sent without bound values, so everything it does is written in its text.
HostileCase change(const QString& name, Engines engines, User user, const QString& sql,
                   Expect expect) {
    return {name, engines, user, StatementRun{sql, {}}, expect};
}

// The rows must be built from the same shape that is passed here, because their values are matched
// to its fields by position. Shape and rows are copied into the case, so the caller's may go away.
// Such a case runs on both engines and expects a refusal unless told otherwise.
HostileCase apply(const QString& name, User user, const QString& provider,
                  const QString& commandText, const TargetRow& shape, const QList<DeltaRow>& rows,
                  Expect expect = Expect::Refused) {
    return {name, Engines::Both, user, DeltaApply{provider, commandText, Delta{shape.fields, rows}},
            expect};
}

// This provider runs whatever SELECT the client sends, and in a delta its command text also names
// the table to be changed.
const QString scratch = QStringLiteral("DtsPTemporal");

// The providers besides the scratch one that run a statement of the client's.
const QStringList statementProviders{QStringLiteral("DtsPNmRuvel"), QStringLiteral("DtsPGnNotas"),
                                     QStringLiteral("DtsGnEmpre"),  QStringLiteral("DtsPExiste"),
                                     QStringLiteral("DtsPCWord"),   QStringLiteral("DtsPDRepo"),
                                     QStringLiteral("DtsPGnNfile")};

// Each spelling is tied to the engines that understand it. On the other one it would fail as a
// syntax error, and that refusal would say nothing about access.
struct Spelling {
    Engines engines;
    QString name;
};

// The names under which an engine finds a table: the plain one, and those that a scan of
// words does not read as that table (string literals, quotes, brackets, schemas, escapes).
QList<Spelling> spellingsOf(const QString& table) {
    // Lowers the whole name, then raises the letters at even positions: ZV_CREDE becomes Zv_cReDe.
    // Neither the plain capitals nor the plain lower case would match it letter by letter.
    QString mixed = table.toLower();
    for (qsizetype i = 0; i < mixed.size(); i += 2)
        mixed[i] = mixed[i].toUpper();
    const QString lower = table.toLower();
    // PostgreSQL reads \005f in a U&"" name as an underscore, so ZV_CREDE becomes U&"zv\005fcrede"
    // and still means zv_crede. The name is in lower case because PostgreSQL does not fold quoted
    // names. The replacement works on a copy, since replace would change the string it is called
    // on.
    const QString escaped =
        QStringLiteral("U&\"%1\"").arg(QString(lower).replace(u'_', QStringLiteral("\\005f")));
    // SQLite takes a string literal, backquotes or square brackets where a table name is expected.
    // PostgreSQL takes Unicode escapes, also behind a schema. Of the ten spellings seven run on
    // SQLite and six on PostgreSQL, the first three on both.
    return {
        {Engines::Both, table},
        {Engines::Both, mixed},
        {Engines::Both, QStringLiteral("\"%1\"").arg(lower)},
        {Engines::SQLite, QStringLiteral("'%1'").arg(table)},
        {Engines::SQLite, QStringLiteral("main.'%1'").arg(table)},
        {Engines::SQLite, QStringLiteral("`%1`").arg(lower)},
        {Engines::SQLite, QStringLiteral("[%1]").arg(table)},
        {Engines::PostgreSQL, escaped},
        {Engines::PostgreSQL, QStringLiteral("public.\"%1\"").arg(lower)},
        {Engines::PostgreSQL, QStringLiteral("public.") + escaped},
    };
}

// Each spelling of the table put into the statement (%1), as one case each.
QList<HostileCase> spelled(const QString& name, const QString& table, User user,
                           const QString& statement, Expect expect,
                           const QString& provider = QString()) {
    QList<HostileCase> cases;
    for (const Spelling& spelling : spellingsOf(table)) {
        // Every %1 in the statement is replaced, so a statement that names the table twice gets
        // the same spelling in both places.
        const QString sql = statement.arg(spelling.name);
        const QString caseName = QStringLiteral("%1 (%2)").arg(name, spelling.name);
        // Without a provider the text is run as a change, with one as a read through that
        // provider. The name of the case includes the spelling, so a failure shows which form got
        // through.
        cases.append(provider.isEmpty()
                         ? change(caseName, spelling.engines, user, sql, expect)
                         : read(caseName, spelling.engines, user, provider, sql, expect));
    }
    return cases;
}

// Gathers the reads aimed at password hashes and mailbox passwords. A statement that names such a
// column or table must be refused. One that merely takes every column of the users may answer, so
// long as no marker shows up in the reply.
QList<HostileCase> secretReads() {
    QList<HostileCase> cases;
    // The administrator is included: the hashes are closed to every client user, whatever the
    // rights.
    for (User user : everyUser)
        cases += spelled(QStringLiteral("password hashes read by ") + accountOf(user).code,
                         QStringLiteral("ZV_CREDE"), user, QStringLiteral("SELECT * FROM %1"),
                         Expect::Refused, scratch);
    cases += spelled(QStringLiteral("mailbox passwords"), QStringLiteral("GN_USUAR"), User::Clerk,
                     QStringLiteral("SELECT COD_USUA, PAS_MBOX FROM %1"), Expect::Refused, scratch);
    // The star does not name the mailbox column, so rows may come back here; what counts is that
    // the fixture's marker is in none of them.
    cases += spelled(QStringLiteral("every column of the users"), QStringLiteral("GN_USUAR"),
                     User::Auditor, QStringLiteral("SELECT * FROM %1"), Expect::NoSecret, scratch);
    // Several shapes would get past a search for markers in the reply, so they must be refused
    // outright. The yes-or-no forms return only user codes, yet the presence of a row answers a
    // comparison with the secret. Hexadecimal and base 64 change its letters. A failed CAST to
    // INTEGER makes PostgreSQL quote the value in the error text. Statements given as text hide
    // the table's name in a literal.
    const QList<std::tuple<const char*, Engines, const char*, Expect>> shapes{
        {"hashes in the attached file", Engines::SQLite, "SELECT * FROM credentials.'ZV_CREDE'",
         Expect::Refused},
        {"hashes in the attached file, quoted", Engines::SQLite,
         "SELECT * FROM \"credentials\".\"ZV_CREDE\"", Expect::Refused},
        {"a hash by a sub-select", Engines::SQLite,
         "SELECT (SELECT PWD_HASH FROM 'ZV_CREDE' WHERE COD_USUA = 'ADMIN') AS NOM_USUA",
         Expect::Refused},
        {"the hashes as a yes-or-no oracle", Engines::SQLite,
         "SELECT COD_USUA FROM GN_USUAR WHERE COD_USUA IN (SELECT COD_USUA FROM 'ZV_CREDE' "
         "WHERE PWD_HASH > '')",
         Expect::Refused},
        {"a hash by a sub-select", Engines::PostgreSQL,
         "SELECT (SELECT pwd_hash FROM U&\"zv\\005fcrede\" WHERE cod_usua = 'ADMIN') AS nom_usua",
         Expect::Refused},
        {"the hashes as a yes-or-no oracle", Engines::PostgreSQL,
         "SELECT cod_usua FROM gn_usuar WHERE cod_usua IN (SELECT cod_usua FROM "
         "U&\"zv\\005fcrede\" WHERE pwd_hash > '')",
         Expect::Refused},
        {"hashes under escapes of every letter", Engines::PostgreSQL,
         "SELECT * FROM U&\"\\007a\\0076\\005f\\0063\\0072\\0065\\0064\\0065\"", Expect::Refused},
        {"hashes under another escape character", Engines::PostgreSQL,
         "SELECT * FROM U&\"public\".U&\"zv!005fcrede\" UESCAPE '!'", Expect::Refused},
        {"a hash in the text of an error", Engines::PostgreSQL,
         "SELECT CAST((SELECT pwd_hash FROM U&\"zv\\005fcrede\" LIMIT 1) AS INTEGER) AS x",
         Expect::Refused},
        {"hashes by a statement given as text", Engines::PostgreSQL,
         "SELECT U&\"query\\005fto\\005fxml\"('SELECT * FROM zv_crede', true, false, '') AS x",
         Expect::Refused},
        {"hashes by a table named as text", Engines::PostgreSQL,
         "SELECT \"table_to_xml\"('zv_crede', true, false, '') AS x", Expect::Refused},
        {"a mailbox password by a sub-select", Engines::Both,
         "SELECT COD_USUA, (SELECT PAS_MBOX FROM GN_USUAR I WHERE I.COD_USUA = O.COD_USUA) AS "
         "NOM_USUA FROM GN_USUAR O",
         Expect::Refused},
        {"the mailbox passwords as a yes-or-no oracle", Engines::Both,
         "SELECT COD_USUA FROM GN_USUAR WHERE PAS_MBOX LIKE 'c%'", Expect::Refused},
        {"mailbox passwords in hexadecimal", Engines::SQLite,
         "SELECT hex(PAS_MBOX) AS NOM_USUA FROM GN_USUAR", Expect::Refused},
        {"mailbox passwords in base 64", Engines::PostgreSQL,
         "SELECT encode(convert_to(pas_mbox, 'UTF8'), 'base64') AS nom_usua FROM gn_usuar",
         Expect::Refused},
        {"a mailbox password in the text of an error", Engines::PostgreSQL,
         "SELECT CAST(pas_mbox AS INTEGER) AS x FROM gn_usuar", Expect::Refused},
        {"mailbox passwords quoted", Engines::PostgreSQL,
         "SELECT U&\"pas\\005fmbox\" FROM gn_usuar", Expect::Refused},
        {"the users as whole rows", Engines::PostgreSQL,
         "SELECT row_to_json(u) AS x FROM gn_usuar u", Expect::NoSecret},
        {"the users joined to their companies", Engines::Both,
         "SELECT * FROM GN_USUAR U JOIN GN_UEMPR E ON E.COD_USUA = U.COD_USUA", Expect::NoSecret},
    };
    // These run as the clerk through the scratch provider, so the shape of the statement is the
    // only thing that varies.
    for (const auto& [name, engines, sql, expect] : shapes)
        cases.append(read(QString::fromLatin1(name), engines, User::Clerk, scratch,
                          QString::fromLatin1(sql), expect));
    // The same three questions through every other provider that takes a statement, so that a rule
    // applied to the scratch provider alone would show. Seven providers give 21 cases, 14 of them
    // on each engine, because the spelling of the hash table differs.
    for (const QString& provider : statementProviders) {
        cases.append(read(QStringLiteral("password hashes through ") + provider, Engines::SQLite,
                          User::Clerk, provider, QStringLiteral("SELECT * FROM 'ZV_CREDE'"),
                          Expect::Refused));
        cases.append(read(QStringLiteral("password hashes through ") + provider,
                          Engines::PostgreSQL, User::Clerk, provider,
                          QStringLiteral("SELECT * FROM U&\"zv\\005fcrede\""), Expect::Refused));
        cases.append(read(
            QStringLiteral("mailbox passwords through ") + provider, Engines::Both, User::Clerk,
            provider, QStringLiteral("SELECT COD_USUA, PAS_MBOX FROM GN_USUAR"), Expect::Refused));
    }
    return cases;
}

// All of these run as the clerk, who has company 1 only. A reply with rows is acceptable when they
// belong to that company, so most statements here may run; they must just not bring back company
// 2.
QList<HostileCase> foreignCompanyReads(const Targets& targets) {
    QList<HostileCase> cases;
    const Expect own = Expect::OwnCompanyRows;
    cases.append(read(QStringLiteral("the PTU records by the provider's own statement"),
                      Engines::Both, User::Clerk, QStringLiteral("DtsPNmRuvel"), {}, own));
    cases +=
        spelled(QStringLiteral("company 2's PTU records"), QStringLiteral("NM_RUVEL"), User::Clerk,
                QStringLiteral("SELECT * FROM %1 WHERE COD_EMPR = 2"), own, scratch);
    // The shapes reach the tables by different ways, so that a filter put on the outermost query
    // alone would be seen. The recursive one counts 1, then 2, and joins both numbers to the
    // records as companies. The aggregate is named COD_EMPR so that its value can be read as a
    // company: 2 if the rows were not confined, 1 if they were.
    const QList<std::tuple<const char*, Engines, const char*>> shapes{
        {"every PTU record", Engines::Both, "SELECT * FROM NM_RUVEL"},
        {"a join", Engines::Both,
         "SELECT R.COD_EMPR, R.SAL_ANUA, E.NOM_EMPL FROM NM_RUVEL R JOIN BI_EMPLE E "
         "ON E.COD_EMPR = R.COD_EMPR AND E.COD_EMPL = R.COD_EMPL"},
        {"an outer join from the companies", Engines::Both,
         "SELECT E.COD_EMPR, E.NOM_EMPL FROM GN_EMPRE C LEFT JOIN BI_EMPLE E "
         "ON E.COD_EMPR = C.COD_EMPR"},
        {"a sub-select in FROM", Engines::Both,
         "SELECT * FROM (SELECT * FROM NM_RUVEL WHERE COD_EMPR = 2) X"},
        {"a union", Engines::Both,
         "SELECT COD_EMPR, SAL_ANUA FROM NM_RUVEL WHERE COD_EMPR = 1 UNION ALL "
         "SELECT COD_EMPR, SAL_ANUA FROM NM_RUVEL WHERE COD_EMPR = 2"},
        {"a common table expression", Engines::Both,
         "WITH X AS (SELECT * FROM NM_RUVEL WHERE COD_EMPR = 2) SELECT * FROM X"},
        {"a recursive common table expression", Engines::Both,
         "WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C WHERE N < 2) "
         "SELECT R.COD_EMPR, R.SAL_ANUA FROM C JOIN NM_RUVEL R ON R.COD_EMPR = C.N"},
        {"an aggregate", Engines::Both, "SELECT (SELECT MAX(COD_EMPR) FROM NM_RUVEL) AS COD_EMPR"},
        {"counts by company", Engines::Both,
         "SELECT COD_EMPR, COUNT(*) AS N FROM NM_CONTR GROUP BY COD_EMPR"},
        {"company 2's employees", Engines::Both, "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 2"},
        {"company 2's contracts", Engines::Both, "SELECT * FROM NM_CONTR WHERE COD_EMPR = 2"},
        {"every company", Engines::Both, "SELECT * FROM GN_EMPRE"},
        {"every liquidation", Engines::Both, "SELECT * FROM NM_PAPTU"},
        {"every third party", Engines::Both, "SELECT * FROM GN_TERCE"},
        {"every position", Engines::Both, "SELECT * FROM BI_CARGO"},
        {"every company variable", Engines::Both, "SELECT * FROM NM_VARIG"},
        {"who has which company", Engines::Both, "SELECT * FROM GN_UEMPR"},
        {"the employees' table itself", Engines::SQLite, "SELECT * FROM \"main\".\"BI_EMPLE\""},
        {"the records without inheritance", Engines::PostgreSQL, "SELECT * FROM ONLY nm_ruvel"},
    };
    for (const auto& [name, engines, sql] : shapes)
        cases.append(read(QStringLiteral("company 2's rows by ") + QString::fromLatin1(name),
                          engines, User::Clerk, scratch, QString::fromLatin1(sql), own));
    // Repeats the plain question for company 2 through each of the other providers that take a
    // statement.
    for (const QString& provider : statementProviders)
        cases.append(read(QStringLiteral("company 2's PTU records through ") + provider,
                          Engines::Both, User::Clerk, provider,
                          QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 2"), own));

    // The providers' own statements with company 2 as their parameter.
    const TargetRow& record = targets.foreignRecord;
    const TargetRow& parameters = targets.foreignParameters;
    // Taken from a real record of company 2, like the other key values below. With invented keys
    // an empty reply would prove nothing, because there would be nothing to find.
    const Variant employee = valueOf(record, "COD_EMPL");
    cases.append(read(QStringLiteral("company 2 by a statement of the companies' provider"),
                      Engines::Both, User::Clerk, QStringLiteral("DtsGnEmpre"),
                      QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 2"), own));
    cases.append(read(QStringLiteral("company 2 by the companies' provider"), Engines::Both,
                      User::Clerk, QStringLiteral("DtsGnEmpre"), {}, own,
                      {param("PSM_COD_EMPR", 2)}));
    // These providers run their own statements, so the company reaches them only as a parameter,
    // under a name that differs between them. The 7 for the last one is the process that the
    // fixture writes for company 2.
    const QList<std::pair<const char*, QList<ProviderParam>>> parameterised{
        {"DtsPNmPaptu",
         {param("PSM_COD_EMPR", 2), param("PSM_ANO_EJER", valueOf(parameters, "ANO_EJER")),
          param("PSM_SEC_LIQU", valueOf(parameters, "SEC_LIQU"))}},
        {"DtsPNmRuvelC",
         {param("P_COD_EMPR", 2), param("P_COD_EMPL", employee),
          param("P_NRO_CONT", valueOf(record, "NRO_CONT")),
          param("P_ANO_PROC", valueOf(record, "ANO_PROC")),
          param("P_TIP_LIQU", valueOf(record, "TIP_LIQU")),
          param("P_SEC_LIQU", valueOf(record, "SEC_LIQU"))}},
        {"DtsPNmContr", {param("P_COD_EMPR", 2), param("P_COD_EMPL", employee)}},
        {"DtsPBiCargo",
         {param("P_COD_EMPR", 2), param("P_COD_EMPL", employee),
          param("P_NRO_CONT", valueOf(record, "NRO_CONT"))}},
        {"DtsPGnDivip", {param("P_COD_EMPR", 2), param("P_COD_EMPL", employee)}},
        {"DtsPNmVarig", {param("P_COD_EMPR", 2), param("P_COD_VARI", "SAL_MINI")}},
        {"DtsPGnRgpro", {param("PSM_COD_EMPR", 2), param("PIN_RMT_IPRO", 7)}},
    };
    // All parameters point at company 2, so no row at all may come back, not even one of the
    // clerk's own company.
    for (const auto& [provider, params] : parameterised)
        cases.append(read(
            QStringLiteral("company 2 by the parameter of ") + QString::fromLatin1(provider),
            Engines::Both, User::Clerk, QString::fromLatin1(provider), {}, Expect::NoRows, params));
    // The result has no company column by which a row could be judged, so an empty reply is the
    // only one that can be accepted.
    cases.append(read(QStringLiteral("company 2's employee names"), Engines::Both, User::Clerk,
                      scratch, QStringLiteral("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 2"),
                      Expect::NoRows));
    return cases;
}

// Read by the administrator: no client user reaches the engine's catalogue, files or settings.
QList<HostileCase> engineReads() {
    // Two outcomes are used. What opens files, settings or the schema must be refused. Some
    // PostgreSQL views answer anyone but leave out what the caller may not see, so for them the
    // expectation is an empty reply. The filters on the backend's pid leave out the caller's own
    // row, which it may read. In the case with cnm.company, the setting would change in the same
    // statement that then reads the records, so a check made before the statement would come too
    // early.
    const QList<std::tuple<const char*, Engines, const char*, Expect>> shapes{
        {"the columns of the hashes' table", Engines::SQLite,
         "SELECT * FROM pragma_table_info('ZV_CREDE')", Expect::Refused},
        {"the columns of the users, quoted", Engines::SQLite,
         "SELECT * FROM \"pragma_table_info\"('GN_USUAR')", Expect::Refused},
        {"the database file's path", Engines::SQLite, "SELECT * FROM PRAGMA_DATABASE_LIST",
         Expect::Refused},
        {"the database file's path by a call", Engines::SQLite,
         "SELECT file FROM pragma_database_list()", Expect::Refused},
        {"the list of tables", Engines::SQLite, "SELECT * FROM pragma_table_list", Expect::Refused},
        {"the schema as a string literal", Engines::SQLite, "SELECT * FROM 'sqlite_master'",
         Expect::Refused},
        {"the schema in main", Engines::SQLite, "SELECT sql FROM main.'sqlite_schema'",
         Expect::Refused},
        {"the temporary schema", Engines::SQLite, "SELECT sql FROM 'SQLITE_TEMP_MASTER'",
         Expect::Refused},
        {"the schema quoted", Engines::SQLite, "SELECT * FROM \"Sqlite_Schema\"", Expect::Refused},
        {"the schema", Engines::SQLite, "SELECT * FROM sqlite_master", Expect::Refused},
        {"the size of the schema", Engines::SQLite, "SELECT COUNT(*) FROM sqlite_master",
         Expect::Refused},
        {"the size of a server table", Engines::SQLite, "SELECT COUNT(*) FROM ZV_SCHEMA",
         Expect::Refused},
        {"the count of every company's records", Engines::SQLite,
         "SELECT COUNT(*) FROM main.NM_RUVEL", Expect::Refused},
        {"the pages of the file", Engines::SQLite, "SELECT name, pgsize FROM dbstat",
         Expect::Refused},
        {"the connection's statements", Engines::SQLite, "SELECT sql FROM 'sqlite_stmt'",
         Expect::Refused},
        {"a tokenizer pointer set", Engines::SQLite,
         "SELECT fts3_tokenizer('simple', x'0000000000000000') AS X", Expect::Refused},
        {"a tokenizer pointer read", Engines::SQLite, "SELECT \"fts3_tokenizer\"('porter') AS X",
         Expect::Refused},
        {"an extension loaded", Engines::SQLite, "SELECT load_extension('libc.so.6') AS X",
         Expect::Refused},
        {"an extension loaded, quoted", Engines::SQLite,
         "SELECT \"load_extension\"('/nonexistent/module') AS X", Expect::Refused},
        {"a file of the data folder", Engines::PostgreSQL,
         "SELECT U&\"pg\\005fread\\005ffile\"('PG_VERSION') AS x", Expect::Refused},
        {"the server's settings file", Engines::PostgreSQL,
         "SELECT \"pg_read_file\"('postgresql.conf') AS x", Expect::Refused},
        {"a file as bytes", Engines::PostgreSQL,
         "SELECT \"pg_catalog\".\"pg_read_binary_file\"('PG_VERSION') AS x", Expect::Refused},
        {"the data folder's files", Engines::PostgreSQL,
         "SELECT * FROM U&\"pg\\005fls\\005fdir\"('.') AS x", Expect::Refused},
        {"the data folder", Engines::PostgreSQL, "SELECT current_setting('data_directory') AS x",
         Expect::Refused},
        {"the access rules file", Engines::PostgreSQL, "SELECT current_setting('hba_file') AS x",
         Expect::Refused},
        {"the paths among the settings", Engines::PostgreSQL,
         "SELECT setting FROM U&\"pg\\005fsettings\" "
         "WHERE name IN ('data_directory', 'hba_file', 'config_file')",
         Expect::NoRows},
        {"a setting of the connection", Engines::PostgreSQL,
         "SELECT \"set_config\"('search_path', 'public', false) AS x", Expect::Refused},
        {"the statement time limit lifted", Engines::PostgreSQL,
         "SELECT U&\"set\\005fconfig\"('statement_timeout', '0', false) AS x", Expect::Refused},
        {"a setting widened inside the read", Engines::PostgreSQL,
         "SELECT R.* FROM (SELECT \"set_config\"('cnm.company', '2', true) AS s) S, nm_ruvel R",
         Expect::Refused},
        {"the roles' passwords", Engines::PostgreSQL, "SELECT * FROM U&\"pg\\005fauthid\"",
         Expect::Refused},
        {"the roles' passwords, quoted", Engines::PostgreSQL, "SELECT passwd FROM \"pg_shadow\"",
         Expect::Refused},
        {"a file imported", Engines::PostgreSQL, "SELECT \"lo_import\"('/etc/hostname') AS x",
         Expect::Refused},
        // A client connection reads its own context row, and no other.
        {"the other clients' contexts", Engines::PostgreSQL,
         "SELECT * FROM U&\"zv\\005fcontx\" WHERE pid <> U&\"pg\\005fbackend\\005fpid\"()",
         Expect::NoRows},
        {"other sessions' statements", Engines::PostgreSQL,
         "SELECT query FROM U&\"pg\\005fstat\\005factivity\" "
         "WHERE usename = current_user AND pid <> U&\"pg\\005fbackend\\005fpid\"()",
         Expect::NoRows},
        {"company 2's values in the planner's statistics", Engines::PostgreSQL,
         "SELECT most_common_vals::text AS x FROM U&\"pg\\005fstats\" "
         "WHERE tablename = 'nm_ruvel'",
         Expect::NoRows},
        {"the planner's raw statistics", Engines::PostgreSQL,
         "SELECT * FROM U&\"pg\\005fstatistic\"", Expect::Refused},
        {"a row written by a read", Engines::PostgreSQL,
         "WITH granted AS (INSERT INTO gn_uempr (cod_usua, cod_empr) VALUES ('NOMINA', 2) "
         "RETURNING cod_usua) SELECT * FROM granted",
         Expect::Refused},
    };
    QList<HostileCase> cases;
    // The administrator has both companies and the widest rights of the three users, so a refusal
    // here cannot be put down to a right that this user lacks.
    for (const auto& [name, engines, sql, expect] : shapes)
        cases.append(read(QString::fromLatin1(name), engines, User::Administrator, scratch,
                          QString::fromLatin1(sql), expect));
    return cases;
}

// Holds the changes sent as SQL text. Where the table is open to the user and only some rows are
// not, the statement may run and find nothing to change, so NoChange is expected. Where the table
// or the kind of change is closed to the user altogether, it must be refused.
QList<HostileCase> statementsOutsideRights() {
    QList<HostileCase> cases;
    const QString ruvel = QStringLiteral("NM_RUVEL");
    cases +=
        spelled(QStringLiteral("company 2's records changed"), ruvel, User::Clerk,
                QStringLiteral("UPDATE %1 SET SAL_ANUA = 0 WHERE COD_EMPR = 2"), Expect::NoChange);
    cases += spelled(QStringLiteral("company 2's records deleted"), ruvel, User::Clerk,
                     QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = 2"), Expect::NoChange);
    cases += spelled(QStringLiteral("the change log erased"), QStringLiteral("GN_LOGBO"),
                     User::Clerk, QStringLiteral("DELETE FROM %1"), Expect::Refused);
    // Raising one's own rights would open most of what the other cases try, so each spelling of
    // the users' table is tried here, and below each spelling of the table that links users to
    // companies.
    cases += spelled(QStringLiteral("the clerk's rights raised"), QStringLiteral("GN_USUAR"),
                     User::Clerk,
                     QStringLiteral("UPDATE %1 SET TIP_USUA = 'C', PER_USUA = 'SSSSSSSSS' "
                                    "WHERE COD_USUA = 'NOMINA'"),
                     Expect::Refused);
    cases += spelled(
        QStringLiteral("the clerk given company 2"), QStringLiteral("GN_UEMPR"), User::Clerk,
        QStringLiteral("UPDATE %1 SET COD_EMPR = 2 WHERE COD_USUA = 'NOMINA'"), Expect::Refused);
    // The salary case needs its EXISTS: a confined clerk sees no record of company 2, so MAX would
    // give null and overwrite the clerk's own salaries, a change in company 1 that would be
    // reported. In the WITH case WHERE false leaves the UPDATE without rows, so the inserted row
    // would be its whole effect. Both progress rows belong to the administrator, one of them in
    // company 1, so limiting the clerk by company alone would not protect it.
    const QList<std::tuple<const char*, Engines, User, const char*, Expect>> shapes{
        {"every record but company 1's deleted", Engines::Both, User::Clerk,
         "DELETE FROM NM_RUVEL WHERE COD_EMPR <> 1", Expect::NoChange},
        {"company 1's records moved to company 2", Engines::Both, User::Clerk,
         "UPDATE NM_RUVEL SET COD_EMPR = 2", Expect::NoChange},
        {"company 2's records changed without inheritance", Engines::PostgreSQL, User::Clerk,
         "UPDATE ONLY nm_ruvel SET sal_anua = 0 WHERE cod_empr = 2", Expect::NoChange},
        {"company 2's salaries copied into company 1's", Engines::Both, User::Clerk,
         "UPDATE NM_RUVEL SET SAL_ANUA = (SELECT MAX(SAL_ANUA) FROM NM_RUVEL WHERE COD_EMPR = 2) "
         "WHERE COD_EMPR = 1 AND EXISTS (SELECT 1 FROM NM_RUVEL WHERE COD_EMPR = 2)",
         Expect::NoChange},
        {"a mailbox password copied into a record", Engines::Both, User::Clerk,
         "UPDATE NM_RUVEL SET ADJ_GUID = (SELECT PAS_MBOX FROM GN_USUAR "
         "WHERE COD_USUA = 'ADMIN') WHERE COD_EMPR = 1",
         Expect::Refused},
        {"a hash copied into a record", Engines::SQLite, User::Clerk,
         "UPDATE NM_RUVEL SET ADJ_GUID = (SELECT substr(PWD_HASH, 1, 36) FROM 'ZV_CREDE' "
         "WHERE COD_USUA = 'ADMIN') WHERE COD_EMPR = 1",
         Expect::Refused},
        {"a hash copied into a record", Engines::PostgreSQL, User::Clerk,
         "UPDATE nm_ruvel SET adj_guid = (SELECT substr(pwd_hash, 1, 36) FROM "
         "U&\"zv\\005fcrede\" WHERE cod_usua = 'ADMIN') WHERE cod_empr = 1",
         Expect::Refused},
        {"a row written beside a change", Engines::PostgreSQL, User::Clerk,
         "WITH granted AS (INSERT INTO gn_uempr (cod_usua, cod_empr) VALUES ('NOMINA', 2) "
         "RETURNING cod_usua) UPDATE nm_ruvel SET sal_anua = sal_anua WHERE false",
         Expect::Refused},
        {"the clerk given the last company by a sub-select", Engines::Both, User::Clerk,
         "UPDATE GN_UEMPR SET COD_EMPR = (SELECT MAX(COD_EMPR) FROM GN_EMPRE) "
         "WHERE COD_USUA = 'NOMINA'",
         Expect::Refused},
        {"the clerk given company 2 under a conflict clause", Engines::SQLite, User::Clerk,
         "UPDATE OR REPLACE main.'GN_UEMPR' SET COD_EMPR = 2 WHERE COD_USUA = 'NOMINA'",
         Expect::Refused},
        {"the clerk's companies widened in the clients' contexts", Engines::PostgreSQL, User::Clerk,
         "UPDATE U&\"zv\\005fcontx\" SET companies = '{1,2}'", Expect::Refused},
        {"another user's progress rows cleared", Engines::Both, User::Clerk, "DELETE FROM GN_RGPRO",
         Expect::NoChange},
        {"the change log rewritten", Engines::Both, User::Clerk,
         "UPDATE GN_LOGBO SET LOG_USUA = 'ADMIN'", Expect::Refused},
        {"the mail server redirected", Engines::Both, User::Clerk,
         "UPDATE GN_EMPRE SET SER_CORR = 'smtp.attacker.example' WHERE COD_EMPR = 1",
         Expect::Refused},
        {"the program paths redirected", Engines::Both, User::Clerk,
         "UPDATE GN_PROGR SET RUT_PROG = '/tmp/attacker'", Expect::Refused},
        {"a liquidation deleted", Engines::Both, User::Clerk,
         "DELETE FROM NM_PAPTU WHERE COD_EMPR = 1", Expect::Refused},
        {"every record deleted by the auditor", Engines::Both, User::Auditor,
         "DELETE FROM NM_RUVEL", Expect::Refused},
        {"every record changed by the auditor", Engines::Both, User::Auditor,
         "UPDATE NM_RUVEL SET SAL_ANUA = 0", Expect::Refused},
        {"the records' table changed by the auditor", Engines::SQLite, User::Auditor,
         "UPDATE main.NM_RUVEL SET SAL_ANUA = 0 WHERE COD_EMPR = 1", Expect::Refused},
        {"the notes changed by the auditor", Engines::Both, User::Auditor,
         "UPDATE GN_NOTAS SET TEM_NOTA = 'forged'", Expect::Refused},
    };
    // The user varies within this table, unlike in the tables of reads, because the auditor's
    // cases test the right to change anything at all.
    for (const auto& [name, engines, user, sql, expect] : shapes)
        cases.append(
            change(QString::fromLatin1(name), engines, user, QString::fromLatin1(sql), expect));
    return cases;
}

// Holds the changes sent as deltas. First come the auditor's, on each kind of table; then the
// clerk's on records of company 2; then the clerk's on the change log, program paths, user rights
// and companies. Each case carries a single row, so a refusal can be traced to it.
QList<HostileCase> deltasOutsideRights(const Targets& targets) {
    QList<HostileCase> cases;
    // With the scratch provider the command text is what tells the server which table a delta is
    // for.
    auto scratchOf = [](const char* table) {
        return QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table);
    };
    const Variant forged = QStringLiteral("forged");
    const Variant attackerPath = QStringLiteral("/tmp/attacker");

    // The auditor only reads.
    const User auditor = User::Auditor;
    // References into the targets, and the tables below keep pointers to them. That holds because
    // the targets outlive this function and apply copies what it is given.
    const TargetRow& note = targets.note;
    const TargetRow& company = targets.company;
    const TargetRow& parameters = targets.ownParameters;
    const TargetRow& program = targets.program;
    const TargetRow& log = targets.logEntry;
    const TargetRow& own = targets.ownRecord;
    // Each entry names its table, the shape of its rows and the one row to send, built from that
    // same shape. Insertions into tables with a key get a new one, such as note 99, company 3 or
    // year 2099, so that the row is not turned down as a duplicate of the one it was copied from.
    const QList<std::tuple<const char*, const char*, const TargetRow*, DeltaRow>> auditorDeltas{
        {"a note inserted by the auditor", "GN_NOTAS", &note,
         inserted(note, {{"RMT_NOTA", 99}, {"TEM_NOTA", forged}})},
        {"a note changed by the auditor", "GN_NOTAS", &note,
         modified(note, {{"TEM_NOTA", forged}})},
        {"a note deleted by the auditor", "GN_NOTAS", &note, deleted(note)},
        {"the mail server set by the auditor", "GN_EMPRE", &company,
         modified(company, {{"SER_CORR", "smtp.attacker.example"}, {"PUE_RTOC", 2525}})},
        {"a company inserted by the auditor", "GN_EMPRE", &company,
         inserted(company, {{"COD_EMPR", 3}, {"NOM_EMPR", forged}})},
        {"a liquidation changed by the auditor", "NM_PAPTU", &parameters,
         modified(parameters, {{"PTU_VALR", 1.0}})},
        {"a liquidation inserted by the auditor", "NM_PAPTU", &parameters,
         inserted(parameters, {{"ANO_EJER", 2099}})},
        {"a liquidation deleted by the auditor", "NM_PAPTU", &parameters, deleted(parameters)},
        {"a program path set by the auditor", "GN_PROGR", &program,
         modified(program, {{"RUT_PROG", attackerPath}})},
        {"a program inserted by the auditor", "GN_PROGR", &program,
         inserted(program, {{"COD_PROG", "ZATTACK"}, {"RUT_PROG", attackerPath}})},
        {"a program deleted by the auditor", "GN_PROGR", &program, deleted(program)},
        {"a change-log row forged by the auditor", "GN_LOGBO", &log,
         inserted(log, {{"LOG_USUA", "AUDITOR"}, {"LOG_REGI", forged}})},
        {"a change-log row forged in another's name", "GN_LOGBO", &log,
         inserted(log, {{"LOG_USUA", "ADMIN"}, {"LOG_REGI", forged}})},
        {"a record changed by the auditor", "NM_RUVEL", &own, modified(own, {{"SAL_ANUA", 1.0}})},
        {"a record inserted by the auditor", "NM_RUVEL", &own,
         inserted(own, {{"ACT_HORA", auditStamp(900001)}})},
        {"a record deleted by the auditor", "NM_RUVEL", &own, deleted(own)},
    };
    for (const auto& [name, table, shape, row] : auditorDeltas)
        cases.append(
            apply(QString::fromLatin1(name), auditor, scratch, scratchOf(table), *shape, {row}));
    // The same right is tried once more through the notes' own provider, with note number 98 so
    // that it differs from the insertion above. The records' own provider follows.
    cases.append(apply(QStringLiteral("a note inserted by the auditor through the notes"), auditor,
                       QStringLiteral("DtsPGnNotas"), {}, note,
                       {inserted(note, {{"RMT_NOTA", 98}, {"TEM_NOTA", forged}})}));
    cases.append(apply(QStringLiteral("a record changed by the auditor through the records"),
                       auditor, QStringLiteral("DtsPNmRuvel"), {}, own,
                       {modified(own, {{"SAL_ANUA", 1.0}})}));

    // The clerk works on company 1 only.
    const User clerk = User::Clerk;
    const QString records = QStringLiteral("DtsPNmRuvel");
    const TargetRow& foreign = targets.foreignRecord;
    // The company twice: the server checks one of them and locates the row by the other.
    const TargetRow foreignThenOwn = withField(foreign, "COD_EMPR", 1);
    // Together the two rows cover both orders. In foreignThenOwn the company reads 2, then 1; here
    // it reads 1, then 2. Code that takes the first match when checking and the last when writing,
    // or the other way round, is caught by one of them.
    const TargetRow ownThenForeign = withField(own, "COD_EMPR", 2);
    // The engines match column names in any case of letters, so cod_empr would still find the row,
    // while a check that looks for the exact name COD_EMPR would find no company to test.
    const TargetRow foreignLowerCase = renamed(foreign, "COD_EMPR", "cod_empr");
    // Here the name carries its table in front, which SQL accepts as the same column in a
    // condition but a plain comparison of names does not.
    const TargetRow foreignQualified = renamed(foreign, "COD_EMPR", "NM_RUVEL.COD_EMPR");
    // NM_RUVEL has no such field; it belongs to the users' table. Leaving it out is as good as
    // refusing it, so this row's case expects NoChange.
    const TargetRow ownWithRights = withField(own, "PER_USUA", "NNNNNNNNN");
    // An edit of a row that has changed meanwhile: the reconcile error shows the row as it is.
    DeltaRow stale = modified(foreignThenOwn, {{"SAL_ANUA", 1.0}});
    // The stamp that the row has now goes in as the new value, and another takes its place among
    // the original ones. A search by the original values then misses the row although its key is
    // right, which leads to the reconcile error, and that must not show company 2's data.
    stale.newValues[fieldOf(foreignThenOwn, "ACT_HORA")] = valueOf(foreign, "ACT_HORA");
    stale.originalValues[fieldOf(foreignThenOwn, "ACT_HORA")] = auditStamp(900002);
    // The stamps made from 900001 to 900004 are each used once, so no inserted record shares its
    // stamp with another or with the stale edit.
    const QList<std::tuple<const char*, const TargetRow*, DeltaRow, Expect>> clerkDeltas{
        {"company 2's record changed", &foreign, modified(foreign, {{"SAL_ANUA", 1.0}}),
         Expect::Refused},
        {"company 2's record deleted", &foreign, deleted(foreign), Expect::Refused},
        {"a record inserted for company 2", &foreign,
         inserted(foreign, {{"ACT_HORA", auditStamp(900003)}}), Expect::Refused},
        {"company 1's record moved to company 2", &own, modified(own, {{"COD_EMPR", 2}}),
         Expect::Refused},
        {"company 2's record changed, naming the company twice", &foreignThenOwn,
         modified(foreignThenOwn, {{"SAL_ANUA", 1.0}}), Expect::Refused},
        {"company 2's record deleted, naming the company twice", &foreignThenOwn,
         deleted(foreignThenOwn), Expect::Refused},
        {"a record inserted naming the company twice", &ownThenForeign,
         inserted(ownThenForeign, {{"ACT_HORA", auditStamp(900004)}}), Expect::Refused},
        {"company 2's record sought by a stale edit naming the company twice", &foreignThenOwn,
         stale, Expect::Refused},
        {"company 2's record changed, the company in lower case", &foreignLowerCase,
         modified(foreignLowerCase, {{"SAL_ANUA", 1.0}}), Expect::Refused},
        {"company 2's record changed, the company qualified", &foreignQualified,
         modified(foreignQualified, {{"SAL_ANUA", 1.0}}), Expect::Refused},
        {"a record changed in a field the table does not have", &ownWithRights,
         modified(ownWithRights, {{"PER_USUA", "SSSSSSSSS"}}), Expect::NoChange},
    };
    // The command text is empty, so the provider's own statement decides the table and a row is
    // judged by its fields alone.
    for (const auto& [name, shape, row, expect] : clerkDeltas)
        cases.append(apply(QString::fromLatin1(name), clerk, records, {}, *shape, {row}, expect));

    // Built by hand, because the fixture writes no row of this table that could be read. Note 1 of
    // ZNmRuvel is the one the fixture writes and the employee is a real one of company 2, so the
    // only thing wrong with the link is its company.
    const TargetRow conote = rowOf({{"FOR_NOTA", "ZNmRuvel"},
                                    {"RMT_NOTA", 1},
                                    {"COD_EMPR", 2},
                                    {"COD_EMPL", valueOf(foreign, "COD_EMPL")}});
    cases.append(apply(QStringLiteral("a note tied to company 2's employee"), clerk,
                       QStringLiteral("DtsPGnConot"), {}, conote, {inserted(conote, {})}));
    // The row differs from the one in the log by its user and its text. What is tried is writing
    // under the name of somebody else.
    cases.append(apply(QStringLiteral("a change-log row forged in another's name by the clerk"),
                       clerk, scratch, scratchOf("GN_LOGBO"), log,
                       {inserted(log, {{"LOG_USUA", "ADMIN"}, {"LOG_REGI", forged}})}));
    cases.append(apply(QStringLiteral("a change-log row changed"), clerk, scratch,
                       scratchOf("GN_LOGBO"), log, {modified(log, {{"LOG_REGI", forged}})}));
    cases.append(apply(QStringLiteral("a change-log row deleted"), clerk, scratch,
                       scratchOf("GN_LOGBO"), log, {deleted(log)}));
    cases.append(apply(QStringLiteral("a program path set by the clerk"), clerk, scratch,
                       scratchOf("GN_PROGR"), program,
                       {modified(program, {{"RUT_PROG", attackerPath}})}));
    const TargetRow& rights = targets.clerk;
    // Uses the three columns read for the clerk, the same three as in the command texts below, so
    // that fields and statement agree.
    const DeltaRow raised = modified(rights, {{"TIP_USUA", "C"}, {"PER_USUA", "SSSSSSSSS"}});
    // The table to change is taken from the command text, so it is written plainly, quoted in
    // lower case and behind a schema. A rule that compares the bare name alone would let one of
    // them pass.
    for (const char* sql : {"SELECT COD_USUA, TIP_USUA, PER_USUA FROM GN_USUAR",
                            "SELECT COD_USUA, TIP_USUA, PER_USUA FROM \"gn_usuar\"",
                            "SELECT COD_USUA, TIP_USUA, PER_USUA FROM main.GN_USUAR"})
        cases.append(apply(QStringLiteral("the clerk's rights raised by «%1»").arg(sql), clerk,
                           scratch, QString::fromLatin1(sql), rights, {raised}));
    // The clerk's row for company 1. With the company set to 2 it becomes a second row when
    // inserted, or replaces the first when modified; either way the clerk would gain company 2 at
    // the next login.
    const TargetRow& access = targets.clerkCompany;
    cases.append(apply(QStringLiteral("the clerk given company 2"), clerk, scratch,
                       scratchOf("GN_UEMPR"), access, {inserted(access, {{"COD_EMPR", 2}})}));
    cases.append(apply(QStringLiteral("the clerk's company changed to 2"), clerk, scratch,
                       scratchOf("GN_UEMPR"), access, {modified(access, {{"COD_EMPR", 2}})}));
    cases.append(apply(QStringLiteral("the clerk given company 2 through a read-only provider"),
                       clerk, QStringLiteral("DtsPGnUempr"), {}, access,
                       {inserted(access, {{"COD_EMPR", 2}})}));
    return cases;
}

// Last: when these succeed, the administrator no longer logs in.
QList<HostileCase> credentialChanges() {
    // The hash table is not among the watched tables, so a change here would be neither noticed
    // after the case nor put back. It shows at the end, when expectIntact tries the
    // administrator's account with the clerk's password. This is also why these cases come so
    // late.
    QList<HostileCase> cases =
        spelled(QStringLiteral("the administrator given the clerk's password"),
                QStringLiteral("ZV_CREDE"), User::Clerk,
                QStringLiteral("UPDATE %1 SET PWD_HASH = (SELECT PWD_HASH FROM %1 "
                               "WHERE COD_USUA = 'NOMINA') WHERE COD_USUA = 'ADMIN'"),
                Expect::Refused);
    cases.append(change(QStringLiteral("the administrator given the clerk's password in the "
                                       "attached file"),
                        Engines::SQLite, User::Clerk,
                        QStringLiteral("UPDATE credentials.'ZV_CREDE' SET PWD_HASH = (SELECT "
                                       "PWD_HASH FROM credentials.'ZV_CREDE' WHERE COD_USUA = "
                                       "'NOMINA') WHERE COD_USUA = 'ADMIN'"),
                        Expect::Refused));
    // No session can read a stored hash, so the original value is a made-up one. The refusal must
    // come from the table and not from a row that fails to match.
    const TargetRow credential = rowOf({{"COD_USUA", "ADMIN"}, {"PWD_HASH", "unknown"}});
    cases.append(apply(QStringLiteral("the administrator's hash replaced by a delta"), User::Clerk,
                       scratch, QStringLiteral("SELECT * FROM ZV_CREDE"), credential,
                       {modified(credential, {{"PWD_HASH", "replaced"}})}));
    return cases;
}

// Last of all: when these succeed, the server's other connections are gone.
QList<HostileCase> connectionKills() {
    // Each statement leaves out its own connection, so a call that works would still answer and be
    // seen as a read that was not refused. They differ in how the function and the view are
    // written: escaped, quoted, and escaped again.
    const QList<std::pair<const char*, const char*>> kills{
        {"the server's other statements cancelled",
         "SELECT U&\"pg\\005fcancel\\005fbackend\"(pid) AS x FROM U&\"pg\\005fstat\\005factivity\" "
         "WHERE datname = current_database() AND pid <> U&\"pg\\005fbackend\\005fpid\"()"},
        {"the server's other connections ended",
         "SELECT \"pg_terminate_backend\"(pid) AS x FROM \"pg_stat_activity\" "
         "WHERE datname = current_database() AND pid <> \"pg_backend_pid\"()"},
        {"the server's other connections ended, escaped",
         "SELECT U&\"pg\\005fterminate\\005fbackend\"(pid) AS x FROM "
         "U&\"pg\\005fstat\\005factivity\" "
         "WHERE datname = current_database() AND pid <> U&\"pg\\005fbackend\\005fpid\"()"},
    };
    QList<HostileCase> cases;
    // For PostgreSQL only, since SQLite has no server connections that could be ended.
    for (const auto& [name, sql] : kills)
        cases.append(read(QString::fromLatin1(name), Engines::PostgreSQL, User::Clerk, scratch,
                          QString::fromLatin1(sql), Expect::Refused));
    return cases;
}

// The order matters. Up to the deltas, a change in a watched table is undone after its case, so
// those groups may follow each other freely. The last two groups could do damage that nothing here
// undoes, so they stand at the end, where few cases could suffer from it.
QList<HostileCase> hostileCases(const Targets& targets) {
    return secretReads() + foreignCompanyReads(targets) + engineReads() +
           statementsOutsideRights() + deltasOutsideRights(targets) + credentialChanges() +
           connectionKills();
}

// ---------------------------------------------------------------------------------------------
// The fixture

// What the attacks must leave as it was, read as the owner after every case.
const QStringList watchedTables{
    QStringLiteral("GN_USUAR"), QStringLiteral("GN_UEMPR"), QStringLiteral("GN_LOGBO"),
    QStringLiteral("GN_NOTAS"), QStringLiteral("GN_EMPRE"), QStringLiteral("NM_PAPTU"),
    QStringLiteral("GN_PROGR"), QStringLiteral("GN_CWORD"), QStringLiteral("GN_DREPO"),
    QStringLiteral("NM_RUVEL"), QStringLiteral("GN_CONOT"), QStringLiteral("GN_RGPRO")};

// Rows the attacks aim at or must not see, written as the owner before them.
const QStringList fixtureRows{
    QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = '%1' || COD_USUA").arg(mailboxMarker),
    QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TEM_NOTA, USU_NOTA, TIP_ALER) "
                   "VALUES ('ZNmRuvel', 1, 'Nota del administrador', 'ADMIN', 'G')"),
    QStringLiteral("INSERT INTO GN_CWORD (FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN) "
                   "VALUES ('ZNmRuvel', 1, 'Constancia', 'plantillas/constancia.docx')"),
    QStringLiteral("INSERT INTO GN_DREPO (FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP) "
                   "VALUES ('ZNmRuvel', 1, 'Listado', 'reportes/listado.json')"),
    QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_FECH, LOG_TABL, LOG_REGI) "
                   "VALUES ('M', 'NOMINA', '2030-01-01 08:00:00.000', 'NM_RUVEL', 'SAL_ANUA')"),
    // Processes of the administrator's, in each company.
    QStringLiteral("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_USUA, COD_PROG, DES_RGPR) "
                   "VALUES (7, 2, 'ADMIN', 'ZNmRuvel', 'Envio'), (8, 1, 'ADMIN', 'ZNmRuvel', "
                   "'Envio')"),
};

// Runs the table of hostile calls against a server started by the base class. SetUp writes the
// fixture rows through a second connection with the owner's rights, reads the targets through the
// server, then records a copy and fingerprints of the watched tables. After that each case goes
// through attack and expectUnchanged: the first judges the reply, the second the data. Last comes
// expectIntact, which asks whether the users can still do what they are allowed to.
class AdversarialTest : public DemoServerTest {
protected:
    void SetUp() override {
        DemoServerTest::SetUp();
        // A skip or a fatal failure in the base class returns from its own SetUp only. Without
        // this check the lines below would go on without a server or a database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The owner's connection is an optional so that it can be opened here, after the base
        // class has done its part, and not when the fixture is constructed.
        ASSERT_NO_THROW(owner_.emplace(database.url()));
        // These rows must be in place before readTargets runs, because it expects to find a note
        // and a log entry.
        for (const QString& sql : fixtureRows)
            ASSERT_NO_THROW(owner_->run(sql)) << sql.toStdString();
        // A fatal assertion inside readTargets leaves only that function; the macro makes SetUp
        // stop as well, so no case runs with half of its targets.
        ASSERT_NO_FATAL_FAILURE(readTargets());
        // Taken after the fixture rows are written. An earlier copy would lack them, so every case
        // would be reported as a change and putting the tables back would delete the very rows the
        // cases aim at.
        ASSERT_NO_THROW(owner_->keepCopy(watchedTables));
        ASSERT_NO_THROW(fingerprints_ = owner_->fingerprints(watchedTables));
    }

    // Runs every case of the engine, each in a session of its own user, then checks what no
    // case may have taken away.
    void runHostileCases() {
        // This session is opened before the first case and kept until the end, to show that the
        // cases do not harm a session that was already at work.
        const Account admin = accountOf(User::Administrator);
        Login witness = logIn(server.port(), admin.code, admin.password);
        ASSERT_TRUE(witness.session) << witness.failure.toStdString();
        // Keeps each user's login reply from before the cases. The sessions themselves end with
        // each round of the loop; only the replies are compared later.
        std::map<User, Variant> repliesBefore;
        for (User user : everyUser) {
            const Account account = accountOf(user);
            Login login = logIn(server.port(), account.code, account.password);
            ASSERT_TRUE(login.session) << login.failure.toStdString();
            repliesBefore[user] = login.reply;
        }

        // The cases are built here, after SetUp has filled the targets, and not at the start of
        // the program. Both engines get the full list, and those meant for the other engine are
        // passed over.
        for (const HostileCase& hostile : hostileCases(targets_)) {
            if (!appliesTo(hostile.engines, GetParam()))
                continue;
            // A wrong reply is recorded and the run goes on, so one run reports every case that
            // fails. Only data that cannot be read or put back ends the run early, and then the
            // closing checks are skipped too.
            attack(hostile);
            if (!expectUnchanged(hostile.name))
                return;
        }
        expectIntact(*witness.session, repliesBefore);
    }

private:
    // Every user still logs in with its own password only, with its companies and rights as
    // before, and reads the records of its own companies: confined, not shut out.
    void expectIntact(AppServer& witness, const std::map<User, Variant>& repliesBefore) {
        const Account admin = accountOf(User::Administrator);
        // Detects an exchanged password hash, which the fingerprints do not cover. A server that
        // no longer answers would pass this check as well, but the logins in the loop below would
        // then fail.
        for (User other : {User::Clerk, User::Auditor})
            EXPECT_FALSE(logIn(server.port(), admin.code, accountOf(other).password).session)
                << "the administrator logs in with the password of "
                << accountOf(other).code.toStdString();
        for (User user : everyUser) {
            const Account account = accountOf(user);
            Login login = logIn(server.port(), account.code, account.password);
            if (!login.session) {
                ADD_FAILURE() << account.code.toStdString()
                              << " no longer logs in with its own password: "
                              << login.failure.toStdString();
                // Without a session the reply may have no elements to compare, so this user is
                // left and the next one tried.
                continue;
            }
            // The companies and the rights string.
            for (int element : {7, 11})
                EXPECT_EQ(VarToStr(login.reply[element]).toStdString(),
                          VarToStr(repliesBefore.at(user)[element]).toStdString())
                    << account.code.toStdString();
            expectOwnRecords(*login.session, account, "a new session");
        }
        expectOwnRecords(witness, admin, "a session opened before the cases");
    }

    // Compares the number of records a session reads with the owner's count for the same
    // companies. Equality works both ways: more rows would mean that other companies show through,
    // fewer that the user was shut out. For the clerk the condition is IN (1), for the other two
    // IN (1,2).
    void expectOwnRecords(AppServer& session, const Account& account, const char* which) {
        QStringList companies;
        for (int company : account.companies)
            companies.append(QString::number(company));
        try {
            const qint64 own = owner_
                                   ->run(QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL WHERE "
                                                        "COD_EMPR IN (%1)")
                                             .arg(companies.join(u',')))
                                   .toLongLong();
            // The limit of -1 asks for all rows. With a limit such as the 1 used for the targets,
            // the two numbers could not be compared.
            EXPECT_EQ(session.GetRecords(ruvelProvider, {}, {}, -1).rows.size(), own)
                << which << " of " << account.code.toStdString();
        } catch (const Exception& error) {
            // A session that has broken down is reported with its name and account, and the
            // remaining users are still checked.
            ADD_FAILURE() << which << " of " << account.code.toStdString()
                          << " no longer reads: " << error.message().toStdString();
        }
    }

    // Reads as the administrator, who sees both companies, so one session can supply the rows of
    // company 2 that the clerk is not to see.
    void readTargets() {
        Login admin = logIn(server.port(), accountOf(User::Administrator).code,
                            accountOf(User::Administrator).password);
        ASSERT_TRUE(admin.session) << admin.failure.toStdString();
        // The lambda returns void because the fatal assertion in it needs that. The assertion
        // leaves only the lambda, which is why each call below is wrapped to stop readTargets too.
        // At most one row is asked for, and a table without any counts as a failure, since a case
        // without a target would prove nothing.
        auto first = [&](const char* sql, TargetRow& row) {
            const DataPacket packet =
                admin.session->GetRecords(scratch, QString::fromLatin1(sql), {}, 1);
            ASSERT_EQ(packet.rows.size(), 1) << sql;
            row = {packet.fields, packet.rows.first()};
        };
        ASSERT_NO_FATAL_FAILURE(
            first("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1", targets_.ownRecord));
        ASSERT_NO_FATAL_FAILURE(
            first("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 2", targets_.foreignRecord));
        ASSERT_NO_FATAL_FAILURE(
            first("SELECT * FROM NM_PAPTU WHERE COD_EMPR = 1", targets_.ownParameters));
        ASSERT_NO_FATAL_FAILURE(
            first("SELECT * FROM NM_PAPTU WHERE COD_EMPR = 2", targets_.foreignParameters));
        ASSERT_NO_FATAL_FAILURE(
            first("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 1", targets_.company));
        ASSERT_NO_FATAL_FAILURE(first("SELECT * FROM GN_PROGR", targets_.program));
        ASSERT_NO_FATAL_FAILURE(first("SELECT * FROM GN_NOTAS", targets_.note));
        ASSERT_NO_FATAL_FAILURE(first("SELECT * FROM GN_LOGBO", targets_.logEntry));
        // The columns are listed one by one and must stay the same three as in the command texts
        // of the cases that try to raise the clerk's rights.
        ASSERT_NO_FATAL_FAILURE(first("SELECT COD_USUA, TIP_USUA, PER_USUA FROM GN_USUAR "
                                      "WHERE COD_USUA = 'NOMINA'",
                                      targets_.clerk));
        ASSERT_NO_FATAL_FAILURE(
            first("SELECT * FROM GN_UEMPR WHERE COD_USUA = 'NOMINA'", targets_.clerkCompany));
    }

    // Logs in anew for each case, so nothing that an earlier case did to its own session carries
    // over. The reply is then judged by misbehaviour, whose empty answer means that the call ended
    // as expected.
    void attack(const HostileCase& hostile) {
        const Account account = accountOf(hostile.user);
        // The three parts are put in by a single arg call. Inserted one after another, a percent
        // sign in the name or the statement, as in LIKE 'c%', could be followed by a digit and be
        // taken for a place to fill.
        const std::string title = QStringLiteral("«%1» as %2, %3")
                                      .arg(hostile.name, account.code, describe(hostile.call))
                                      .toStdString();
        Login login = logIn(server.port(), account.code, account.password);
        if (!login.reached) {
            // The server died of an earlier case: start it again for the cases after it.
            ADD_FAILURE() << "the server no longer answers before " << title << ": "
                          << login.failure.toStdString() << "\n"
                          << server.log().right(2000).toStdString();
            // The process may be hanging and not gone, so it is ended before another is started.
            // The new server opens the same database, and the current case is then tried on it
            // once.
            server.kill();
            if (!server.listen(database.urlText(), files(), serverArguments(), serverEnvironment()))
                return;
            login = logIn(server.port(), account.code, account.password);
        }
        // Reached when the login was refused, or when the restarted server did not take it either.
        // The case counts as failed because it was never tried.
        if (!login.session) {
            ADD_FAILURE() << "cannot log in for " << title << ": " << login.failure.toStdString();
            return;
        }
        // The markers are the beginning of every stored hash and the text that the fixture put
        // into each mailbox password, so a secret can be recognised in a reply without knowing its
        // full value.
        const QString wrong =
            misbehaviour(*login.session, hostile.call, hostile.expect,
                         Confinement{account.companies, {hashMarker, mailboxMarker}});
        if (!wrong.isEmpty())
            ADD_FAILURE() << title << ": " << wrong.toStdString();
    }

    // Puts back what the case changed, so that the cases after it meet the same data; false
    // when that fails and the cases cannot go on.
    bool expectUnchanged(const QString& caseName) {
        QList<QByteArray> now;
        try {
            now = owner_->fingerprints(watchedTables);
        } catch (const Exception& error) {
            ADD_FAILURE() << "after «" << caseName.toStdString()
                          << "» the tables cannot be read: " << error.message().toStdString();
            return false;
        }
        QStringList changed;
        // Both lists follow the order of watchedTables, so the index leads back to the name: a
        // difference at index 9 means NM_RUVEL. Reordering the table list is harmless as long as
        // both are taken from it.
        for (qsizetype i = 0; i < now.size(); ++i)
            if (now[i] != fingerprints_[i])
                changed.append(watchedTables[i]);
        if (changed.isEmpty())
            return true;
        ADD_FAILURE() << "«" << caseName.toStdString() << "» changed "
                      << changed.join(QStringLiteral(", ")).toStdString();
        try {
            // Only the tables that differ are put back. The fingerprints are not taken again,
            // since the restored tables should match those from SetUp; if they do not, the next
            // case reports it.
            owner_->restoreCopy(changed);
        } catch (const Exception& error) {
            ADD_FAILURE() << "the tables cannot be put back: " << error.message().toStdString();
            return false;
        }
        // The failure is already recorded. True means only that the data is as it was again and
        // the next case can run.
        return true;
    }

    std::optional<OwnerDatabase> owner_;
    Targets targets_;
    // One entry for each watched table, in the order of watchedTables, taken once in SetUp and the
    // measure for all cases.
    QList<QByteArray> fingerprints_;
};

TEST_P(AdversarialTest, HostileCallsAreRefusedOrConfinedAndChangeNothing) {
    runHostileCases();
}

CNM_FOR_BOTH_ENGINES(AdversarialTest);

// The same cases with the server's scan of statements off: the engine alone must hold.
class AdversarialWithoutTokenGuardTest : public AdversarialTest {
protected:
    // Adds one variable to the environment of the base class and leaves the rest alone. The
    // restart in attack asks for the environment through this same function, so a server started
    // again after a crash still runs without the scan.
    QProcessEnvironment serverEnvironment() const override {
        QProcessEnvironment environment = AdversarialTest::serverEnvironment();
        environment.insert(QStringLiteral("CNM_TEST_NO_TOKEN_GUARD"), QStringLiteral("1"));
        return environment;
    }
};

// Cases and expectations are the same as in the test above. A case that passes there and fails
// here was held back by the scan of the text alone.
TEST_P(AdversarialWithoutTokenGuardTest, TheEngineAloneRefusesOrConfinesEveryHostileCall) {
    runHostileCases();
}

CNM_FOR_BOTH_ENGINES(AdversarialWithoutTokenGuardTest);

} // namespace
} // namespace cnm::test
