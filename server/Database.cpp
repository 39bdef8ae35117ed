#include "server/Database.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "server/access/PostgresClientConnection.h"
#include "server/access/SqliteClientConnection.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unordered_map>

namespace cnm::server {

DatabaseUrl DatabaseUrl::parse(const QString& text) {
    DatabaseUrl url;
    if (text.startsWith(QStringLiteral("sqlite:"))) {
        url.engine = Engine::SQLite;
        url.sqliteFile = text.mid(7);
        if (url.sqliteFile.isEmpty())
            throw Exception(QStringLiteral("The SQLite database needs a file: sqlite:FILE"));
        return url;
    }
    if (text.startsWith(QStringLiteral("postgresql://")) ||
        text.startsWith(QStringLiteral("postgres://"))) {
        QUrl parsed(text, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty())
            throw Exception(QStringLiteral("Not a PostgreSQL address: %1")
                                .arg(QUrl(text).toString(QUrl::RemovePassword)));
        url.engine = Engine::PostgreSQL;
        url.host = parsed.host();
        url.port = parsed.port(5432);
        url.database = parsed.path().mid(1);
        url.user = parsed.userName();
        url.password = parsed.password();
        if (url.password.isEmpty())
            url.password = qEnvironmentVariable("PGPASSWORD");
        if (url.database.isEmpty())
            throw Exception(QStringLiteral("The PostgreSQL address names no database"));
        url.clientUser = qEnvironmentVariable("CNMRUVEL_CLIENT_DB_USER").trimmed();
        url.clientPassword = qEnvironmentVariable("CNMRUVEL_CLIENT_DB_PASSWORD");
        return url;
    }
    throw Exception(QStringLiteral("Unknown database address (use sqlite:FILE or "
                                   "postgresql://user@host:port/database)"));
}

QString DatabaseUrl::displayName() const {
    if (engine == Engine::SQLite)
        return QStringLiteral("sqlite:") + sqliteFile;
    QString who = user.isEmpty() ? QString() : user + u'@';
    return QStringLiteral("postgresql://%1%2:%3/%4").arg(who, host).arg(port).arg(database);
}

QString DatabaseUrl::clientRole() const {
    return clientUser.isEmpty() ? database.toLower() + QStringLiteral("_client") : clientUser;
}

// The connections opened for one Database, by thread. A thread's connections are removed when
// the thread ends (Qt's threads and the server's worker threads alike) or when the Database
// goes away, whichever comes first.
struct Database::Connections {
    struct OfThread {
        QString ownName; // the server's own connection
        std::unique_ptr<ClientConnection> client;
    };

    QMutex mutex;
    std::unordered_map<quint64, OfThread> byThread;
    QString prefix;

    void remove(quint64 thread) {
        OfThread gone;
        {
            QMutexLocker lock(&mutex);
            auto found = byThread.find(thread);
            if (found == byThread.end())
                return;
            gone = std::move(found->second);
            byThread.erase(found);
        }
        gone.client.reset();
        removeOwn(gone.ownName);
    }

    static void removeOwn(const QString& name) {
        if (name.isEmpty())
            return;
        if (QSqlDatabase::contains(name))
            QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {

QAtomicInteger<quint64> databaseCounter;
QAtomicInteger<quint64> threadCounter;

// What the calling thread opened, forgotten with the thread.
struct ThreadConnections {
    quint64 thread = ++threadCounter;
    QList<std::weak_ptr<Database::Connections>> opened;

    ~ThreadConnections() {
        for (const auto& weak : opened)
            if (auto connections = weak.lock())
                connections->remove(thread);
    }
};

thread_local ThreadConnections threadConnections;

// A PostgreSQL connection the server lost (the backend was ended, the server restarted).
bool lost(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return false;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection && PQstatus(connection) == CONNECTION_BAD;
}

// Creates the file when it is missing, and leaves it readable and writable by its owner alone.
void keepToOwner(const QString& path) {
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly))
        throw EDatabaseError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    file.close();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EDatabaseError(
            QStringLiteral("Cannot keep %1 to its owner: %2").arg(path, file.errorString()));
}

// SQLite counts the memory it takes under one lock of the whole process, which every
// connection's every allocation waits for: with many workers reading, most of them wait there.
// Only possible before SQLite's first use in the process; later it stays as it was.
void stopSqliteMemoryStatistics() {
    static const bool once = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)once;
}

QSqlDatabase openOwn(const DatabaseUrl& url, const QString& name) {
    QSqlDatabase db;
    if (url.engine == Engine::SQLite) {
        stopSqliteMemoryStatistics();
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(url.sqliteFile);
        // Writers wait for each other instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host);
        db.setPort(url.port);
        db.setDatabaseName(url.database);
        db.setUserName(url.user);
        db.setPassword(url.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=cnmruvel-server"));
    }
    if (!db.open()) {
        QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw EDatabaseError(
            QStringLiteral("Cannot open the database %1: %2").arg(url.displayName(), error));
    }
    if (url.engine == Engine::SQLite) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // The secrets live in a file of their own, which only these connections attach and
        // only the server's user may read (SQLite gives its journal files the same mode).
        keepToOwner(secretFileOf(url.sqliteFile));
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(QLatin1String(secretSchema)));
        attach.addBindValue(secretFileOf(url.sqliteFile));
        if (!attach.exec() ||
            !pragma.exec(
                QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(QLatin1String(secretSchema))))
            throw EDatabaseError(QStringLiteral("Cannot open the secrets of %1: %2")
                                     .arg(url.displayName(), attach.lastError().text()));
    }
    return db;
}

} // namespace

Database::Database(DatabaseUrl url, ClientLimits limits)
    : url_(std::move(url)), limits_(limits), connections_(std::make_shared<Connections>()) {
    connections_->prefix = QStringLiteral("cnm-db-%1-").arg(++databaseCounter);
}

Database::~Database() {
    std::vector<quint64> threads;
    {
        QMutexLocker lock(&connections_->mutex);
        for (const auto& [thread, connections] : connections_->byThread)
            threads.push_back(thread);
    }
    for (quint64 thread : threads)
        connections_->remove(thread);
}

QSqlDatabase Database::connection() {
    const quint64 thread = threadConnections.thread;
    QString name;
    {
        QMutexLocker lock(&connections_->mutex);
        auto found = connections_->byThread.find(thread);
        if (found != connections_->byThread.end())
            name = found->second.ownName;
    }
    if (!name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!lost(db))
            return db;
        db = QSqlDatabase();
        Connections::removeOwn(name);
    }
    name = connections_->prefix + QString::number(thread);
    QSqlDatabase db = openOwn(url_, name);
    bool first = false;
    {
        QMutexLocker lock(&connections_->mutex);
        auto [entry, inserted] = connections_->byThread.try_emplace(thread);
        entry->second.ownName = name;
        first = inserted;
    }
    if (first)
        threadConnections.opened.append(connections_);
    return db;
}

ClientConnection& Database::clientConnection() {
    const quint64 thread = threadConnections.thread;
    std::unique_ptr<ClientConnection> lostConnection;
    {
        QMutexLocker lock(&connections_->mutex);
        auto found = connections_->byThread.find(thread);
        if (found != connections_->byThread.end() && found->second.client) {
            if (!found->second.client->broken())
                return *found->second.client;
            lostConnection = std::move(found->second.client);
        }
    }
    lostConnection.reset();
    const QString name = connections_->prefix + QStringLiteral("client-") + QString::number(thread);
    std::unique_ptr<ClientConnection> opened =
        url_.engine == Engine::SQLite
            ? openSqliteClientConnection(name, url_.sqliteFile, limits_)
            : openPostgresClientConnection(name, url_, [this] { return connection(); });
    bool first = false;
    ClientConnection* result = opened.get();
    {
        QMutexLocker lock(&connections_->mutex);
        auto [entry, inserted] = connections_->byThread.try_emplace(thread);
        entry->second.client = std::move(opened);
        first = inserted;
    }
    if (first)
        threadConnections.opened.append(connections_);
    return *result;
}

void Database::interruptAll() {
    QMutexLocker lock(&connections_->mutex);
    for (auto& [thread, connections] : connections_->byThread)
        if (connections.client)
            connections.client->interrupt();
}

void beginWriteTransaction(QSqlDatabase& db) {
    if (db.driverName() == QStringLiteral("QSQLITE")) {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw EDatabaseError(begin.lastError().text());
        return;
    }
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
}

} // namespace cnm::server
