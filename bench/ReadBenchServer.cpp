#include "bench/ReadBenchServer.h"

#include "bench/BenchLogin.h"
#include "remote/ClassRegistry.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/ServerSession.h"
#include "server/SqlQuery.h"

#include <QUuid>

namespace cnm::bench {
namespace {

using server::Engine;

const QString administrator = QStringLiteral("BENCH");
const QString password = QStringLiteral("bench-password");

// A time `seconds` after the start, as each engine stores one: text on SQLite, a timestamp on
// PostgreSQL.
QString timeAfter(Engine engine, const char* start, const char* seconds) {
    if (engine == Engine::SQLite)
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', '%1', '+' || %2 || ' seconds')")
            .arg(QLatin1String(start), QLatin1String(seconds));
    return QStringLiteral("TIMESTAMP '%1' + %2 * INTERVAL '1 second'")
        .arg(QLatin1String(start), QLatin1String(seconds));
}

// The records in one statement on either engine: row i of a counted recursive table.
QString recordsInsert(Engine engine) {
    return QStringLiteral(
               "INSERT INTO NM_RUVEL (ACT_USUA, ACT_ESTA, ACT_HORA, COD_EMPR, ANO_PROC, COD_EMPL, "
               "NRO_CONT, SAL_ANUA, DIA_LABO, DIA_NOLA, FAC_DIAS, PTU_DIAS, FAC_SALA, PTU_SALA, "
               "FEC_PAGO, CAS_CONT, ADJ_GUID, TIP_LIQU, SEC_LIQU, EST_LIQU) "
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "SELECT 'NOMINA', 'A', %2, 1 + i % 2, 2023, 100000.0 + i, 'C-' || i, 12000.5 + i, "
               "300 - i % 30, i % 30, 0.00123456 * (i % 100), 1500.25 + i % 1000, "
               "0.00098765 * (i % 100), 2100.75 + i % 1000, %3, i, "
               "'0b5f6f4e-7d2a-4c1e-9a3b-' || (100000000000 + i), 'N', 1, 'S' FROM n")
        .arg(ReadBenchServer::recordCount - 1)
        .arg(timeAfter(engine, "2024-03-01 10:00:00.345", "i"),
             timeAfter(engine, "2024-04-30 00:00:00", "0"));
}

void seed(server::Database& database) {
    QSqlDatabase db = database.connection();
    server::runQuery(db, QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES "
                                        "(1, 'Empresa 1'), (2, 'Empresa 2')"));
    server::runQuery(db, recordsInsert(database.engine()));
    // After the companies, so that the administrator is given both.
    server::createAdministrator(database, administrator, password);
}

} // namespace

std::unique_ptr<ReadBenchServer> ReadBenchServer::start(Engine engine) {
    auto database = std::make_unique<test::ScratchDatabase>(engine);
    if (!database->available())
        return nullptr;
    return std::unique_ptr<ReadBenchServer>(new ReadBenchServer(std::move(database)));
}

ReadBenchServer::ReadBenchServer(std::unique_ptr<test::ScratchDatabase> database)
    : database_(std::move(database)),
      serverClass_(Guid::fromString(QUuid::createUuid().toString())) {
    // Logins check a quick hash: the benchmarks time reads, not password hashing.
    qputenv("CNM_PWHASH_FAST", "1");
    server::ServerSettings settings;
    settings.database = database_->url();
    settings.fileFolder = files_.path();
    core_ = server::openServer(settings, server::NewDatabase::LeaveEmpty);
    seed(core_->database());

    inProcess_ = std::make_unique<server::ServerSession>(core_);
    logIn(*inProcess_, administrator, password);

    tls_ = std::make_unique<LoopbackServer>(core_, serverClass_, LoopbackServer::Transport::Tls);
    network_ = tls_->connect();
    logIn(*network_, administrator, password);

    // The datasets reach the in-process server by its class, as the module's forms do.
    ClassRegistry::instance().registerClass(
        serverClass_, QStringLiteral("ReadBench.Server.") + serverClass_.toString(),
        [core = core_] { return std::make_unique<server::ServerSession>(core); });
    connection_.setServerGUID(serverClass_.toString());
    try {
        connection_.SetConnected(true);
        logIn(connection_.appServer(), administrator, password);
    } catch (...) {
        ClassRegistry::instance().unregisterClass(serverClass_);
        throw;
    }
}

ReadBenchServer::~ReadBenchServer() {
    connection_.SetConnected(false);
    ClassRegistry::instance().unregisterClass(serverClass_);
}

} // namespace cnm::bench
