#pragma once

#include "server/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace cnm::test {

// An empty database of one engine, gone with the object: a file in a temporary folder for
// SQLite, a database of its own in the test PostgreSQL (CNM_TEST_POSTGRES), dropped with the
// role of its client statements. For tests and benchmarks alike.
class ScratchDatabase {
public:
    // Raises Exception when the test PostgreSQL refuses the new database.
    explicit ScratchDatabase(server::Engine engine);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // False when the engine is not available here (no test PostgreSQL was started).
    bool available() const { return url_.has_value(); }
    const server::DatabaseUrl& url() const { return *url_; }
    QString urlText() const; // as given on a command line, password included

private:
    QTemporaryDir folder_;
    std::optional<server::DatabaseUrl> url_;
    QString adminConnection_;
};

} // namespace cnm::test
