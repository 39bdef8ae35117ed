#include "server/EmbeddedServer.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerLog.h"
#include "server/ServerSession.h"
#include "server/translation/TranslationService.h"

#include <QDir>
#include <QSqlQuery>
#include <mutex>

namespace cnm::server {
namespace {

// A failed query counts as no companies, so the table must already exist when this is asked.
bool hasCompanies(Database& database) {
    QSqlQuery query(database.connection());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")) && query.next() &&
           query.value(0).toInt() > 0;
}

// The translation service runs beside the in-process server when CNMRUVEL_TRANSLATION_LISTEN
// names an address (HTTPS with CNMRUVEL_TRANSLATION_CERT and CNMRUVEL_TRANSLATION_KEY). It is
// optional: when it cannot start, the captions stay as designed.
std::unique_ptr<TranslationService> startTranslationService(std::shared_ptr<ServerCore> core) {
    const QString listen = qEnvironmentVariable("CNMRUVEL_TRANSLATION_LISTEN").trimmed();
    if (listen.isEmpty())
        return nullptr;
    try {
        TranslationServiceOptions options = TranslationServiceOptions::fromListenAddress(listen);
        options.certificateFile = qEnvironmentVariable("CNMRUVEL_TRANSLATION_CERT");
        options.keyFile = qEnvironmentVariable("CNMRUVEL_TRANSLATION_KEY");
        // Only this function's own share of the core is moved away; the caller still holds its
        // share, so sessions and the service work on the same core.
        auto service = std::make_unique<TranslationService>(std::move(core), options);
        service->start();
        return service;
    } catch (const Exception& error) {
        qCWarning(serverLog) << "the translation service is not available:" << error.message();
        return nullptr;
    }
}

// A positive whole number from a setting, or `fallback` when it is not set.
qint64 positiveSetting(const char* name, qint64 fallback) {
    const QString text = qEnvironmentVariable(name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool numeric = false;
    const qint64 value = text.toLongLong(&numeric);
    // Refuses zero, negative numbers, text such as "10s" and numbers too large for 64 bits,
    // instead of quietly taking the default.
    if (!numeric || value <= 0)
        throw Exception(QStringLiteral("The setting %1 takes a positive number, not %2")
                            .arg(QLatin1String(name), text));
    return value;
}

// The defaults are the initial values of ClientLimits: each is passed as the fallback of its own
// setting, so an unset variable leaves the limit as it was.
ClientLimits clientLimitsFromSettings() {
    ClientLimits limits;
    limits.statementTime = std::chrono::milliseconds(
        positiveSetting("CNMRUVEL_STATEMENT_TIMEOUT_MS", limits.statementTime.count()));
    // The cap is applied while the value still has 64 bits: 5000000000 becomes 100000000, where a
    // plain conversion to int could not hold it.
    limits.replyRows =
        int(qMin<qint64>(positiveSetting("CNMRUVEL_REPLY_MAX_ROWS", limits.replyRows), 100000000));
    limits.replyBytes = positiveSetting("CNMRUVEL_REPLY_MAX_BYTES", limits.replyBytes);
    limits.statementCharacters = int(qMin<qint64>(
        positiveSetting("CNMRUVEL_STATEMENT_MAX_CHARS", limits.statementCharacters), 10000000));
    return limits;
}

} // namespace

ServerSettings embeddedServerSettings() {
    ServerSettings settings;
    const QString folder = joinPath(zuveraHome(), QStringLiteral("Servidor"));
    const QString address = qEnvironmentVariable("CNMRUVEL_DATABASE");
    if (address.isEmpty()) {
        settings.database.engine = Engine::SQLite;
        settings.database.sqliteFile = joinPath(folder, QStringLiteral("cnmruvel.db"));
    } else {
        settings.database = DatabaseUrl::parse(address);
    }
    settings.limits = clientLimitsFromSettings();
    if (qEnvironmentVariableIntValue("CNM_TEST_NO_TOKEN_GUARD") == 1)
        settings.clientChecks = ClientChecks::EngineOnly;
    settings.fileFolder = qEnvironmentVariable("CNMRUVEL_FILES");
    if (settings.fileFolder.isEmpty())
        settings.fileFolder = joinPath(folder, QStringLiteral("Archivos"));
    settings.mail = MailAccount::fromSettings();
    return settings;
}

std::shared_ptr<ServerCore> openServer(const ServerSettings& settings, NewDatabase newDatabase) {
    // SQLite creates a missing database file but not the folder around it.
    if (settings.database.engine == Engine::SQLite &&
        !ForceDirectories(QFileInfo(settings.database.sqliteFile).absolutePath()))
        throw Exception(
            QStringLiteral("Cannot create the folder of %1").arg(settings.database.sqliteFile));
    if (!ForceDirectories(settings.fileFolder))
        throw Exception(
            QStringLiteral("Cannot create the file folder %1").arg(settings.fileFolder));
    auto core = std::make_shared<ServerCore>(settings);
    // The schema comes first because the check for companies reads GN_EMPRE, which a new database
    // does not have yet.
    ensureSchema(core->database());
    if (newDatabase == NewDatabase::AddDemoData && !hasCompanies(core->database()))
        seedDemoData(core->database(), settings.fileFolder);
    return core;
}

EmbeddedServer::EmbeddedServer() = default;
// Defined here, where TranslationService is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it. Members go in reverse order, so the service is
// destroyed before this object gives up its share of the core.
EmbeddedServer::~EmbeddedServer() = default;

std::unique_ptr<AppServer> EmbeddedServer::newSession() {
    // Held during the whole opening, so that sessions asked for at the same time wait for one core
    // instead of opening several. When opening throws, core_ stays empty and the next call tries
    // again; a translation service that did not start is not tried again.
    std::lock_guard lock(mutex_);
    if (!core_) {
        // Only the default database is filled with demo data; a configured one is not.
        core_ =
            openServer(embeddedServerSettings(), qEnvironmentVariable("CNMRUVEL_DATABASE").isEmpty()
                                                     ? NewDatabase::AddDemoData
                                                     : NewDatabase::LeaveEmpty);
        translation_ = startTranslationService(core_);
    }
    return std::make_unique<ServerSession>(core_);
}

} // namespace cnm::server
