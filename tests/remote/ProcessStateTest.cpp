// The process-state display: the progress a server process records in GN_RGPRO, read through
// the in-process server on both engines, and the progress the client registers itself.
#include "remote/ProcessState.h"

#include "platform/Variant.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/remote/ProgressWindowDouble.h"
#include "tests/support/DemoDatabaseTest.h"
#include "tests/support/EmbeddedSession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

using Color = std::array<int, 3>;

constexpr qint16 Company = 1;
const QString Program = QStringLiteral("ZNmRuvel");

DateTime minutesBefore(DateTime time, double minutes) {
    return time.addDays(-minutes / (24 * 60));
}

class ProcessStateTest : public test::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        session = std::make_unique<test::EmbeddedSession>(QString(), QString(), database.urlText());
        process = session->processId();
    }
    void TearDown() override { LiberarEstadoProceso(); }

    // A registration row as the server's process writes it.
    void registerProgress(int processId, int company, double employee, const QString& name,
                          int done, double total, const QString& result = QStringLiteral("P"),
                          const QString& description = {}) {
        QSqlQuery insert(direct->connection());
        insert.prepare(QStringLiteral(
            "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, "
            "COD_PROG, RES_RGPR, DES_RGPR, NUM_RGPR) VALUES (?, ?, ?, ?, ?, 'ADMIN', ?, ?, ?, ?)"));
        for (const QVariant& value : QVariantList{processId, company, employee, name, done, Program,
                                                  result, description, total})
            insert.addBindValue(value);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }

    void setProgress(int done, double total) {
        QSqlQuery update(direct->connection());
        update.prepare(QStringLiteral("UPDATE GN_RGPRO SET NRO_REGI = ?, NUM_RGPR = ? "
                                      "WHERE RMT_IPRO = ? AND COD_EMPR = ?"));
        for (const QVariant& value : QVariantList{done, total, process, Company})
            update.addBindValue(value);
        ASSERT_TRUE(update.exec()) << update.lastError().text().toStdString();
    }

    DateTime serverNow() {
        return session->connection().appServer().BuscarFechaServidor().toDateTime();
    }

    void initialise(TEstTimer& display, int count) {
        display.Inicializar(&window.gauge, count, &window.information, &window.time, &window.item,
                            &window.description, false);
    }

    void refresh(TEstTimer& display, DateTime start, const QString& key = {}) {
        display.ActualizarEstado(&session->connection(), Company, process, &window.gauge,
                                 &window.information, &window.time, &window.item, start,
                                 &window.description, key);
    }

    std::unique_ptr<test::EmbeddedSession> session;
    int process = 0;
    test::ProgressWindow window;
};

TEST_P(ProcessStateTest, RefreshShowsTheProgressOfThisProcessAndCompany) {
    registerProgress(process, Company, 1001, QStringLiteral("  Ana Pérez  "), 3, 0,
                     QStringLiteral("P"), QStringLiteral("Enviando estados"));
    // The same process in the other company, and another process of this one.
    registerProgress(process, 2, 2002, QStringLiteral("Otra Empresa"), 9, 20);
    registerProgress(process + 1, Company, 3003, QStringLiteral("Otro Proceso"), 7, 30);

    TEstTimer display;
    initialise(display, 10);
    EXPECT_EQ(window.information.text, QString());
    EXPECT_EQ(window.time.text, QStringLiteral("0D:0H:0M:0S"));
    EXPECT_EQ(window.item.text, QStringLiteral("0 de 10"));
    EXPECT_EQ(window.description.text, QStringLiteral("Procesando..."));
    EXPECT_EQ(window.gauge.maximum, 10);
    EXPECT_EQ(window.gauge.position, 0);
    EXPECT_EQ(window.gauge.color, (Color{0, 255, 0}));
    EXPECT_FALSE(display.Timer().isActive());

    // Started a day, two hours and three minutes ago on the server's clock.
    refresh(display, minutesBefore(serverNow(), 24 * 60 + 2 * 60 + 3));
    EXPECT_EQ(window.information.text, QStringLiteral("1001 Ana Pérez"));
    const QRegularExpression elapsed(QStringLiteral("^1D:2H:3M:[0-4]S\\.$"));
    EXPECT_TRUE(elapsed.match(window.time.text).hasMatch()) << window.time.text.toStdString();
    // A total of 0 in the row keeps the one given at the start.
    EXPECT_EQ(window.item.text, QStringLiteral("3 de 10"));
    EXPECT_EQ(window.gauge.maximum, 10);
    EXPECT_EQ(window.gauge.position, 3);
    EXPECT_EQ(window.gauge.color, (Color{51, 255, 0}));
    EXPECT_EQ(window.description.text, QStringLiteral("Enviando estados"));
    EXPECT_GE(window.gauge.repaints, 1);
    EXPECT_TRUE(display.Timer().isActive());
    EXPECT_EQ(display.Timer().interval(), 10000);

    // The server now knows a larger total and is past half of it: the green falls.
    setProgress(8, 12);
    refresh(display, serverNow());
    EXPECT_EQ(window.gauge.maximum, 12);
    EXPECT_EQ(window.gauge.position, 8);
    EXPECT_EQ(window.item.text, QStringLiteral("8 de 12"));
    EXPECT_EQ(window.gauge.color, (Color{51, 204, 0}));

    display.FinalizarEstado();
    EXPECT_FALSE(display.Timer().isActive());
}

TEST_P(ProcessStateTest, NothingDoneYetChangesNothingOnScreen) {
    TEstTimer display;
    initialise(display, 10);
    const int before = window.writes();
    refresh(display, serverNow()); // no registration row at all
    registerProgress(process, Company, 1001, QStringLiteral("Ana Pérez"), 0, 40,
                     QStringLiteral("P"), QStringLiteral("Preparando"));
    refresh(display, serverNow());
    EXPECT_EQ(window.writes(), before);
    EXPECT_EQ(window.item.text, QStringLiteral("0 de 10"));
    EXPECT_EQ(window.gauge.maximum, 10);
    EXPECT_EQ(window.description.text, QStringLiteral("Procesando..."));
    EXPECT_TRUE(display.Timer().isActive());
}

TEST_P(ProcessStateTest, ResultFlagPicksItsRowIgnoringCase) {
    registerProgress(process, Company, 1001, QStringLiteral("Primero"), 2, 0, QStringLiteral("A"));
    registerProgress(process, Company, 1002, QStringLiteral("Segundo"), 5, 0, QStringLiteral("b"));
    TEstTimer display;
    initialise(display, 10);
    refresh(display, serverNow(), QStringLiteral(" B "));
    EXPECT_EQ(window.information.text, QStringLiteral("1002 Segundo"));
    EXPECT_EQ(window.item.text, QStringLiteral("5 de 10"));
}

// While a refresh waits after reading, the window's events are served: a timer of the window
// fires, and the refresh it asks for, or a tick of the poll, does not start inside the first.
TEST_P(ProcessStateTest, WindowAnswersWhileTheRefreshWaits) {
    registerProgress(process, Company, 1001, QStringLiteral("Ana Pérez"), 3, 0);
    InicializarEstadoProceso(&window.gauge, 10, &window.information, &window.time, &window.item,
                             nullptr, false);
    const DateTime start = serverNow();
    const auto refreshShared = [&] {
        ActualizarEstadoProceso(&session->connection(), Company, process, &window.gauge,
                                &window.information, &window.time, &window.item, start, nullptr,
                                QString());
    };
    bool firedDuringTheWait = false;
    int writesAtTheWait = 0;
    QTimer::singleShot(0, [&] {
        firedDuringTheWait = window.item.text == QStringLiteral("3 de 10");
        writesAtTheWait = window.writes();
        refreshShared();
        EstadoProceso()->TimerActualizar();
    });
    QElapsedTimer clock;
    clock.start();
    refreshShared();
    EXPECT_GE(clock.elapsed(), 1332);
    EXPECT_TRUE(firedDuringTheWait);
    EXPECT_EQ(window.writes(), writesAtTheWait);
    EXPECT_EQ(window.gauge.color, (Color{51, 255, 0})); // one colour step, not two
    EXPECT_TRUE(EstadoProceso()->Timer().isActive());
    FinalizarEstadoProceso();
    EXPECT_FALSE(EstadoProceso()->Timer().isActive());
}

// A poll that fails is shown to the user; the poll goes on, and the window keeps what it had.
TEST_P(ProcessStateTest, AFailedPollIsShownAndPollingGoesOn) {
    registerProgress(process, Company, 1001, QStringLiteral("Ana Pérez"), 3, 0);
    TEstTimer display;
    initialise(display, 10);
    refresh(display, serverNow());
    ASSERT_TRUE(display.Timer().isActive());
    test::RecordingDialogs dialogs;
    // The connection opens again on demand, without a login: the server refuses to read.
    session->connection().Close();
    const int before = window.writes();
    QTimer& timer = const_cast<QTimer&>(display.Timer());
    ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(dialogs.messages().first().isEmpty());
    EXPECT_TRUE(display.Timer().isActive());
    EXPECT_EQ(window.writes(), before);
    EXPECT_EQ(window.item.text, QStringLiteral("3 de 10"));
}

CNM_FOR_BOTH_ENGINES(ProcessStateTest);

TEST(ProcessStateUnit, DoesNothingBeforeItIsInitialised) {
    LiberarEstadoProceso();
    test::ProgressWindow window;
    ActualizarEstadoProceso(nullptr, Company, 7, &window.gauge, &window.information, &window.time,
                            &window.item, DateTime::now(), &window.description, QString());
    FinalizarEstadoProceso();
    EXPECT_EQ(EstadoProceso(), nullptr);
    EXPECT_EQ(window.writes(), 0);
}

// The client registers the progress itself: the display reads the in-memory row.
class LocalProgress : public testing::Test {
protected:
    void start(int count) {
        display.Inicializar(&window.gauge, count, &window.information, &window.time, &window.item,
                            &window.description, true);
        // The start time the registrations are measured from, with nothing registered yet.
        display.ActualizarEstado(nullptr, Company, 7, &window.gauge, &window.information,
                                 &window.time, &window.item, minutesBefore(DateTime::now(), 61),
                                 nullptr, QString());
    }
    void record(int done, int total = 0) {
        display.RegistrarProceso(QStringLiteral("ADMIN"), Program, 7, Company, 1000 + done,
                                 QStringLiteral(" Empleado %1 ").arg(done),
                                 static_cast<qint16>(done), QStringLiteral("P"),
                                 QStringLiteral("Registro local"), DateTime::now(), total);
    }

    TEstTimer display;
    test::ProgressWindow window;
};

TEST_F(LocalProgress, ColourGoesFromGreenToRedOneStepPerRefresh) {
    start(10);
    struct Step {
        int done;
        Color color;
    };
    // Step 51: the red rises up to half the work, then the green falls, down to 0.
    const Step steps[] = {{1, {51, 255, 0}},  {2, {102, 255, 0}}, {3, {153, 255, 0}},
                          {6, {153, 204, 0}}, {7, {153, 153, 0}}, {9, {153, 102, 0}},
                          {10, {153, 51, 0}}, {10, {153, 0, 0}},  {10, {153, 0, 0}}};
    for (const Step& step : steps) {
        record(step.done);
        EXPECT_EQ(window.gauge.color, step.color) << "at " << step.done;
        EXPECT_EQ(window.gauge.position, step.done);
        EXPECT_EQ(window.item.text, QStringLiteral("%1 de 10").arg(step.done));
    }
    EXPECT_EQ(window.information.text, QStringLiteral("1010 Empleado 10"));
    EXPECT_EQ(window.description.text, QStringLiteral("Registro local"));
    EXPECT_TRUE(window.time.text.startsWith(QStringLiteral("0D:1H:1M:")))
        << window.time.text.toStdString();
    // Local mode never polls.
    EXPECT_FALSE(display.Timer().isActive());
}

TEST_F(LocalProgress, AnUnknownCountKeepsTheGaugeGreen) {
    start(0);
    record(1);
    EXPECT_EQ(window.item.text, QStringLiteral("1 de 0"));
    EXPECT_EQ(window.gauge.color, (Color{0, 255, 0}));
    // A total the registration brings sizes the gauge; the colour has no step to take.
    record(3, 4);
    EXPECT_EQ(window.gauge.maximum, 4);
    EXPECT_EQ(window.item.text, QStringLiteral("3 de 4"));
    EXPECT_EQ(window.gauge.color, (Color{0, 255, 0}));
}

TEST(ProcessStateRemoteMode, RegisteringIsLeftToTheServer) {
    TEstTimer display;
    test::ProgressWindow window;
    display.Inicializar(&window.gauge, 10, &window.information, &window.time, &window.item, nullptr,
                        false);
    const int before = window.writes();
    display.RegistrarProceso(QStringLiteral("ADMIN"), Program, 7, Company, 1001,
                             QStringLiteral("Ana"), 3, QStringLiteral("P"), QString(),
                             DateTime::now(), 0);
    EXPECT_EQ(window.writes(), before);
}

} // namespace
} // namespace cnm
