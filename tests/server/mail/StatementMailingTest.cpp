// "EnviarEmail" on a session of a freshly seeded server, on both engines, mailing through the
// test SMTP server: what arrives, what the log and the progress say, what is never sent twice,
// and every request that must not mail.
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/ServerSession.h"
#include "server/SqlQuery.h"
#include "tests/server/StatementChecks.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSmtpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringView>
#include <QTcpServer>
#include <QTemporaryDir>

namespace cnm::server {
namespace {

using test::TestSmtpServer;

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// The normal liquidation of 2024 of the company's first employees.
QString firstRecords(int company, int count) {
    return QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = %1 AND ANO_PROC = 2024 AND "
                          "TIP_LIQU = 'N' AND COD_EMPL IN (SELECT COD_EMPL FROM NM_RUVEL WHERE "
                          "COD_EMPR = %1 AND ANO_PROC = 2024 AND TIP_LIQU = 'N' ORDER BY COD_EMPL "
                          "LIMIT %2) ORDER BY COD_EMPL")
        .arg(company)
        .arg(count);
}

struct Mailing {
    int status = 0;
    QString error;
    QStringList log; // without the closing count

    QString summary;
    int linesWith(const QString& part) const {
        return int(std::count_if(log.begin(), log.end(),
                                 [&](const QString& line) { return line.contains(part); }));
    }
};

class StatementMailingTest : public testing::TestWithParam<Engine> {
protected:
    static void SetUpTestSuite() { qputenv("CNM_PWHASH_FAST", "1"); }

    void SetUp() override {
        CNM_REQUIRE_SMTP(smtp);
        CNM_REQUIRE_DATABASE(database);
        ServerSettings settings;
        settings.database = database.url();
        settings.fileFolder = folder.filePath(QStringLiteral("files"));
        settings.mail = smtp.account();
        core = openServer(settings, NewDatabase::AddDemoData);
        for (int company : {1, 2})
            setMailServer(company, smtp.host(), smtp.port());
    }

    QSqlDatabase db() { return core->database().connection(); }

    void setMailServer(int company, const QVariant& host, const QVariant& port) {
        runQuery(db(),
                 QStringLiteral("UPDATE GN_EMPRE SET SER_CORR = ?, PUE_RTOC = ?, USA_ESSL = 'N' "
                                "WHERE COD_EMPR = ?"),
                 {host, port, company});
    }

    std::unique_ptr<ServerSession> loggedIn(const char16_t* user, const char16_t* password,
                                            int company = 1) {
        auto session = std::make_unique<ServerSession>(core);
        Variant login = VarArrayOf({QStringLiteral("KEY"), text(user), text(password),
                                    QStringLiteral("C"), company, QStringLiteral("ZNmRuvel"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("DCOM"), "N"});
        Variant reply;
        QString error;
        EXPECT_EQ(session->ProgramLogin(login, reply, error), 1) << qPrintable(error);
        return session;
    }

    std::unique_ptr<ServerSession> admin(int company = 1) {
        return loggedIn(DemoAdministratorCode, DemoAdministratorPassword, company);
    }

    Mailing mail(ServerSession& session, const QString& statement, int company = 1,
                 bool institutional = false, const QString& user = text(DemoAdministratorCode)) {
        Variant request = VarArrayOf({QStringLiteral("EnviarEmail"), statement, company,
                                      QStringLiteral("S/"), user, processId, institutional});
        Variant reply;
        Mailing result;
        result.status = session.Generic(request, reply);
        result.error = VarToStr(reply[0]);
        if (reply.count() > 1) {
            result.log = VarToStr(reply[1]).split(u'\n');
            result.summary = result.log.takeLast();
        }
        return result;
    }

    // Employee code and address of the records the statement returns, in its order.
    QList<QPair<double, QString>> recipientsOf(const QString& statement,
                                               const char* column = "EML_EMPL") {
        QSqlQuery query = runQuery(
            db(), QStringLiteral("SELECT R.COD_EMPL, E.%1 FROM (%2) R JOIN BI_EMPLE E ON "
                                 "E.COD_EMPR = R.COD_EMPR AND E.COD_EMPL = R.COD_EMPL ORDER BY "
                                 "R.COD_EMPL")
                      .arg(QLatin1String(column), statement));
        QList<QPair<double, QString>> result;
        while (query.next())
            result.append({query.value(0).toDouble(), query.value(1).toString()});
        return result;
    }

    QStringList delivered() {
        QStringList addresses;
        for (const QString& file : smtp.messages())
            addresses.append(TestSmtpServer::read(file)[u"to"][u"address"].toString());
        return addresses;
    }

    QVariantList progressRow(const char* table, const char* columns) {
        QSqlQuery query = runQuery(db(),
                                   QStringLiteral("SELECT %1 FROM %2 WHERE RMT_IPRO = ? AND "
                                                  "COD_EMPR = 1")
                                       .arg(QLatin1String(columns), QLatin1String(table)),
                                   {processId});
        QVariantList row;
        if (query.next())
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.value(i));
        EXPECT_FALSE(query.next()) << "one progress row per process";
        return row;
    }

    int count(const QString& sql) {
        QSqlQuery query = runQuery(db(), sql);
        return query.next() ? query.value(0).toInt() : -1;
    }

    TestSmtpServer smtp;
    test::TestDatabase database{GetParam()};
    QTemporaryDir folder;
    std::shared_ptr<ServerCore> core;
    const int processId = 4242;
};

TEST_P(StatementMailingTest, EveryEmployeeGetsHisStatementOnceAndTheProgressEnds) {
    auto session = admin();
    const QString statement = firstRecords(1, 4);
    const auto recipients = recipientsOf(statement);
    ASSERT_EQ(recipients.size(), 4);

    const Mailing first = mail(*session, statement);
    ASSERT_EQ(first.status, 0) << first.error.toStdString();
    EXPECT_EQ(first.log.size(), 4) << first.log.join(u'\n').toStdString();
    EXPECT_EQ(first.linesWith(QStringLiteral(": enviado a ")), 4);
    EXPECT_EQ(first.summary, QStringLiteral("Enviados: 4. Omitidos por enviados antes: 0. No "
                                            "enviados: 0."));
    const QStringList messages = smtp.messages();
    ASSERT_EQ(messages.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(recipients[i].second.toStdString());
        QTemporaryDir out;
        const QString pdfFile = out.filePath(QStringLiteral("statement.pdf"));
        const QJsonObject message = TestSmtpServer::read(messages[i], pdfFile);
        EXPECT_EQ(message[u"to"][u"address"].toString(), recipients[i].second);
        EXPECT_EQ(message[u"subject"].toString(),
                  QStringLiteral("Liquidación de participación en las utilidades 2024 — "
                                 "Industrias del Pacífico S.A.C."));
        EXPECT_EQ(message[u"defects"].toArray().size(), 0);
        const QJsonArray parts = message[u"parts"].toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[1][u"type"].toString(), QStringLiteral("application/pdf"));
        EXPECT_TRUE(parts[1][u"filename"].toString().startsWith(u"PTU_2024_"));
        QFile pdf(pdfFile);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        const QStringList expected =
            test::statementTexts(db(), 1, {recipients[i].first, QString(), 2024}).mid(0, 5);
        EXPECT_EQ(test::missingTexts(test::pdfText(bytes), expected), "");
        if (i == 0)
            test::savePdfFirstPage(bytes, QStringLiteral("server-mailed-statement"));
    }
    // The progress the client's window polls: every record done, the last employee named.
    const QVariantList row = progressRow("GN_RGPRO", "NRO_REGI, NUM_RGPR, COD_USUA, COD_PROG, "
                                                     "COD_EMPL, FEC_RGPR");
    ASSERT_EQ(row.size(), 6);
    EXPECT_EQ(row[0].toInt(), 4);
    EXPECT_EQ(row[1].toInt(), 4);
    EXPECT_EQ(row[2].toString(), text(DemoAdministratorCode));
    EXPECT_EQ(row[3].toString(), QStringLiteral("ZNmRuvel"));
    EXPECT_EQ(row[4].toDouble(), recipients.last().first);
    EXPECT_FALSE(row[5].isNull());
    EXPECT_EQ(progressRow("GN_TOTRG", "NRO_REGI, NUM_RGPR"), (QVariantList{4, 4}));

    // Again: nothing goes out twice, and the log says so.
    const Mailing second = mail(*session, statement);
    ASSERT_EQ(second.status, 0) << second.error.toStdString();
    EXPECT_EQ(second.linesWith(QStringLiteral(": omitido, ya se envió a ")), 4)
        << second.log.join(u'\n').toStdString();
    EXPECT_EQ(smtp.messages().size(), 4);
    EXPECT_EQ(progressRow("GN_TOTRG", "NRO_REGI, NUM_RGPR"), (QVariantList{4, 4}));

    // The institutional address is another address: the statement goes there once too.
    const Mailing institutional = mail(*session, statement, 1, true);
    EXPECT_EQ(institutional.linesWith(QStringLiteral(": enviado a ")), 4);
    QStringList expected;
    for (const auto& [code, address] : recipients + recipientsOf(statement, "EML_INST"))
        expected.append(address);
    EXPECT_EQ(delivered(), expected);
}

TEST_P(StatementMailingTest, AnEmployeeThatCannotBeMailedIsALineAndTheOthersStillGo) {
    auto session = admin();
    const QString statement = firstRecords(1, 5);
    const auto recipients = recipientsOf(statement);
    ASSERT_EQ(recipients.size(), 5);
    const auto setAddress = [&](int index, const QVariant& address) {
        runQuery(db(),
                 QStringLiteral("UPDATE BI_EMPLE SET EML_EMPL = ? WHERE COD_EMPR = 1 AND "
                                "COD_EMPL = ?"),
                 {address, recipients[index].first});
    };
    setAddress(0, QVariant());
    setAddress(1, QStringLiteral("nadie@rechazo.invalid"));
    setAddress(3, QStringLiteral("otro@correo.example>\r\nRCPT TO:<espia@fuera.example"));

    const Mailing run = mail(*session, statement);
    ASSERT_EQ(run.status, 0) << run.error.toStdString();
    ASSERT_EQ(run.log.size(), 5);
    EXPECT_TRUE(run.log[0].contains(u"no enviado, no tiene dirección de correo"));
    EXPECT_TRUE(run.log[1].contains(u"rechazó el destinatario nadie@rechazo.invalid"))
        << run.log[1].toStdString();
    EXPECT_TRUE(run.log[2].contains(QStringLiteral("enviado a ") + recipients[2].second));
    EXPECT_TRUE(run.log[3].contains(u"no es válida")) << run.log[3].toStdString();
    EXPECT_FALSE(run.log.join(u' ').contains(u'\r'));
    EXPECT_TRUE(run.log[4].contains(QStringLiteral("enviado a ") + recipients[4].second));
    EXPECT_EQ(delivered(), (QStringList{recipients[2].second, recipients[4].second}));
    EXPECT_EQ(progressRow("GN_TOTRG", "NRO_REGI, NUM_RGPR"), (QVariantList{5, 5}));
}

// What stops every message: each record still gets its line and the progress still ends.
TEST_P(StatementMailingTest, AMailingThatCannotSendSaysWhyForEveryRecord) {
    const QString statement = firstRecords(1, 3);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"a company without a mail server", [&] { setMailServer(1, QVariant(), QVariant()); },
         "la empresa no tiene servidor de correo"},
        {"a mail server that is not a host name",
         [&] { setMailServer(1, QStringLiteral("smtp.example/../x"), 25); },
         "no es un nombre válido"},
        {"a mail server that is gone",
         [&] {
             QTcpServer closed;
             ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
             setMailServer(1, smtp.host(), closed.serverPort());
         },
         "no se pudo conectar con el servidor de correo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        auto session = admin();
        const Mailing run = mail(*session, statement);
        ASSERT_EQ(run.status, 0) << run.error.toStdString();
        ASSERT_EQ(run.log.size(), 3);
        EXPECT_EQ(run.linesWith(QString::fromUtf8(c.reason)), 3)
            << run.log.join(u'\n').toStdString();
        EXPECT_EQ(progressRow("GN_TOTRG", "NRO_REGI, NUM_RGPR"), (QVariantList{3, 3}));
        setMailServer(1, smtp.host(), smtp.port());
    }
    EXPECT_TRUE(smtp.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZV_CORRE")), 0);
}

TEST_P(StatementMailingTest, ARefusedLoginIsTriedOnceAndNeverShowsThePassword) {
    ServerSettings settings = core->settings();
    settings.mail.password = QStringLiteral("clave-equivocada-1234");
    core = std::make_shared<ServerCore>(settings);
    auto session = admin();
    const Mailing run = mail(*session, firstRecords(1, 3));
    ASSERT_EQ(run.status, 0) << run.error.toStdString();
    EXPECT_EQ(run.linesWith(QStringLiteral("rechazó el inicio de sesión de la cuenta de envío")), 3)
        << run.log.join(u'\n').toStdString();
    EXPECT_FALSE(run.log.join(u' ').contains(settings.mail.password));
    EXPECT_TRUE(smtp.messages().isEmpty());
}

TEST_P(StatementMailingTest, AnInterruptedMailingRunAgainReachesEveryEmployeeExactlyOnce) {
    auto session = admin();
    const QString statement = firstRecords(1, 6);
    const auto recipients = recipientsOf(statement);
    smtp.refuseAfter(2);
    const Mailing interrupted = mail(*session, statement);
    ASSERT_EQ(interrupted.status, 0) << interrupted.error.toStdString();
    EXPECT_EQ(interrupted.linesWith(QStringLiteral(": enviado a ")), 2);
    EXPECT_EQ(interrupted.linesWith(QStringLiteral("no aceptó el mensaje (451)")), 4)
        << interrupted.log.join(u'\n').toStdString();

    smtp.clearControls();
    const Mailing again = mail(*session, statement);
    EXPECT_EQ(again.linesWith(QStringLiteral(": omitido, ya se envió a ")), 2);
    EXPECT_EQ(again.linesWith(QStringLiteral(": enviado a ")), 4);
    QStringList expected;
    for (const auto& [code, address] : recipients)
        expected.append(address);
    EXPECT_EQ(delivered(), expected);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZV_CORRE")), 6);

    // A statement whose values changed is another statement: it goes out again.
    runQuery(db(),
             QStringLiteral("UPDATE NM_RUVEL SET PTU_DIAS = PTU_DIAS + 1 WHERE COD_EMPR = 1 "
                            "AND ANO_PROC = 2024 AND TIP_LIQU = 'N' AND COD_EMPL = ?"),
             {recipients[0].first});
    const Mailing changed = mail(*session, statement);
    EXPECT_EQ(changed.linesWith(QStringLiteral(": enviado a ")), 1);
    EXPECT_EQ(changed.linesWith(QStringLiteral(": omitido, ya se envió a ")), 5);
}

TEST_P(StatementMailingTest, RequestsThatMustNotMailAreRefusedAndChangeNothing) {
    auto session = admin();
    // The clerk, made a user of chosen rights, without the print right.
    runQuery(db(),
             QStringLiteral(
                 "UPDATE GN_USUAR SET TIP_USUA = 'C', PER_USUA = 'SSSSNSSNN' WHERE COD_USUA = ?"),
             {text(DemoClerkCode)});
    auto clerk = loggedIn(DemoClerkCode, DemoClerkPassword);
    struct Case {
        const char* what;
        ServerSession* session;
        QString statement;
        int company;
        QString user;
        const char* message;
    } cases[] = {
        {"another company than the session's", session.get(), firstRecords(2, 2), 2,
         text(DemoAdministratorCode), "solo para la empresa de la sesión"},
        {"another user than the session's", session.get(), firstRecords(1, 2), 1,
         text(DemoClerkCode), "solo para el usuario de la sesión"},
        {"a user without the print right", clerk.get(), firstRecords(1, 2), 1, text(DemoClerkCode),
         "no tiene permisos para imprimir"},
        {"a statement that writes", session.get(),
         QStringLiteral("DELETE FROM NM_RUVEL WHERE COD_EMPR = 1"), 1, text(DemoAdministratorCode),
         ""},
        {"two statements", session.get(),
         firstRecords(1, 2) + QStringLiteral("; DELETE FROM NM_RUVEL"), 1,
         text(DemoAdministratorCode), ""},
        {"a statement without the records' keys", session.get(),
         QStringLiteral("SELECT COD_EMPL FROM NM_RUVEL WHERE COD_EMPR = 1"), 1,
         text(DemoAdministratorCode), "no devuelve el campo"},
        {"the server's own table", session.get(), QStringLiteral("SELECT * FROM ZV_CREDE"), 1,
         text(DemoAdministratorCode), ""},
    };
    const int records = count(QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mailing run = mail(*c.session, c.statement, c.company, false, c.user);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.error.contains(QString::fromUtf8(c.message))) << run.error.toStdString();
        EXPECT_TRUE(run.log.isEmpty());
    }
    // Five arguments instead of six.
    Variant request = VarArrayOf({QStringLiteral("EnviarEmail"), firstRecords(1, 1), 1,
                                  QStringLiteral("S/"), text(DemoAdministratorCode), processId});
    Variant reply;
    EXPECT_EQ(session->Generic(request, reply), 1);

    // Another company's records through the session's company: the engine returns none.
    const Mailing confined = mail(*session, QStringLiteral("SELECT * FROM NM_RUVEL WHERE "
                                                           "COD_EMPR = 2 AND ANO_PROC = 2024"));
    EXPECT_EQ(confined.status, 0) << confined.error.toStdString();
    EXPECT_TRUE(confined.log.isEmpty()) << confined.log.join(u'\n').toStdString();

    EXPECT_TRUE(smtp.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL")), records);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZV_CORRE")), 0);
}

CNM_FOR_BOTH_ENGINES(StatementMailingTest);

} // namespace
} // namespace cnm::server
