#include "bench/EngineCReads.h"

#include "platform/Exceptions.h"

#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace cnm::bench {
namespace {

[[noreturn]] void fail(const char* what, const char* message) {
    throw Exception(
        QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromUtf8(message)));
}

EngineValue sqliteValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    }
}

struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

class SqliteCRead : public EngineCRead {
public:
    explicit SqliteCRead(const QString& file);
    ~SqliteCRead() override;

    EngineRows read(const char* sql) override;

private:
    sqlite3* db_ = nullptr;
};

class PostgresCRead : public EngineCRead {
public:
    explicit PostgresCRead(const server::DatabaseUrl& url);
    ~PostgresCRead() override;

    EngineRows read(const char* sql) override;

private:
    PGconn* connection_ = nullptr;
};

SqliteCRead::SqliteCRead(const QString& file) {
    // One thread uses the handle, as with Qt's driver: no lock around every column call.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        fail("sqlite3_open_v2", message.c_str());
    }
}

SqliteCRead::~SqliteCRead() {
    sqlite3_close(db_);
}

EngineRows SqliteCRead::read(const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK)
        fail("sqlite3_prepare_v2", sqlite3_errmsg(db_));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    const int columns = sqlite3_column_count(raw);
    EngineRows rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<EngineValue>& row = rows.emplace_back();
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(sqliteValue(raw, column));
    }
    if (step != SQLITE_DONE)
        fail("sqlite3_step", sqlite3_errmsg(db_));
    return rows;
}

PostgresCRead::PostgresCRead(const server::DatabaseUrl& url) {
    const QByteArray host = url.host.toUtf8();
    const QByteArray port = QByteArray::number(url.port);
    const QByteArray database = url.database.toUtf8();
    const QByteArray user = url.user.toUtf8();
    const QByteArray password = url.password.toUtf8();
    const char* keywords[] = {
        "host", "port", "dbname", "user", url.password.isEmpty() ? nullptr : "password", nullptr};
    const char* values[] = {host.constData(), port.constData(),     database.constData(),
                            user.constData(), password.constData(), nullptr};
    connection_ = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(connection_) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(connection_);
        PQfinish(connection_);
        fail("PQconnectdbParams", message.c_str());
    }
}

PostgresCRead::~PostgresCRead() {
    PQfinish(connection_);
}

EngineRows PostgresCRead::read(const char* sql) {
    if (!PQsendQuery(connection_, sql) || !PQsetSingleRowMode(connection_))
        fail("PQsendQuery", PQerrorMessage(connection_));
    EngineRows rows;
    std::string failure;
    // Every result is taken, the failed one too, so that the connection is ready again.
    while (Result result{PQgetResult(connection_)}) {
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            const int columns = PQnfields(result.get());
            std::vector<EngineValue>& row = rows.emplace_back();
            row.reserve(static_cast<std::size_t>(columns));
            for (int column = 0; column < columns; ++column) {
                if (PQgetisnull(result.get(), 0, column))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(
                        PQgetvalue(result.get(), 0, column),
                        static_cast<std::size_t>(PQgetlength(result.get(), 0, column))));
            }
        } else if (status != PGRES_TUPLES_OK) {
            failure = PQresultErrorMessage(result.get());
        }
    }
    if (!failure.empty())
        fail("PQgetResult", failure.c_str());
    return rows;
}

} // namespace

std::unique_ptr<EngineCRead> openEngineCRead(const server::DatabaseUrl& url) {
    if (url.engine == server::Engine::SQLite)
        return std::make_unique<SqliteCRead>(url.sqliteFile);
    return std::make_unique<PostgresCRead>(url);
}

} // namespace cnm::bench
