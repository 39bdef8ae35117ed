/*
 * Creates one throw-away database per object and removes it again. SQLite needs only a file path
 * in the temporary folder, while PostgreSQL goes through runAdmin(), which opens a short-lived
 * connection for each statement. An empty url_ means that no database was made: the destructor
 * then does nothing, and url() and urlText() must not be called.
 */
#include "tests/support/ScratchDatabase.h"

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace cnm::test {
namespace {

server::DatabaseUrl testCluster() {
    return server::DatabaseUrl::parse(qEnvironmentVariable("CNM_TEST_POSTGRES"));
}

// Runs one statement on the test cluster's maintenance database.
void runAdmin(const QString& connectionName, const QString& statement) {
    const server::DatabaseUrl admin = testCluster();
    QString failure;
    {
        // The inner scope ends db and its query before removeDatabase(), which would otherwise
        // find the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(admin.host);
        db.setPort(admin.port);
        db.setDatabaseName(admin.database);
        db.setUserName(admin.user);
        db.setPassword(admin.password);
        if (!db.open())
            failure = db.lastError().text();
        else if (QSqlQuery query(db); !query.exec(statement))
            failure = query.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    // Raised only after the connection is removed, so that its name is free for the next
    // statement.
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("test PostgreSQL: %1: %2").arg(statement, failure));
}

} // namespace

ScratchDatabase::ScratchDatabase(server::Engine engine) {
    if (engine == server::Engine::SQLite) {
        server::DatabaseUrl url;
        url.engine = server::Engine::SQLite;
        url.sqliteFile = folder_.filePath(QStringLiteral("scratch.db"));
        url_ = url;
        return;
    }
    if (qEnvironmentVariableIsEmpty("CNM_TEST_POSTGRES"))
        return;
    server::DatabaseUrl url = testCluster();
    // 16 random hex digits keep parallel runs on one cluster apart. Lower-case letters, digits and
    // underscores need no quoting in the SQL, and the 25 characters stay below PostgreSQL's limit
    // of 63 for a name.
    url.database =
        QStringLiteral("cnm_test_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    adminConnection_ = QStringLiteral("admin-") + url.database;
    runAdmin(adminConnection_, QStringLiteral("CREATE DATABASE ") + url.database);
    url_ = url;
}

ScratchDatabase::~ScratchDatabase() {
    if (!url_ || url_->engine != server::Engine::PostgreSQL)
        return;
    // An exception must not leave a destructor, so a failure becomes a warning. The database goes
    // first because PostgreSQL refuses to drop a role that objects still depend on.
    try {
        runAdmin(adminConnection_,
                 QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(url_->database));
        // The role of its client statements, when the server made one.
        runAdmin(adminConnection_,
                 QStringLiteral("DROP ROLE IF EXISTS %1").arg(url_->clientRole()));
    } catch (const Exception& failure) {
        qWarning("%s", qPrintable(failure.message()));
    }
}

QString ScratchDatabase::urlText() const {
    if (url_->engine == server::Engine::SQLite)
        return QStringLiteral("sqlite:") + url_->sqliteFile;
    // Becomes "user" without a password and "user:password" with one.
    QString who = url_->user;
    if (!url_->password.isEmpty())
        who += u':' + url_->password;
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(who, url_->host)
        .arg(url_->port)
        .arg(url_->database);
}

} // namespace cnm::test
