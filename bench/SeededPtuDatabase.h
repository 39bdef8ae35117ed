#pragma once

#include "server/Database.h"

#include <QTemporaryDir>
#include <memory>

namespace cnm::bench {

// The PTU records of a large company: a temporary SQLite database with the schema, 50,000
// synthetic NM_RUVEL rows and an administrator, and a folder of served files holding one small
// signature image, built on first use and kept for the whole run.
class SeededPtuDatabase {
public:
    static constexpr int recordCount = 50000;
    static inline const QString administrator = QStringLiteral("BENCH");
    static inline const QString password = QStringLiteral("bench-password");
    static inline const QString signatureFile = QStringLiteral("firma.png");
    static constexpr int signatureBytes = 2048;

    static SeededPtuDatabase& instance();

    server::Database& database() { return *database_; }
    const server::DatabaseUrl& url() const { return url_; }
    // The folder the server serves files from.
    QString folder() const { return folder_.path(); }

private:
    SeededPtuDatabase();

    QTemporaryDir folder_;
    server::DatabaseUrl url_;
    std::unique_ptr<server::Database> database_;
};

} // namespace cnm::bench
