// The elapsed-time text, and the deletion of a process's progress rows through the in-process
// server on both engines: only the caller's own rows of that program, process and company go.
#include "remote/ProcessRegistration.h"

#include "module/Session.h"
#include "platform/Exceptions.h"
#include "remote/ConnectionSetup.h"
#include "server/DemoData.h"
#include "tests/support/DemoDatabaseTest.h"
#include "tests/support/EmbeddedSession.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringView>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

TEST(FormatearTiempoTranscurrido, DaysHoursMinutesAndWholeSeconds) {
    constexpr double Second = 1.0 / 86400;
    struct Case {
        double elapsedSeconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "0D:0H:0M:0S."},
        {0.999, "0D:0H:0M:0S."},
        {59.999, "0D:0H:0M:59S."},
        {3600, "0D:1H:0M:0S."},
        {86400 + 2 * 3600 + 3 * 60 + 4.9, "1D:2H:3M:4S."},
        {40 * 86400 + 86399.5, "40D:23H:59M:59S."},
    };
    const DateTime start(46381.3763);
    for (const Case& c : cases)
        EXPECT_EQ(FormatearTiempoTranscurrido(start.addDays(c.elapsedSeconds * Second), start),
                  QString::fromLatin1(c.text))
            << c.elapsedSeconds << " s";
}

// A progress row by its owner: "process/company/user/program".
QString owner(int process, int company, const QString& user, const QString& program) {
    return QStringLiteral("%1/%2/%3/%4").arg(process).arg(company).arg(user, program);
}

constexpr int Process = 41;
const QString Mine = owner(Process, 1, QStringLiteral("ADMIN"), QStringLiteral("ZNmRuvel"));
const QString OtherCompany = owner(Process, 2, QStringLiteral("ADMIN"), QStringLiteral("ZNmRuvel"));
const QString OtherProcess =
    owner(Process + 1, 1, QStringLiteral("ADMIN"), QStringLiteral("ZNmRuvel"));
const QString OtherProgram = owner(Process, 1, QStringLiteral("ADMIN"), QStringLiteral("ZNmOtro"));
const QString OtherUser = owner(Process, 1, QStringLiteral("NOMINA"), QStringLiteral("ZNmRuvel"));
const QStringList Seeded{Mine, OtherCompany, OtherProcess, OtherProgram, OtherUser};

class BorrarRegistroProcesoTest : public test::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* table : {"GN_RGPRO", "GN_TOTRG"})
            for (const QString& row : Seeded) {
                const QStringList parts = row.split(u'/');
                QSqlQuery insert(direct->connection());
                insert.prepare(QStringLiteral("INSERT INTO %1 (RMT_IPRO, COD_EMPR, COD_USUA, "
                                              "COD_PROG, NRO_REGI) VALUES (?, ?, ?, ?, 1)")
                                   .arg(QLatin1String(table)));
                insert.addBindValue(parts[0].toInt());
                insert.addBindValue(parts[1].toInt());
                insert.addBindValue(parts[2]);
                insert.addBindValue(parts[3]);
                ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
            }
    }

    QStringList rowsOf(const char* table) {
        QSqlQuery query(direct->connection());
        EXPECT_TRUE(
            query.exec(QStringLiteral("SELECT RMT_IPRO, COD_EMPR, COD_USUA, COD_PROG FROM %1")
                           .arg(QLatin1String(table))));
        QStringList rows;
        while (query.next())
            rows.append(owner(query.value(0).toInt(), query.value(1).toInt(),
                              query.value(2).toString(), query.value(3).toString()));
        rows.sort();
        return rows;
    }

    void expectLeft(const QStringList& gone) {
        QStringList left = Seeded;
        for (const QString& row : gone)
            left.removeOne(row);
        left.sort();
        for (const char* table : {"GN_RGPRO", "GN_TOTRG"})
            EXPECT_EQ(rowsOf(table), left) << table;
    }

    std::unique_ptr<test::EmbeddedSession> logIn(const char16_t* user, const char16_t* password) {
        return std::make_unique<test::EmbeddedSession>(
            QStringView(user).toString(), QStringView(password).toString(), database.urlText());
    }
};

TEST_P(BorrarRegistroProcesoTest, DeletesOnlyTheCallersRowsOfThatProcess) {
    auto admin = logIn(server::DemoAdministratorCode, server::DemoAdministratorPassword);
    // Codes compare without case, as the statement says.
    BorrarRegistroProceso(admin->connection(), 1, QStringLiteral("znmruvel"),
                          QStringLiteral("admin"), Process);
    expectLeft({Mine});
}

TEST_P(BorrarRegistroProcesoTest, NobodyDeletesAnotherUsersRows) {
    auto clerk = logIn(server::DemoClerkCode, server::DemoClerkPassword); // company 1 only
    const auto attempt = [&](qint16 company, const char* user, int process) {
        try {
            BorrarRegistroProceso(clerk->connection(), company, QStringLiteral("ZNmRuvel"),
                                  QString::fromLatin1(user), process);
        } catch (const Exception& refusal) {
            EXPECT_TRUE(refusal.message().startsWith(
                QStringLiteral("Error al Borrar el Registro del Proceso: ")))
                << refusal.what();
        }
    };
    attempt(1, "ADMIN", Process);
    attempt(1, "admin", Process + 1);
    attempt(2, "ADMIN", Process); // a company not the clerk's
    expectLeft({});
    // Its own rows it may clear.
    BorrarRegistroProceso(clerk->connection(), 1, QStringLiteral("ZNmRuvel"),
                          QStringLiteral("NOMINA"), Process);
    expectLeft({OtherUser});
}

TEST_P(BorrarRegistroProcesoTest, ARefusalRaisesAndLeavesTheTotalsAlone) {
    auto admin = logIn(server::DemoAdministratorCode, server::DemoAdministratorPassword);
    // The engine refuses to delete registrations; the totals it would delete.
    const QStringList refusal =
        GetParam() == server::Engine::SQLite
            ? QStringList{QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON GN_RGPRO BEGIN "
                                         "SELECT RAISE(ABORT, 'registro protegido'); END")}
            : QStringList{QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                                         "RAISE EXCEPTION 'registro protegido'; END $$ "
                                         "LANGUAGE plpgsql"),
                          QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON GN_RGPRO FOR "
                                         "EACH ROW EXECUTE FUNCTION refuse()")};
    for (const QString& statement : refusal) {
        QSqlQuery create(direct->connection());
        ASSERT_TRUE(create.exec(statement)) << create.lastError().text().toStdString();
    }
    try {
        BorrarRegistroProceso(admin->connection(), 1, QStringLiteral("ZNmRuvel"),
                              QStringLiteral("ADMIN"), Process);
        ADD_FAILURE() << "the failed delete was taken for a success";
    } catch (const Exception& refusal) {
        const QString prefix = QStringLiteral("Error al Borrar el Registro del Proceso: ");
        EXPECT_TRUE(refusal.message().startsWith(prefix)) << refusal.what();
        EXPECT_TRUE(refusal.message().contains(QStringLiteral("registro protegido")))
            << refusal.what();
    }
    expectLeft({});
}

TEST_P(BorrarRegistroProcesoTest, ANotLoggedInConnectionIsRefused) {
    // Registers the in-process server on the test's database.
    auto admin = logIn(server::DemoAdministratorCode, server::DemoAdministratorPassword);
    SDCOMConnection anonymous;
    SetupServerConnection(anonymous, QStringLiteral("DCOM"), QString(), ModuleServerIdentity());
    EXPECT_THROW(BorrarRegistroProceso(anonymous, 1, QStringLiteral("ZNmRuvel"),
                                       QStringLiteral("ADMIN"), Process),
                 Exception);
    expectLeft({});
}

CNM_FOR_BOTH_ENGINES(BorrarRegistroProcesoTest);

} // namespace
} // namespace cnm
