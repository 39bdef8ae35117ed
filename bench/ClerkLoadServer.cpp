#include "bench/ClerkLoadServer.h"

#include "contract/ServerIdentity.h"
#include "platform/Exceptions.h"
#include "server/EmbeddedServer.h"
#include "tests/server/network/LoadClient.h"
#include "tests/support/TestCertificates.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringView>
#include <QUuid>

namespace cnm::bench {
namespace {

const QString adminConnection = QStringLiteral("cnm-load-bench-admin");

// Runs one statement on the maintenance database of the PostgreSQL of CNM_TEST_POSTGRES.
void runOnCluster(const QString& statement) {
    const server::DatabaseUrl admin =
        server::DatabaseUrl::parse(qEnvironmentVariable("CNM_TEST_POSTGRES"));
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), adminConnection);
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
    QSqlDatabase::removeDatabase(adminConnection);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("%1: %2").arg(statement, failure));
}

// The database and the role of its client statements, when the server made one.
void dropDatabase(const server::DatabaseUrl& url) {
    try {
        runOnCluster(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(url.database));
        runOnCluster(QStringLiteral("DROP ROLE IF EXISTS %1").arg(url.clientRole()));
    } catch (const Exception& error) {
        qWarning("%s", qPrintable(error.message()));
    }
}

} // namespace

std::unique_ptr<ClerkLoadServer> ClerkLoadServer::start(server::Engine engine) {
    server::DatabaseUrl url;
    url.engine = engine;
    if (engine == server::Engine::PostgreSQL) {
        const QString cluster = qEnvironmentVariable("CNM_TEST_POSTGRES");
        if (cluster.isEmpty())
            return nullptr;
        url = server::DatabaseUrl::parse(cluster);
        url.database =
            QStringLiteral("cnm_load_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        runOnCluster(QStringLiteral("CREATE DATABASE ") + url.database);
        try {
            return std::unique_ptr<ClerkLoadServer>(new ClerkLoadServer(url));
        } catch (const Exception&) {
            dropDatabase(url);
            throw;
        }
    }
    return std::unique_ptr<ClerkLoadServer>(new ClerkLoadServer(std::move(url)));
}

ClerkLoadServer::ClerkLoadServer(server::DatabaseUrl url) : url_(std::move(url)) {
    if (url_.engine == server::Engine::SQLite)
        url_.sqliteFile = folder_.filePath(QStringLiteral("load.db"));
    server::ServerSettings settings;
    settings.database = url_;
    settings.fileFolder = folder_.filePath(QStringLiteral("files"));
    auto core = server::openServer(settings, server::NewDatabase::AddDemoData);

    test::makeLocalhostCertificates(folder_.path());
    authority_ = test::readPemFile(folder_.filePath(QStringLiteral("ca.pem")));
    options_.address = server::network::ListenAddress::parse(QStringLiteral("127.0.0.1:0"));
    options_.tlsCertificateFile = folder_.filePath(QStringLiteral("server.pem"));
    options_.tlsKeyFile = folder_.filePath(QStringLiteral("server.key"));
    server_ = std::make_unique<server::network::NetworkServer>(
        std::move(core), options_,
        QList<Guid>{Guid::fromString(QStringView(ModuleClassicGUID).toString())});
    port_ = server_->start();
}

ClerkLoadServer::~ClerkLoadServer() {
    server_.reset(); // stops and closes the database before it is dropped
    if (url_.engine == server::Engine::PostgreSQL)
        dropDatabase(url_);
}

} // namespace cnm::bench
