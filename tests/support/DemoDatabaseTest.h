#pragma once

#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <memory>

namespace cnm::test {

// A fresh demo database of the engine for each test, and a connection of the server's own to
// it. A derived SetUp calls this one first and returns when the test was skipped.
class DemoDatabaseTest : public testing::TestWithParam<server::Engine> {
protected:
    void SetUp() override {
        CNM_REQUIRE_DATABASE(database);
        direct = std::make_unique<server::Database>(database.url());
        server::ensureSchema(*direct);
        server::seedDemoData(*direct, files.path());
    }

    TestDatabase database{GetParam()};
    QTemporaryDir files;
    std::unique_ptr<server::Database> direct;
};

} // namespace cnm::test
