// GenerarReporteWeb on a session of a freshly seeded server, on both engines: the statement of
// one record rendered into the file folder and fetched with "GetFile", and every request that
// must not render.
#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/ServerSession.h"
#include "server/SqlQuery.h"
#include "tests/server/StatementChecks.h"
#include "tests/support/TestDatabase.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringView>
#include <QTemporaryDir>
#include <thread>

namespace cnm::server {
namespace {

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

Variant request(int company, const PtuRecordKey& key) {
    return VarArrayOf({company, key.employee, key.contract, key.year});
}

class WebStatementTest : public testing::TestWithParam<Engine> {
protected:
    static void SetUpTestSuite() { qputenv("CNM_PWHASH_FAST", "1"); }

    void SetUp() override {
        CNM_REQUIRE_DATABASE(database);
        ServerSettings settings;
        settings.database = database.url();
        settings.fileFolder = servedFolder();
        core = openServer(settings, NewDatabase::AddDemoData);
        before = test::filesUnder(root.path());
    }

    QString servedFolder() const { return root.filePath(QStringLiteral("served")); }
    QSqlDatabase db() { return core->database().connection(); }

    std::unique_ptr<ServerSession> loggedIn(const char16_t* user, const char16_t* password) {
        auto session = std::make_unique<ServerSession>(core);
        Variant login = VarArrayOf({QStringLiteral("KEY"), text(user), text(password),
                                    QStringLiteral("C"), 1, QStringLiteral("ZNmRuvel"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
        Variant reply;
        QString error;
        EXPECT_EQ(session->ProgramLogin(login, reply, error), 2) << qPrintable(error);
        return session;
    }

    std::unique_ptr<ServerSession> admin() {
        return loggedIn(DemoAdministratorCode, DemoAdministratorPassword);
    }

    // The PDF a client fetches with "GetFile".
    QByteArray fetch(ServerSession& session, const QString& name) {
        Variant call = VarArrayOf({QStringLiteral("GetFile"), name});
        Variant reply;
        EXPECT_EQ(session.Generic(call, reply), 0) << VarToStr(reply[0]).toStdString();
        return reply.count() > 1 ? reply[1].toBytes() : QByteArray();
    }

    // Renders and checks the answer; the file's name.
    QString render(ServerSession& session, int company, const PtuRecordKey& key) {
        Variant first = request(company, key);
        Variant second;
        QString error;
        EXPECT_EQ(session.GenerarReporteWeb(first, second, error), 0) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        return second.toString();
    }

    // The texts the statement must show and are missing from the PDF, with the PDF's text;
    // empty when every one is there.
    std::string missing(ServerSession& session, const QString& name, int company,
                        const PtuRecordKey& key) {
        return test::missingTexts(test::pdfText(fetch(session, name)),
                                  test::statementTexts(db(), company, key));
    }

    // What appeared under the test's folder since the server was opened.
    QStringList written() const {
        QStringList now = test::filesUnder(root.path());
        for (const QString& file : before)
            now.removeOne(file);
        return now;
    }

    test::TestDatabase database{GetParam()};
    QTemporaryDir root;
    std::shared_ptr<ServerCore> core;
    QStringList before;
};

TEST_P(WebStatementTest, TheStatementIsRenderedIntoTheFileFolder) {
    auto session = admin();
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        const PtuRecordKey key = test::someRecord(db(), company, 2024, 3);
        const QString name = render(*session, company, key);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^Reportes/%1/[A-Za-z0-9_-]+\\.pdf$").arg(company))
                .match(name)
                .hasMatch())
            << name.toStdString();
        EXPECT_EQ(missing(*session, name, company, key), "");
        test::savePdfFirstPage(fetch(*session, name),
                               QStringLiteral("server-web-statement-company-%1").arg(company));
        // The same record again replaces its file.
        EXPECT_EQ(render(*session, company, key), name);
    }
    EXPECT_EQ(written().size(), 2);
    for (const QString& file : written())
        EXPECT_TRUE(file.startsWith(QStringLiteral("served/Reportes/"))) << file.toStdString();
}

TEST_P(WebStatementTest, RequestsThatMustNotRenderAreRefused) {
    const PtuRecordKey key = test::someRecord(db(), 2, 2024);
    auto clerk = loggedIn(DemoClerkCode, DemoClerkPassword); // company 1 only
    struct Case {
        const char* what;
        Variant first;
        QString message;
    };
    const Case cases[] = {
        {"another company", request(2, key), QStringLiteral("no tiene permisos")},
        {"no company", request(0, key), QStringLiteral("no tiene permisos")},
        {"no such record", request(1, key),
         QStringLiteral("No existe el registro de participación solicitado")},
        {"no such year", request(1, {key.employee, key.contract, 1999}),
         QStringLiteral("No existe el registro")},
        {"three keys", VarArrayOf({1, key.employee, key.contract}), QStringLiteral("espera")},
        {"a null key", VarArrayOf({1, Variant::null(), key.contract, 2024}),
         QStringLiteral("espera")},
        {"no array", Variant(), QStringLiteral("espera")},
        {"a text for the company",
         VarArrayOf({QStringLiteral("uno"), key.employee, key.contract, 2024}),
         QStringLiteral("espera")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant first = c.first;
        Variant second = QStringLiteral("stale");
        QString error;
        EXPECT_EQ(clerk->GenerarReporteWeb(first, second, error), 1);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_TRUE(second.isEmptyOrNull());
    }
    // A user of the company without the right to print.
    runQuery(db(), QStringLiteral("UPDATE GN_USUAR SET PER_USUA = 'SSSSNSSSS' WHERE COD_USUA = ?"),
             {text(DemoAdministratorCode)});
    auto noPrinting = admin();
    Variant ownCompany = request(2, key);
    Variant answer;
    QString refusal;
    EXPECT_EQ(noPrinting->GenerarReporteWeb(ownCompany, answer, refusal), 1);
    EXPECT_TRUE(refusal.contains(QStringLiteral("no tiene permisos"))) << refusal.toStdString();

    // Before a login nothing is served.
    ServerSession stranger(core);
    Variant first = request(1, test::someRecord(db(), 1, 2024));
    Variant second;
    QString error;
    EXPECT_THROW(stranger.GenerarReporteWeb(first, second, error), Exception);
    EXPECT_EQ(written(), QStringList());
}

TEST_P(WebStatementTest, AStatementIsFetchedOnlyByTheUsersOfItsCompany) {
    auto session = admin();
    const QString own = render(*session, 1, test::someRecord(db(), 1, 2024));
    const QString other = render(*session, 2, test::someRecord(db(), 2, 2024));
    auto clerk = loggedIn(DemoClerkCode, DemoClerkPassword); // company 1 only
    EXPECT_TRUE(fetch(*clerk, own).startsWith("%PDF"));
    for (const QString& name :
         {other, QStringLiteral("Reportes/1/../2/") + QFileInfo(other).fileName(),
          QString(other).replace(u'/', u'\\')}) {
        Variant call = VarArrayOf({QStringLiteral("GetFile"), name});
        Variant reply;
        EXPECT_EQ(clerk->Generic(call, reply), 1) << name.toStdString();
        EXPECT_EQ(reply.count(), 1) << "no bytes";
    }
}

TEST_P(WebStatementTest, ContractTextsNeverChooseTheFolder) {
    const PtuRecordKey source = test::someRecord(db(), 1, 2024);
    const QStringList contracts{QStringLiteral("../x"),      QStringLiteral("a/b"),
                                QStringLiteral("a_b"),       QStringLiteral("a_2Fb"),
                                QStringLiteral("..\\..\\y"), QStringLiteral("/etc/z"),
                                QStringLiteral("C:x"),       QStringLiteral("año ñ")};
    // Copies of a record under each contract text, as a client with insert rights could store.
    for (const QString& contract : contracts)
        runQuery(db(),
                 QStringLiteral("INSERT INTO NM_RUVEL (ACT_USUA, ACT_ESTA, ACT_HORA, COD_EMPR, "
                                "ANO_PROC, COD_EMPL, NRO_CONT, SAL_ANUA, DIA_LABO, DIA_NOLA, "
                                "FAC_DIAS, PTU_DIAS, FAC_SALA, PTU_SALA, FEC_PAGO, TIP_LIQU, "
                                "SEC_LIQU, EST_LIQU) SELECT ACT_USUA, ACT_ESTA, ACT_HORA, "
                                "COD_EMPR, ANO_PROC, COD_EMPL, ?, SAL_ANUA, DIA_LABO, DIA_NOLA, "
                                "FAC_DIAS, PTU_DIAS, FAC_SALA, PTU_SALA, FEC_PAGO, TIP_LIQU, "
                                "SEC_LIQU, EST_LIQU FROM NM_RUVEL WHERE COD_EMPR = 1 AND "
                                "COD_EMPL = ? AND NRO_CONT = ? AND ANO_PROC = 2024"),
                 {contract, source.employee, source.contract});
    auto session = admin();
    QStringList names;
    for (const QString& contract : contracts) {
        SCOPED_TRACE(contract.toStdString());
        const PtuRecordKey key{source.employee, contract, 2024};
        const QString name = render(*session, 1, key);
        EXPECT_EQ(QFileInfo(name).path(), QStringLiteral("Reportes/1"));
        EXPECT_FALSE(name.contains(QStringLiteral(".."))) << name.toStdString();
        EXPECT_EQ(missing(*session, name, 1, key), "");
        names.append(name);
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), contracts.size()) << "each record has a file of its own";
    QStringList expected;
    for (const QString& name : names)
        expected.append(QStringLiteral("served/") + name);
    expected.sort();
    EXPECT_EQ(written(), expected);
}

TEST_P(WebStatementTest, ARecordWithoutParameterRowsStillHasItsStatement) {
    runQuery(db(), QStringLiteral("DELETE FROM NM_PAPTU WHERE COD_EMPR = 1 AND ANO_EJER = 2024"));
    const PtuRecordKey key = test::someRecord(db(), 1, 2024, 7);
    auto session = admin();
    const QString name = render(*session, 1, key);
    // The company, the worker and his shares; no liquidation to show beside them.
    EXPECT_EQ(test::missingTexts(test::pdfText(fetch(*session, name)),
                                 test::statementTexts(db(), 1, key)),
              "");
}

TEST_P(WebStatementTest, TwoSessionsRenderAtOnce) {
    constexpr int rounds = 3;
    const PtuRecordKey keys[] = {test::someRecord(db(), 1, 2024, 11),
                                 test::someRecord(db(), 2, 2023, 5)};
    QStringList names[2];
    QString failures[2];
    {
        std::vector<std::jthread> threads;
        for (int worker = 0; worker < 2; ++worker)
            threads.emplace_back([&, worker] {
                // Each thread its own session, as the network server's workers have.
                auto session = admin();
                for (int round = 0; round < rounds; ++round) {
                    Variant first = request(worker + 1, keys[worker]);
                    Variant second;
                    QString error;
                    if (session->GenerarReporteWeb(first, second, error) != 0)
                        failures[worker] += error;
                    names[worker].append(second.toString());
                }
            });
    }
    auto session = admin();
    for (int worker = 0; worker < 2; ++worker) {
        SCOPED_TRACE(worker);
        EXPECT_EQ(failures[worker], QString());
        ASSERT_EQ(names[worker].size(), rounds);
        EXPECT_EQ(missing(*session, names[worker][0], worker + 1, keys[worker]), "");
    }
    EXPECT_EQ(written().size(), 2);
}

CNM_FOR_BOTH_ENGINES(WebStatementTest);

} // namespace
} // namespace cnm::server
