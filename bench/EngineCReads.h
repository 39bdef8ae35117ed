#pragma once

#include "server/Database.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace cnm::bench {

// The engines' own C interfaces reading a whole query, each value copied once into a plain
// C++ value: the floor under every read of the server's. SQLite gives typed values; libpq,
// in single-row mode, the text of each value.
using EngineValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using EngineRows = std::vector<std::vector<EngineValue>>;

class EngineCRead {
public:
    EngineCRead() = default;
    virtual ~EngineCRead() = default;
    EngineCRead(const EngineCRead&) = delete;
    EngineCRead& operator=(const EngineCRead&) = delete;
    // Raises Exception with the engine's message.
    virtual EngineRows read(const char* sql) = 0;
};

// sqlite3 prepare / step on a read-only handle of the file, for one thread; or libpq on a
// connection of the database's owner. Raises Exception when the engine refuses it.
std::unique_ptr<EngineCRead> openEngineCRead(const server::DatabaseUrl& url);

} // namespace cnm::bench
