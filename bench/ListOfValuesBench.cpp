// The list of values over the 300 employees of a demo company and over the 50,000 employees of
// the seeded database, offscreen: from pressing the button to the dialog painted with its rows,
// and one keystroke of the incremental search with the grid painted again.

#include "bench/BenchConnection.h"
#include "components/Captura.h"
#include "components/TZuveraDBgrid.h"
#include "components/ZPField.h"
#include "components/ZsCmbCodigo.h"
#include "remote/ClassRegistry.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerCore.h"
#include "server/ServerSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// An in-process server on a fresh demo database, built on first use.
class DemoServer {
public:
    static DemoServer& instance() {
        static DemoServer server;
        return server;
    }

    cnm::SDCOMConnection& connection() { return connection_; }

private:
    DemoServer() {
        cnm::server::ServerSettings settings;
        settings.database.engine = cnm::server::Engine::SQLite;
        settings.database.sqliteFile = folder_.filePath(QStringLiteral("demo.db"));
        settings.fileFolder = folder_.filePath(QStringLiteral("files"));
        {
            cnm::server::Database database(settings.database);
            cnm::server::ensureSchema(database);
            cnm::server::seedDemoData(database, settings.fileFolder);
        }
        auto core = std::make_shared<cnm::server::ServerCore>(settings);
        const QString demoClass = QStringLiteral("{0BE7C0DE-0000-4000-8000-0000000D3E70}");
        cnm::ClassRegistry::instance().registerClass(
            cnm::Guid::fromString(demoClass), QStringLiteral("Bench.DemoServer"),
            [core] { return std::make_unique<cnm::server::ServerSession>(core); });
        connection_.setServerGUID(demoClass);
        connection_.SetConnected(true);
        cnm::Variant login = cnm::VarArrayOf(
            {QString(), QStringView(cnm::server::DemoAdministratorCode).toString(),
             QStringView(cnm::server::DemoAdministratorPassword).toString(), QStringLiteral("C"), 1,
             QStringLiteral("ZNmRuvel"), QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
        cnm::Variant reply;
        QString error;
        if (connection_.appServer().ProgramLogin(login, reply, error) != 2)
            throw std::runtime_error(error.toStdString());
    }

    QTemporaryDir folder_;
    cnm::SDCOMConnection connection_;
};

// The shared dialog and an employee button, as a form sets them up.
struct EmployeeList {
    EmployeeList(cnm::SDCOMConnection& connection, const QString& statement) {
        cnm::Captura = &dialog;
        button.Servidor = &connection;
        button.setSQL({statement});
        button.setVariables({"COD_EMPL"});
        button.setTitulos({"Código", "Nombres", "Apellidos"});
    }
    ~EmployeeList() { cnm::Captura = nullptr; }

    // Shows the list and runs `whileShown` once it shows; the dialog is closed afterwards.
    void show(const std::function<void()>& whileShown) {
        QTimer::singleShot(0, &dialog, [&] {
            whileShown();
            dialog.reject();
        });
        cnm::MostrarListaValores(button);
    }

    cnm::TCaptura dialog;
    cnm::TZPField button;
};

const QString demoEmployees =
    QStringLiteral("SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1");
const QString seededEmployees = QStringLiteral("SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE");

cnm::SDCOMConnection& connectionFor(int rows) {
    return rows == 300 ? DemoServer::instance().connection() : cnm::bench::connection();
}

const QString& statementFor(int rows) {
    return rows == 300 ? demoEmployees : seededEmployees;
}

// From the button's press to the dialog painted with its first page of rows.
void BM_ListOfValuesOpenToFirstPaint(benchmark::State& state) {
    const int expected = static_cast<int>(state.range(0));
    EmployeeList list(connectionFor(expected), statementFor(expected));
    for (auto _ : state) {
        int rows = 0;
        const Clock::time_point pressed = Clock::now();
        list.show([&] {
            benchmark::DoNotOptimize(list.dialog.grab());
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - pressed).count());
            rows = list.dialog.CdsTmp().RecordCount();
        });
        if (rows != expected) {
            state.SkipWithError("the list does not hold the rows expected");
            break;
        }
    }
}
BENCHMARK(BM_ListOfValuesOpenToFirstPaint)
    ->Arg(300)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The last letter of a surname that only the last row has, typed on the surname column, and
// the grid painted on the row found.
void BM_ListOfValuesSearchKeystroke(benchmark::State& state) {
    const int expected = static_cast<int>(state.range(0));
    EmployeeList list(connectionFor(expected), statementFor(expected));
    list.show([&] {
        cnm::TCaptura& dialog = list.dialog;
        cnm::SClientDataSet& rows = dialog.CdsTmp();
        if (rows.RecordCount() != expected) {
            state.SkipWithError("the list does not hold the rows expected");
            return;
        }
        dialog.CmbCampos().setCurrentIndex(2);
        rows.Last();
        const QString surname = rows.FieldByName(QStringLiteral("APE_EMPL")).AsString();
        const QString typedBefore = surname.chopped(1);
        const QString last = surname.right(1);
        for (auto _ : state) {
            state.PauseTiming();
            dialog.edtBusqueda().setText(typedBefore);
            rows.First();
            dialog.DBGrid1().grab();
            state.ResumeTiming();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, last);
            QApplication::sendEvent(&dialog.edtBusqueda(), &press);
            benchmark::DoNotOptimize(dialog.DBGrid1().grab());
        }
        if (rows.FieldByName(QStringLiteral("APE_EMPL")).AsString() != surname)
            state.SkipWithError("the search did not find the surname");
    });
}
BENCHMARK(BM_ListOfValuesSearchKeystroke)->Arg(300)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
