#pragma once

#include "server/Database.h"

#include <QString>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct pg_conn;
struct sqlite3;

namespace cnm::bench {

// The engines' own C interfaces reading a whole query, each value copied once into a plain
// C++ value: the floor under every read of the server's. SQLite gives typed values; libpq,
// in single-row mode, the text of each value.
using EngineValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using EngineRows = std::vector<std::vector<EngineValue>>;

// sqlite3_prepare / step on a read-only handle of the database file, for one thread.
class SqliteCRead {
public:
    // Raises Exception when the file cannot be opened.
    explicit SqliteCRead(const QString& file);
    ~SqliteCRead();
    SqliteCRead(const SqliteCRead&) = delete;
    SqliteCRead& operator=(const SqliteCRead&) = delete;

    // Raises Exception with the engine's message.
    EngineRows read(const char* sql);

private:
    sqlite3* db_ = nullptr;
};

// libpq in single-row mode on a connection of the database's owner.
class PostgresCRead {
public:
    // Raises Exception when the server refuses the connection.
    explicit PostgresCRead(const server::DatabaseUrl& url);
    ~PostgresCRead();
    PostgresCRead(const PostgresCRead&) = delete;
    PostgresCRead& operator=(const PostgresCRead&) = delete;

    // Raises Exception with the engine's message.
    EngineRows read(const char* sql);

private:
    pg_conn* connection_ = nullptr;
};

} // namespace cnm::bench
