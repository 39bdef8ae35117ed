#pragma once

#include "server/Database.h"
#include "server/access/ClientContext.h"
#include "tests/support/ScratchDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace cnm::test {

// An empty database of one engine for one test (see ScratchDatabase); a database the test
// PostgreSQL refuses fails the test.
class TestDatabase {
public:
    explicit TestDatabase(server::Engine engine);

    // False when the engine is not available here (no test PostgreSQL was started).
    bool available() const { return scratch_ && scratch_->available(); }
    const server::DatabaseUrl& url() const { return scratch_->url(); }
    QString urlText() const { return scratch_->urlText(); }

private:
    std::unique_ptr<ScratchDatabase> scratch_;
};

// A client of every right in the companies given, for calls straight to the providers.
inline server::ClientContext fullRightsClient(const QList<int>& companies = {1, 2}) {
    return {QStringLiteral("ADMIN"), server::UserRights(u'C', QStringLiteral("SSSSSSSSS")),
            companies};
}

inline std::string engineName(const testing::TestParamInfo<server::Engine>& info) {
    return info.param == server::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// Instantiates a test suite parameterised by engine for both engines:
//   class MyTest : public testing::TestWithParam<server::Engine> { ... };
//   CNM_FOR_BOTH_ENGINES(MyTest);
#define CNM_FOR_BOTH_ENGINES(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Engines, suite,                                                                            \
        testing::Values(cnm::server::Engine::SQLite, cnm::server::Engine::PostgreSQL),             \
        cnm::test::engineName)

// Skips the test when the database of the engine is not available.
#define CNM_REQUIRE_DATABASE(database)                                                             \
    if (!(database).available())                                                                   \
    GTEST_SKIP() << "no test PostgreSQL (CNM_TEST_POSTGRES) is set"

} // namespace cnm::test
