// GenerarReporteWeb through the real server program, started without any display setting, on
// both engines: the statement fetched with "GetFile" and read with pdftotext, two clients
// rendering at once, and a company the user may not use.
#include "server/DemoData.h"
#include "tests/server/StatementChecks.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"

#include <QStringView>
#include <thread>

namespace cnm::test {
namespace {

class WebStatementNetworkTest : public DemoServerTest {
protected:
    void SetUp() override {
        DemoServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        direct = std::make_unique<server::Database>(database.url());
        before = filesOfTheTest();
    }

    // The server renders with no platform chosen for it and no display to reach.
    QProcessEnvironment serverEnvironment() const override {
        QProcessEnvironment environment = test::serverEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }

    QStringList filesOfTheTest() const {
        QStringList files = filesUnder(folder.path());
        files.removeIf([](const QString& file) { return file.endsWith(QStringLiteral(".log")); });
        return files;
    }

    // Renders the record's statement and fetches it; what it must show and does not.
    std::string missingFromStatement(GrpcAppServer& session, int company,
                                     const server::PtuRecordKey& key) {
        Variant first = VarArrayOf({company, key.employee, key.contract, key.year});
        Variant second;
        QString error;
        if (session.GenerarReporteWeb(first, second, error) != 0)
            return (QStringLiteral("refused: ") + error).toStdString();
        Variant call = VarArrayOf({QStringLiteral("GetFile"), second});
        Variant reply;
        if (session.Generic(call, reply) != 0)
            return (QStringLiteral("GetFile: ") + VarToStr(reply[0])).toStdString();
        return missingTexts(pdfText(reply[1].toBytes()),
                            statementTexts(direct->connection(), company, key));
    }

    std::unique_ptr<server::Database> direct;
    QStringList before;
};

TEST_P(WebStatementNetworkTest, TheClientFetchesTheRenderedStatement) {
    auto session = loggedInSession(server.port());
    const server::PtuRecordKey key = someRecord(direct->connection(), 1, 2023, 2);
    EXPECT_EQ(missingFromStatement(*session, 1, key), "") << server.log().toStdString();

    // Two clients at once, each on its own worker.
    const server::PtuRecordKey keys[] = {someRecord(direct->connection(), 1, 2024, 9),
                                         someRecord(direct->connection(), 2, 2024, 4)};
    std::string missing[2];
    {
        std::vector<std::jthread> clients;
        for (int client = 0; client < 2; ++client)
            clients.emplace_back([&, client] {
                auto own = loggedInSession(server.port());
                for (int round = 0; round < 2; ++round)
                    missing[client] += missingFromStatement(*own, client + 1, keys[client]);
            });
    }
    EXPECT_EQ(missing[0], "");
    EXPECT_EQ(missing[1], "");

    QStringList added = filesOfTheTest();
    for (const QString& file : before)
        added.removeOne(file);
    EXPECT_EQ(added.size(), 3);
    for (const QString& file : added)
        EXPECT_TRUE(file.startsWith(QStringLiteral("files/Reportes/"))) << file.toStdString();

    // The server that painted stops cleanly, its leak check quiet.
    session.reset();
    EXPECT_EQ(server.terminate(), 0) << server.log().toStdString();
    EXPECT_FALSE(server.log().contains(QStringLiteral("LeakSanitizer")))
        << server.log().toStdString();
}

TEST_P(WebStatementNetworkTest, AnotherCompanyIsRefusedAndNothingIsWritten) {
    auto clerk = loggedInSession(server.port(), QStringView(server::DemoClerkCode).toString(),
                                 QStringView(server::DemoClerkPassword).toString());
    const server::PtuRecordKey key = someRecord(direct->connection(), 2, 2024);
    Variant first = VarArrayOf({2, key.employee, key.contract, key.year});
    Variant second;
    QString error;
    EXPECT_EQ(clerk->GenerarReporteWeb(first, second, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("no tiene permisos"))) << error.toStdString();
    EXPECT_EQ(filesOfTheTest(), before);
    EXPECT_FALSE(server.log().contains(QStringView(server::DemoClerkPassword)));
}

CNM_FOR_BOTH_ENGINES(WebStatementNetworkTest);

} // namespace
} // namespace cnm::test
