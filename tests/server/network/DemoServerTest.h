#pragma once

#include "tests/server/network/ServerProcess.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>

namespace cnm::test {

// A real server process on a fresh demo database of the engine, listening on 127.0.0.1.
class DemoServerTest : public testing::TestWithParam<server::Engine> {
protected:
    void SetUp() override {
        CNM_REQUIRE_DATABASE(database);
        prepareDemoDatabase(database.urlText(), files());
        ASSERT_TRUE(
            server.listen(database.urlText(), files(), serverArguments(), serverEnvironment()))
            << server.log().toStdString();
    }

    // Options beyond --listen, --db and --files.
    virtual QStringList serverArguments() const { return {}; }
    virtual QProcessEnvironment serverEnvironment() const { return test::serverEnvironment(); }
    QString files() const { return folder.filePath(QStringLiteral("files")); }

    TestDatabase database{GetParam()};
    QTemporaryDir folder;
    ServerProcess server{folder.path()};
};

// The same server over TLS, its certificate for "localhost" given in the settings, as a service
// unit gives it.
class TlsDemoServerTest : public DemoServerTest {
protected:
    void SetUp() override {
        makeLocalhostCertificates(folder.path());
        DemoServerTest::SetUp();
    }

    QProcessEnvironment serverEnvironment() const override {
        QProcessEnvironment environment = test::serverEnvironment();
        environment.insert(QStringLiteral("CNMRUVEL_TLS_CERT"), folder.filePath("server.pem"));
        environment.insert(QStringLiteral("CNMRUVEL_TLS_KEY"), folder.filePath("server.key"));
        return environment;
    }
};

} // namespace cnm::test
