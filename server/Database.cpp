#include "server/Database.h"

#include "platform/Exceptions.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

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

// The connections opened for one Database, by thread. A thread's connection is removed when the
// thread ends (Qt's threads and the server's worker threads alike) or when the Database goes
// away, whichever comes first.
struct Database::Connections {
    QMutex mutex;
    QHash<quint64, QString> names; // by thread number
    QString prefix;

    void remove(quint64 thread) {
        QString name;
        {
            QMutexLocker lock(&mutex);
            name = names.take(thread);
        }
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

} // namespace

Database::Database(DatabaseUrl url)
    : url_(std::move(url)), connections_(std::make_shared<Connections>()) {
    connections_->prefix = QStringLiteral("cnm-db-%1-").arg(++databaseCounter);
}

Database::~Database() {
    QList<quint64> threads;
    {
        QMutexLocker lock(&connections_->mutex);
        threads = connections_->names.keys();
    }
    for (quint64 thread : threads)
        connections_->remove(thread);
}

QSqlDatabase Database::connection() {
    const quint64 thread = threadConnections.thread;
    {
        QMutexLocker lock(&connections_->mutex);
        auto found = connections_->names.constFind(thread);
        if (found != connections_->names.constEnd())
            return QSqlDatabase::database(*found, false);
    }
    const QString name = connections_->prefix + QString::number(thread);
    QSqlDatabase db;
    if (url_.engine == Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(url_.sqliteFile);
        // Writers wait for each other instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url_.host);
        db.setPort(url_.port);
        db.setDatabaseName(url_.database);
        db.setUserName(url_.user);
        db.setPassword(url_.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!db.open()) {
        QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw EDatabaseError(
            QStringLiteral("Cannot open the database %1: %2").arg(url_.displayName(), error));
    }
    if (url_.engine == Engine::SQLite) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
    {
        QMutexLocker lock(&connections_->mutex);
        connections_->names.insert(thread, name);
    }
    threadConnections.opened.append(connections_);
    return db;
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
