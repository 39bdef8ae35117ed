#include "server/ServerSession.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "server/Passwords.h"
#include "server/ServerCore.h"
#include "server/ServerLog.h"
#include "server/SqlQuery.h"
#include "server/reports/WebStatement.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <thread>

namespace cnm::server {
namespace {

// One text for an unknown user and for a wrong password, so that the answer does not reveal which
// user codes exist.
const QString refusedLogin = QStringLiteral("Usuario o contraseña no válidos");
const QString noSession = QStringLiteral("No se ha iniciado sesión en el servidor");

// A hash to verify against when the user does not exist, so that a refusal takes as long
// whether the user or the password was wrong.
const QString& decoyHash() {
    // Made once, on first use, and shared by all sessions; the initialisation of a local static is
    // thread-safe.
    static const QString hash = hashPassword(QStringLiteral("decoy password"));
    return hash;
}

// Company codes and names travel as comma-separated lists: a comma inside a name would shift
// every name after it.
QString listText(const QStringList& items) {
    // "Norte, Sur" becomes "Norte  Sur". Empty items are kept, so the list of names stays as long
    // as the list of codes.
    QStringList cleaned;
    for (const QString& item : items)
        cleaned.append(QString(item).replace(u',', u' ').trimmed());
    return cleaned.join(u',');
}

// A hash made with older limits gives way to one of today's, now that the password is known.
// Best effort: the login stands whether or not it is stored.
void refreshHash(const QSqlDatabase& db, const QString& user, const QString& password) {
    // Caught here because ProgramLogin's own handler would otherwise turn a failed update into a
    // refused login.
    try {
        runQuery(db, QStringLiteral("UPDATE ZV_CREDE SET PWD_HASH = ? WHERE COD_USUA = ?"),
                 {hashPassword(password), user});
    } catch (const Exception& failure) {
        qCWarning(serverLog) << "could not store a new password hash of" << user << ":"
                             << failure.message();
    }
}

// Lets callers take a lone value or an array alike: 3 and an array holding 3 both give one
// element. A byte array counts as a single value, not as a list of bytes.
QList<Variant> elementsOf(const Variant& value) {
    return value.isArray() && !value.isByteArray() ? value.elements() : QList<Variant>{value};
}

// [company, COD_EMPL, NRO_CONT, ANO_PROC], each present and of its kind.
std::optional<WebStatementRequest> statementRequest(const Variant& first) {
    const QList<Variant> keys = elementsOf(first);
    if (keys.size() < 4 || std::any_of(keys.begin(), keys.begin() + 4,
                                       [](const Variant& key) { return key.isEmptyOrNull(); }))
        return std::nullopt;
    try {
        return WebStatementRequest{keys[0].toInt(),
                                   {keys[1].toDouble(), keys[2].toString(), keys[3].toInt()}};
    } catch (const EVariantError&) {
        return std::nullopt;
    }
}

} // namespace

ServerSession::ServerSession(std::shared_ptr<ServerCore> core) : core_(std::move(core)) {}

// The call's name goes only to the log. Generic makes its own test instead, because it answers
// with a reply and not with an exception.
void ServerSession::requireLogin(const char* call) const {
    if (!loggedIn_) {
        qCWarning(serverLog) << "refused" << call << "before login";
        throw Exception(noSession);
    }
}

// Looks at the list read at login, so a company granted or withdrawn later counts from the next
// login on.
bool ServerSession::mayUseCompany(int company) const {
    return companies_.contains(company);
}

// Runs from the cheapest check to the dearest: shape of the array, throttle, account, password.
// Session state is written only after the password has been verified, so a refusal leaves an
// earlier login of this session as it was.
int ServerSession::ProgramLogin(Variant& login, Variant& reply, QString& error) {
    reply = Variant();
    error.clear();
    // The mailing thread's form has a ninth element and takes 1 as its only success.
    const bool threadForm = login.isArray() && login.count() >= 9;
    // The same number has opposite meanings: 1 is success for nine elements or more, but refusal
    // for the eight-element form, whose success is 2.
    const int accepted = threadForm ? 1 : 2;
    const int refused = threadForm ? 0 : 1;
    try {
        // Eight elements are needed because the code below reads up to login[7].
        if (!login.isArray() || login.count() < 8) {
            error = QStringLiteral("Arreglo de inicio de sesión incompleto");
            return refused;
        }
        // The user code is trimmed but the password is not: spaces around a password are part of
        // it.
        const QString user = login[1].isEmptyOrNull() ? QString() : login[1].toString().trimmed();
        const QString password = login[2].isEmptyOrNull() ? QString() : login[2].toString();
        const QString origin = peer_.isEmpty() ? QStringLiteral("this process") : peer_;
        LoginThrottle& throttle = core_->loginThrottle();
        // Asked before the database and the hash, so that a refused attempt costs neither.
        const LoginThrottle::Admission admission = throttle.admit(user, peer_);
        if (admission.refused) {
            // Rounded up, so that a wait of 1200 ms is announced as 2 seconds and a client that
            // obeys does not come back too early.
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(admission.wait).count();
            qCWarning(serverLog) << "login of user" << user << "from" << origin
                                 << "refused: failed logins, wait" << seconds << "s";
            error = QStringLiteral("Demasiados intentos fallidos; espere %1 segundos").arg(seconds);
            return refused;
        }
        // A shorter delay is served by sleeping in this thread, before a database connection is
        // asked for.
        std::this_thread::sleep_for(admission.wait);
        QSqlDatabase db = core_->database().connection();

        // The left join also returns a user without a stored hash; the null in column 3 then makes
        // the account count as not found.
        QSqlQuery account = runQuery(
            db,
            QStringLiteral("SELECT U.COD_USUA, U.TIP_USUA, U.PER_USUA, C.PWD_HASH FROM GN_USUAR U "
                           "LEFT JOIN ZV_CREDE C ON C.COD_USUA = U.COD_USUA WHERE "
                           "UPPER(U.COD_USUA) = ?"),
            {user.toUpper()});
        const bool found = account.next() && !account.value(3).isNull();
        const QString hash = found ? account.value(3).toString() : decoyHash();
        // verifyPassword must stay first: && stops at the first false, so testing found before it
        // would skip the hash for unknown users and answer them sooner.
        const bool valid = verifyPassword(hash, password) && found && !user.isEmpty();
        if (!valid) {
            const LoginThrottle::Milliseconds delay = throttle.failed(user, peer_);
            qCWarning(serverLog) << "login refused for user" << user << "from" << origin
                                 << "(next attempt in" << delay.count() << "ms)";
            error = refusedLogin;
            return refused;
        }
        throttle.succeeded(user);
        // The code goes untrimmed, exactly as stored, because the UPDATE compares it by equality.
        if (needsRehash(hash))
            refreshHash(db, account.value(0).toString(), password);
        // From here on the code as stored replaces the one typed, which may differ in case.
        userCode_ = account.value(0).toString().trimmed();
        const QString type = account.value(1).toString().trimmed();
        // Only the first character of the type counts, and an empty type is taken as C.
        rights_ = UserRights(type.isEmpty() ? QChar(u'C') : type[0], account.value(2).toString());

        QSqlQuery companies =
            runQuery(db,
                     QStringLiteral("SELECT E.COD_EMPR, E.NOM_EMPR FROM GN_UEMPR U JOIN GN_EMPRE E "
                                    "ON E.COD_EMPR = U.COD_EMPR WHERE UPPER(U.COD_USUA) = ? "
                                    "ORDER BY E.COD_EMPR"),
                     {userCode_.toUpper()});
        // A session may log in again, so the lists start empty. They run in parallel: a name
        // belongs to the code at the same index.
        companies_.clear();
        companyNames_.clear();
        while (companies.next()) {
            companies_.append(companies.value(0).toInt());
            companyNames_.append(companies.value(1).toString());
        }
        programName_ = login[5].isEmptyOrNull() ? QString() : login[5].toString().trimmed();
        connectionKind_ = login[7].isEmptyOrNull() ? QString() : login[7].toString();
        // With companies 2 and 5, asking for 5 gives 5, while asking for 3 or for none gives 2,
        // the first in the list. A user without companies keeps the number asked for.
        const int asked = login[4].isEmptyOrNull() ? 0 : login[4].toInt();
        const int rightsCompany =
            mayUseCompany(asked) || companies_.isEmpty() ? asked : companies_.first();
        currentCompany_ = rightsCompany;
        processId_ = core_->newProcessId();
        // Set only after the queries that may throw, so a first login that fails halfway leaves
        // the session closed.
        loggedIn_ = true;
        reply = loginReply(rightsCompany);
        qCInfo(serverLog) << "login" << userCode_ << "program" << programName_ << "process"
                          << processId_;
        return accepted;
    } catch (const Exception& failure) {
        error = failure.message();
        return refused;
    }
}

Variant ServerSession::loginReply(int rightsCompany) {
    const bool postgres = core_->database().engine() == Engine::PostgreSQL;
    const DatabaseUrl& url = core_->settings().database;
    QStringList codes;
    QStringList names = companyNames_;
    for (int company : companies_)
        codes.append(QString::number(company));
    // A user of several companies may also work on all of them at once.
    if (companies_.size() > 1) {
        // Both lists grow at the front to stay aligned: codes 2 and 5 become "0,2,5". names is a
        // copy, so companyNames_ keeps only real companies.
        codes.prepend(QStringLiteral("0"));
        names.prepend(QStringLiteral("Todas las Empresas"));
    }
    // The elements are known by position alone, so inserting or reordering one shifts the meaning
    // of those after it. For SQLite only the file's name is sent, not its folder.
    return VarArrayOf({
        postgres ? QStringLiteral("PG") : QStringLiteral("SQLITE"),
        postgres ? url.database : QFileInfo(url.sqliteFile).fileName(),
        core_->settings().serverName,
        QString(), // text shown when access is blocked
        false,     // access blocked
        false,     // reserved
        !companies_.isEmpty(), listText(codes), listText(names), QStringLiteral(CNM_SERVER_VERSION),
        QStringLiteral(CNM_SERVER_DATE), rights_.rightsString(rightsCompany), processId_,
        core_->settings().dateFormat,
        Variant::fromSmallint(1), // worker threads
        false,                    // trace
    });
}

// Needs no login. A later ProgramLogin overwrites the connection kind with its own element 7.
void ServerSession::Set_Appserver(const QString& connectionKind, const QString& serverComputer) {
    connectionKind_ = connectionKind;
    serverComputer_ = serverComputer;
}

// The reply starts with the error text, followed by the function's results; the status is the
// return value.
int ServerSession::Generic(Variant& request, Variant& reply) {
    reply = VarArrayOf({QString()});
    if (!request.isArray() || request.count() < 1 || !request[0].isString()) {
        reply = VarArrayOf({QStringLiteral("Solicitud remota sin nombre de función")});
        return 1;
    }
    const QString name = request[0].toString();
    if (!loggedIn_) {
        qCWarning(serverLog) << "refused remote function" << name << "before login";
        reply = VarArrayOf({noSession});
        return 1;
    }
    const RemoteFunction* function = core_->functions().find(name);
    if (!function) {
        reply = VarArrayOf({QStringLiteral("Función remota desconocida: %1").arg(name)});
        return 1;
    }
    qCInfo(serverLog) << userCode_ << "calls" << name;
    RemoteResult result;
    try {
        // Element 0 is the function's name, so only the elements after it are passed as arguments.
        result = (*function)(*this, request.elements().mid(1));
    } catch (const Exception& error) {
        result = RemoteResult::failure(error.message());
    }
    QList<Variant> elements{result.error};
    elements.append(result.results);
    reply = VarArrayOf(elements);
    return result.status;
}

// Returns 0 for success and 1 for failure. On success the reply holds the number of rows affected;
// on failure it stays empty and error has the text.
int ServerSession::EjecutarSQL(Variant& statement, Variant& reply, QString& error) {
    reply = Variant();
    error.clear();
    try {
        requireLogin("EjecutarSQL");
        if (!statement.isArray() || statement.count() < 1 || !statement[0].isString())
            throw Exception(QStringLiteral("EjecutarSQL espera la sentencia y sus valores"));
        qCInfo(serverLog) << userCode_ << "EjecutarSQL";
        const int affected = core_->providers().executeChange(client(), statement[0].toString(),
                                                              statement.elements().mid(1));
        reply = VarArrayOf({affected});
        return 0;
    } catch (const Exception& failure) {
        error = failure.message();
        return 1;
    }
}

Variant ServerSession::BuscarFechaServidor() {
    requireLogin("BuscarFechaServidor");
    // The clock of this process, not the database's.
    return DateTime::now();
}

void ServerSession::AsignaEmpresa(const Variant& company) {
    requireLogin("AsignaEmpresa");
    const QList<Variant> elements = elementsOf(company);
    const int code = elements.isEmpty() || elements[0].isEmptyOrNull() ? 0 : elements[0].toInt();
    // 0 stands for all the user's companies.
    if (code != 0 && !mayUseCompany(code)) {
        qCWarning(serverLog) << userCode_ << "refused company" << code;
        throw Exception(QStringLiteral("El usuario %1 no tiene permisos para la empresa %2")
                            .arg(userCode_)
                            .arg(code));
    }
    // Reached only by a permitted code, so a refusal leaves the previous company in force.
    currentCompany_ = code;
}

void ServerSession::ActualizarSalidas(const QString& text) {
    requireLogin("ActualizarSalidas");
    qCInfo(serverLog) << userCode_ << "leaves" << text.trimmed();
}

int ServerSession::GenerarReporteWeb(Variant& first, Variant& second, QString& text) {
    requireLogin("GenerarReporteWeb");
    second = Variant();
    text.clear();
    try {
        const std::optional<WebStatementRequest> asked = statementRequest(first);
        if (!asked) {
            text = QStringLiteral("GenerarReporteWeb espera la empresa, el empleado, el contrato "
                                  "y el año del registro");
            return 1;
        }
        const WebStatementRequest& request = *asked;
        if (!mayUseCompany(request.company) || !rights_.allows(UserRights::Print)) {
            qCWarning(serverLog) << userCode_ << "refused the statement of company"
                                 << request.company;
            text = QStringLiteral("El usuario %1 no tiene permisos para imprimir reportes de la "
                                  "empresa %2")
                       .arg(userCode_)
                       .arg(request.company);
            return 1;
        }
        second = renderWebStatement(core_->database().connection(), core_->settings().fileFolder,
                                    request);
        qCInfo(serverLog) << userCode_ << "GenerarReporteWeb" << second.toString();
        return 0;
    } catch (const Exception& failure) {
        qCWarning(serverLog) << userCode_ << "GenerarReporteWeb failed:" << failure.message();
        text = failure.message();
        return 1;
    }
}

void ServerSession::BuscarPathProgramaArreglo(Variant& program, QString, QString&, QString&,
                                              Variant& reply) {
    requireLogin("BuscarPathProgramaArreglo");
    // The programs come as one text of quoted codes separated by commas.
    const QList<Variant> elements = elementsOf(program);
    const QString codesText = elements.isEmpty() ? QString() : VarToStr(elements[0]);
    QSqlDatabase db = core_->database().connection();
    QStringList paths;
    for (QString code : codesText.split(u',', Qt::SkipEmptyParts)) {
        code = code.trimmed().remove(u'"');
        QSqlQuery query =
            runQuery(db, QStringLiteral("SELECT RUT_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = ?"),
                     {code.toUpper()});
        // An unknown program adds an empty path, which keeps positions aligned: for "P1","P9" with
        // P9 unknown, the reply is P1's path followed by a comma and nothing.
        paths.append(query.next() ? query.value(0).toString().trimmed() : QString());
    }
    reply = VarArrayOf({paths.join(u',')});
}

// Built for each call from the state of the latest login. The company chosen with AsignaEmpresa is
// not part of it.
ClientContext ServerSession::client() const {
    return {userCode_, rights_, companies_};
}

DataPacket ServerSession::GetRecords(const QString& provider, const QString& commandText,
                                     const QList<ProviderParam>& params, int maxRows) {
    // Must come before client(), which would otherwise describe a user with no code.
    requireLogin("GetRecords");
    qCInfo(serverLog) << userCode_ << "GetRecords" << provider;
    return core_->providers().getRecords(client(), provider, commandText, params, maxRows);
}

QList<ReconcileError> ServerSession::ApplyUpdates(const QString& provider,
                                                  const QString& commandText, const Delta& delta,
                                                  int maxErrors) {
    requireLogin("ApplyUpdates");
    qCInfo(serverLog) << userCode_ << "ApplyUpdates" << provider << delta.rows.size() << "rows";
    // The engine takes the command text last, unlike this method.
    return core_->providers().applyUpdates(client(), provider, delta, maxErrors, commandText);
}

} // namespace cnm::server
