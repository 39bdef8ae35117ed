#pragma once

#include "server/ProviderEngine.h"
#include "tests/support/TestDatabase.h"

#include <QVariant>
#include <optional>

namespace cnm::test {

// A fresh schema on the engine of the test's parameter with its provider engine, for tests
// of client calls straight to the providers. A derived SetUp calls this one first and returns
// when the test was skipped (no test PostgreSQL).
class ProviderEngineFixture : public testing::TestWithParam<server::Engine> {
protected:
    void SetUp() override;

    // Runs `sql` on the server's own connection, with `value` bound when it is valid.
    void exec(const QString& sql, const QVariant& value = {});

    TestDatabase testDatabase{GetParam()};
    std::optional<server::Database> database;
    std::optional<server::ProviderEngine> engine;
};

} // namespace cnm::test
