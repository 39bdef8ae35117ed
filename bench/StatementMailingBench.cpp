// 1,000 settlement statements rendered and mailed by "EnviarEmail" to the test SMTP server
// (scripts/lib/smtp.sh: start_test_smtp) over one kept connection, on a demo database.
#include "platform/Variant.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/ServerCore.h"
#include "server/ServerSession.h"
#include "server/SqlQuery.h"

#include <QDir>
#include <QStringView>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

using namespace cnm;
using namespace cnm::server;

constexpr int statementCount = 1000;

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// The demo company 1 with its 2024 records copied into four decades before, enough for the run.
std::shared_ptr<ServerCore> mailingServer(const QString& folder, const MailAccount& account,
                                          const QString& smtp) {
    ServerSettings settings;
    settings.database.engine = Engine::SQLite;
    settings.database.sqliteFile = QDir(folder).filePath(QStringLiteral("bench.db"));
    settings.fileFolder = QDir(folder).filePath(QStringLiteral("files"));
    settings.mail = account;
    auto core = openServer(settings, NewDatabase::AddDemoData);
    QSqlDatabase db = core->database().connection();
    for (int back = 1; back <= 4; ++back) {
        runQuery(
            db,
            QStringLiteral(
                "INSERT INTO NM_RUVEL (ACT_USUA, ACT_ESTA, ACT_HORA, COD_EMPR, ANO_PROC, "
                "COD_EMPL, NRO_CONT, SAL_ANUA, DIA_LABO, DIA_NOLA, FAC_DIAS, PTU_DIAS, "
                "FAC_SALA, PTU_SALA, FEC_PAGO, TIP_LIQU, SEC_LIQU, EST_LIQU) SELECT ACT_USUA, "
                "ACT_ESTA, '190%1' || substr(ACT_HORA, 5), COD_EMPR, ANO_PROC - %1 * 10, COD_EMPL, "
                "NRO_CONT, SAL_ANUA, DIA_LABO, DIA_NOLA, FAC_DIAS, PTU_DIAS, FAC_SALA, "
                "PTU_SALA, FEC_PAGO, TIP_LIQU, SEC_LIQU, EST_LIQU FROM NM_RUVEL WHERE "
                "COD_EMPR = 1 AND ANO_PROC = 2024")
                .arg(back));
        runQuery(
            db, QStringLiteral("INSERT INTO NM_PAPTU (COD_EMPR, ANO_EJER, TIP_LIQU, SEC_LIQU, "
                               "REN_NETA, DIA_TRAB, VAL_SALA, PTU_PORC, PTU_VALR, COD_TERC, "
                               "RUT_FIRM, PRO_CERR) SELECT COD_EMPR, ANO_EJER - %1 * 10, TIP_LIQU, "
                               "SEC_LIQU, REN_NETA, DIA_TRAB, VAL_SALA, PTU_PORC, PTU_VALR, "
                               "COD_TERC, RUT_FIRM, PRO_CERR FROM NM_PAPTU WHERE COD_EMPR = 1 "
                               "AND ANO_EJER = 2024")
                    .arg(back));
    }
    runQuery(db,
             QStringLiteral("UPDATE GN_EMPRE SET SER_CORR = ?, PUE_RTOC = ?, USA_ESSL = 'N' "
                            "WHERE COD_EMPR = 1"),
             {smtp.section(u':', 0, 0), smtp.section(u':', 1).toInt()});
    return core;
}

void BM_ThousandStatementsMailedOverOneConnection(benchmark::State& state) {
    const QString smtp = qEnvironmentVariable("CNM_TEST_SMTP");
    if (smtp.isEmpty()) {
        state.SkipWithError("no test SMTP server: run start_test_smtp of scripts/lib/smtp.sh");
        return;
    }
    MailAccount account;
    account.user = qEnvironmentVariable("CNM_TEST_SMTP_USER");
    account.password = qEnvironmentVariable("CNM_TEST_SMTP_PASSWORD");
    account.caFile = qEnvironmentVariable("CNM_TEST_SMTP_CA");
    account.displayName = QStringLiteral("Nómina");
    QTemporaryDir folder;
    qputenv("CNM_PWHASH_FAST", "1");
    for (auto _ : state) {
        state.PauseTiming();
        // A sender of its own each round, so that nothing counts as sent before.
        account.address = QStringLiteral("bench-%1@pruebas.example")
                              .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        QTemporaryDir round(folder.filePath(QStringLiteral("round-XXXXXX")));
        auto core = mailingServer(round.path(), account, smtp);
        ServerSession session(core);
        Variant login = VarArrayOf({QStringLiteral("KEY"), text(DemoAdministratorCode),
                                    text(DemoAdministratorPassword), QStringLiteral("C"), 1,
                                    QStringLiteral("ZNmRuvel"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("DCOM"), QStringLiteral("N")});
        Variant reply;
        QString error;
        session.ProgramLogin(login, reply, error);
        Variant request = VarArrayOf(
            {QStringLiteral("EnviarEmail"),
             QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY ANO_PROC, "
                            "COD_EMPL LIMIT %1")
                 .arg(statementCount),
             1, QStringLiteral("S/"), text(DemoAdministratorCode), 1, false});
        state.ResumeTiming();
        const int status = session.Generic(request, reply);
        state.PauseTiming();
        const QString log = VarToStr(reply[reply.count() > 1 ? 1 : 0]);
        const int sent = int(log.count(QStringLiteral(": enviado a ")));
        if (status != 0 || sent != statementCount) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 of %2 sent: %3")
                                               .arg(sent)
                                               .arg(statementCount)
                                               .arg(log.right(400))));
            return;
        }
        state.ResumeTiming();
    }
    state.counters["statements"] = statementCount;
    state.counters["per_statement"] =
        benchmark::Counter(statementCount, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThousandStatementsMailedOverOneConnection)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
