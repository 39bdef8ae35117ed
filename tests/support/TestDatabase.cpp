#include "tests/support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace cnm::test {
namespace {

// Runs one statement on the test cluster's maintenance database.
void runAdmin(const server::DatabaseUrl& admin, const QString& connectionName,
              const QString& statement) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(admin.host);
        db.setPort(admin.port);
        db.setDatabaseName(admin.database);
        db.setUserName(admin.user);
        db.setPassword(admin.password);
        if (!db.open())
            ADD_FAILURE() << "test PostgreSQL: " << db.lastError().text().toStdString();
        else if (QSqlQuery query(db); !query.exec(statement))
            ADD_FAILURE() << statement.toStdString() << ": "
                          << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace

TestDatabase::TestDatabase(server::Engine engine) : engine_(engine) {
    if (engine == server::Engine::SQLite) {
        server::DatabaseUrl url;
        url.engine = server::Engine::SQLite;
        url.sqliteFile = folder_.filePath(QStringLiteral("test.db"));
        url_ = url;
        return;
    }
    QString adminText = qEnvironmentVariable("CNM_TEST_POSTGRES");
    if (adminText.isEmpty())
        return;
    server::DatabaseUrl url = server::DatabaseUrl::parse(adminText);
    QString name =
        QStringLiteral("cnm_test_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    adminConnection_ = QStringLiteral("admin-") + name;
    runAdmin(url, adminConnection_, QStringLiteral("CREATE DATABASE ") + name);
    url.database = name;
    url_ = url;
}

TestDatabase::~TestDatabase() {
    if (engine_ != server::Engine::PostgreSQL || !url_)
        return;
    server::DatabaseUrl admin =
        server::DatabaseUrl::parse(qEnvironmentVariable("CNM_TEST_POSTGRES"));
    runAdmin(admin, adminConnection_,
             QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(url_->database));
    // The role of its client statements, when the server made one.
    runAdmin(admin, adminConnection_,
             QStringLiteral("DROP ROLE IF EXISTS %1").arg(url_->clientRole()));
}

QString TestDatabase::urlText() const {
    if (url_->engine == server::Engine::SQLite)
        return QStringLiteral("sqlite:") + url_->sqliteFile;
    QString who = url_->user;
    if (!url_->password.isEmpty())
        who += u':' + url_->password;
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(who, url_->host)
        .arg(url_->port)
        .arg(url_->database);
}

} // namespace cnm::test
