// The e-mailing of the statements from the PTU form: the module entered through its export on
// fresh demo data of the in-process server (company 1, of country 6), the report menu chosen
// and answered with keys, the server mailing through the test SMTP server, the progress window
// watched while the mail server holds a message, the statements read back from the messages
// (pdftotext), and the mailing log read from the file the form opens.
#include "components/TZSDBQbe.h"
#include "ptu/AbandonedMailings.h"
#include "ptu/FrmProgreso.h"
#include "ptu/FrmReporte.h"
#include "ptu/MailLog.h"
#include "ptu/MailingRun.h"
#include "ptu/ThLiquidador.h"
#include "remote/LocalMachine.h"
#include "remote/SClientDataSet.h"
#include "contract/ModuleExports.h"
#include "server/Database.h"
#include "tests/ptu/MailingFromTheForm.h"
#include "tests/ptu/PtuFormFixture.h"
#include "tests/reports/ptu/PdfPages.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSmtpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;
using test::TestSmtpServer;

// The rows a statement reads; the statement may also change them.
QList<QVariantList> rowsOf(const QSqlDatabase& database, const QString& statement) {
    QSqlQuery query(database);
    EXPECT_TRUE(query.exec(statement))
        << statement.toStdString() << ": " << query.lastError().text().toStdString();
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    return rows;
}

// Runs a statement on the demo database behind the in-process server, as another program
// would, past the server and its access control.
QList<QVariantList> onServer(const QString& baseFolder, const QString& statement) {
    const QString connection = u"ptu-mailing-test"_s;
    QList<QVariantList> rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        database.setDatabaseName(baseFolder + u"/Servidor/cnmruvel.db"_s);
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
        rows = rowsOf(database, statement);
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// The in-process server's sending account (its own settings), at the test SMTP server.
std::vector<std::unique_ptr<test::ScopedSetting>> mailAccountOf(const TestSmtpServer& smtp) {
    std::vector<std::unique_ptr<test::ScopedSetting>> settings;
    for (const auto& [name, value] : smtp.accountSettings())
        settings.push_back(std::make_unique<test::ScopedSetting>(name, value));
    return settings;
}

// The form's progress window, if it has one (the forms have no meta-objects of their own).
TFrmProgreso* progressWindowOf(const QWidget& form) {
    return dynamic_cast<TFrmProgreso*>(form.findChild<QDialog*>(u"FrmProgreso"_s));
}

struct Employee {
    QString code;
    QString name; // names and surnames
    QString address;
    QString institutionalAddress;
};

// The first employees of company 1's normal liquidation of 2024, one record each.
QString firstEmployeesSql(int count) {
    return u"SELECT E.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, E.EML_EMPL, E.EML_INST FROM BI_EMPLE E "
           u"WHERE E.COD_EMPR = 1 AND E.COD_EMPL IN (SELECT COD_EMPL FROM NM_RUVEL WHERE "
           u"COD_EMPR = 1 AND ANO_PROC = 2024 AND TIP_LIQU = 'N') ORDER BY E.COD_EMPL LIMIT %1"_s
        .arg(count);
}

QList<Employee> employeesOf(const QList<QVariantList>& rows) {
    QList<Employee> employees;
    for (const QVariantList& row : rows)
        employees.append({QString::number(row[0].toLongLong()),
                          row[1].toString().trimmed() + u' ' + row[2].toString().trimmed(),
                          row[3].toString(), row[4].toString()});
    return employees;
}

QString codesOf(const QList<Employee>& employees) {
    QStringList codes;
    for (const Employee& employee : employees)
        codes.append(employee.code);
    return codes.join(u", "_s);
}

// The form's query by example on those employees' records.
QString recordsOf(const QList<Employee>& employees) {
    return u" AND ANO_PROC = 2024 AND TIP_LIQU = 'N' AND COD_EMPL IN (%1)"_s.arg(
        codesOf(employees));
}

QStringList deliveredTo(const TestSmtpServer& smtp) {
    QStringList addresses;
    for (const QString& message : smtp.messages())
        addresses.append(TestSmtpServer::read(message)[u"to"][u"address"].toString());
    addresses.sort();
    return addresses;
}

QStringList addressesOf(const QList<Employee>& employees,
                        QString Employee::*address = &Employee::address) {
    QStringList addresses;
    for (const Employee& employee : employees)
        addresses.append(employee.*address);
    addresses.sort();
    return addresses;
}

// Watches the form's wait from inside it. While the mail server holds a message it asks the
// progress window for a refresh with the keyboard until the window shows what the server
// reported, takes its picture, and lets the mail server go on; with no window shown it lets
// it go after a while.
class ProgressWatch {
public:
    ProgressWatch(QWidget& form, const TestSmtpServer& smtp, QString screenshot = {},
                  int releaseAfterMs = 0)
        : form_(form), smtp_(smtp), screenshot_(std::move(screenshot)),
          releaseAfterMs_(releaseAfterMs) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

    // The gauge positions the window showed, each change once, and the counter at the hold.
    QList<int> positions;
    QString counterAtHold;
    bool released = false;

private:
    void look() {
        if (busy_ || released)
            return;
        busy_ = true;
        TFrmProgreso* progress = progressWindowOf(form_);
        const bool shown = progress && progress->isVisible();
        if (shown)
            notePosition(*progress);
        if (smtp_.holding()) {
            if (!held_.isValid())
                held_.start();
            if (shown)
                refreshAtHold(*progress);
            else if (held_.hasExpired(releaseAfterMs_))
                release();
        }
        busy_ = false;
    }

    void refreshAtHold(TFrmProgreso& progress) {
        // A refresh asked while one is under way is skipped: ask until one shows the hold.
        QTest::keyClick(progress.BtnActualizar, Qt::Key_Space);
        notePosition(progress);
        const int done = smtp_.messages().size();
        if (progress.LblItemActual->text().startsWith(QString::number(done) + u" de "_s)) {
            counterAtHold = progress.LblItemActual->text();
            if (!screenshot_.isEmpty())
                test::saveScreenshot(QList<QWidget*>{&form_, &progress}, screenshot_);
            release();
        }
    }

    void notePosition(const TFrmProgreso& progress) {
        const int position = progress.GgePorProc->value();
        if (positions.isEmpty() || positions.last() != position)
            positions.append(position);
    }

    void release() {
        smtp_.clearControls();
        released = true;
    }

    QWidget& form_;
    const TestSmtpServer& smtp_;
    QString screenshot_;
    int releaseAfterMs_;
    QTimer timer_;
    QElapsedTimer held_;
    bool busy_ = false;
};

// The first message box shown while it lives: its text, and closed with Enter.
class MessageBoxWatch {
public:
    MessageBoxWatch() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !text.isEmpty())
                return;
            text = box->text();
            test::pressKeyIn(*box, Qt::Key_Return);
        });
        timer_.start();
    }
    QString text;

private:
    QTimer timer_;
};

class PtuMailing : public testing::Test {
public:
    QList<QVariantList> server(const QString& statement) {
        return onServer(module.baseFolder(), statement);
    }

protected:
    ~PtuMailing() override { SetMailingCheckInterval(std::chrono::seconds(10)); }

    void SetUp() override {
        CNM_REQUIRE_SMTP(smtp);
        server(smtp.companyMailServerSql(1));
    }

    TFrmNmRuvel& form() { return module.form(); }
    SClientDataSet& records() { return module.records(); }

    QList<Employee> firstEmployees(int count) { return employeesOf(server(firstEmployeesSql(count))); }
    void queryRecordsOf(const QList<Employee>& employees) {
        form().DBQbe1->Kquery(recordsOf(employees));
        ASSERT_EQ(records().RecordCount(), employees.size());
    }

    void mailFromTheMenu(bool institutional, const QString& menuScreenshot = {}) {
        test::mailFromTheMenu(form(), institutional, menuScreenshot);
    }
    // However the run ended: no progress window, no registration, no worker left.
    void expectRunCleared() {
        EXPECT_EQ(progressWindowOf(form()), nullptr) << "the progress window stayed";
        for (const char* table : {"GN_RGPRO", "GN_TOTRG"})
            EXPECT_EQ(server(u"SELECT COUNT(*) FROM %1 WHERE RMT_IPRO = %2"_s.arg(
                                 QLatin1String(table))
                                 .arg(form().ProcessId()))
                          .value(0)
                          .value(0)
                          .toInt(),
                      0)
                << table << ": the progress registration stayed";
        EXPECT_EQ(AbandonedMailingsRunning(), 0);
    }

public:
    TestSmtpServer smtp;

protected:
    std::vector<std::unique_ptr<test::ScopedSetting>> account = mailAccountOf(smtp);
    test::UnansweredDialogGuard unanswered;
    test::PtuModule module;
    test::OpenedFiles opened;
};

TEST_F(PtuMailing, EveryEmployeeGetsHisStatementWhileTheProgressWindowAdvances) {
    const QList<Employee> employees = firstEmployees(4);
    ASSERT_EQ(employees.size(), 4);
    queryRecordsOf(employees);
    smtp.holdAfter(2);
    ProgressWatch watch(form(), smtp, u"ptu_mailing_progress"_s);
    mailFromTheMenu(false, u"ptu_report_menu_mailing"_s);

    EXPECT_TRUE(watch.released) << "the mail server never held the mailing";
    EXPECT_EQ(watch.counterAtHold, u"2 de 4"_s);
    ASSERT_FALSE(watch.positions.isEmpty());
    EXPECT_EQ(watch.positions.first(), 0);
    EXPECT_TRUE(std::is_sorted(watch.positions.begin(), watch.positions.end()));
    EXPECT_TRUE(watch.positions.contains(2));

    const test::MailLogFile log = test::openedMailLog(opened.paths);
    EXPECT_EQ(log.linesWith(u": enviado a "_s), 4) << log.lines.join(u'\n').toStdString();
    EXPECT_EQ(log.summary, u"Enviados: 4. Omitidos por enviados antes: 0. No enviados: 0."_s);

    // One message per employee, at his own address, with his own statement.
    const QStringList messages = smtp.messages();
    ASSERT_EQ(messages.size(), 4);
    QStringList addresses;
    for (const QString& message : messages) {
        QTemporaryDir out;
        const QString pdf = out.filePath(u"statement.pdf"_s);
        const QJsonObject read = TestSmtpServer::read(message, pdf);
        const QString address = read[u"to"][u"address"].toString();
        addresses.append(address);
        const auto employee = std::find_if(employees.begin(), employees.end(),
                                           [&](const Employee& e) { return e.address == address; });
        ASSERT_NE(employee, employees.end()) << address.toStdString();
        SCOPED_TRACE(employee->name.toStdString());
        const QJsonArray parts = read[u"parts"].toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[1][u"type"].toString(), u"application/pdf"_s);
        EXPECT_EQ(parts[1][u"filename"].toString(), u"PTU_2024_%1.pdf"_s.arg(employee->name));
        const QList<QStringList> pages = test::pdfPageLines(pdf);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_LINE(pages[0], u"LIQUIDACIÓN DE LA DISTRIBUCIÓN DE UTILIDADES"_s);
        EXPECT_LINE(pages[0], u"EJERCICIO GRAVABLE 2024"_s);
        EXPECT_LINE(pages[0], u"TRABAJADOR: "_s + employee->name);
        for (const Employee& other : employees) {
            if (other.code != employee->code) {
                EXPECT_NO_LINE(pages[0], u"TRABAJADOR: "_s + other.name);
            }
        }
    }
    addresses.sort();
    EXPECT_EQ(addresses, addressesOf(employees));
    expectRunCleared();
}

TEST_F(PtuMailing, TheInstitutionalChoiceMailsToTheInstitutionalAddresses) {
    const QList<Employee> employees = firstEmployees(2);
    queryRecordsOf(employees);
    mailFromTheMenu(true);

    const QStringList institutional = addressesOf(employees, &Employee::institutionalAddress);
    ASSERT_NE(institutional, addressesOf(employees));
    EXPECT_EQ(deliveredTo(smtp), institutional);
    EXPECT_EQ(test::openedMailLog(opened.paths).linesWith(u": enviado a "_s), 2);
    expectRunCleared();
}

// With an empty grid every record is "reported" from the start: the wait must still last as
// long as the server works, here well past six checks.
TEST_F(PtuMailing, AnEmptyGridWaitsForTheServerWithoutAbandoningIt) {
    const QList<Employee> employees = firstEmployees(3);
    const QString marked = u" AND ANO_PROC = 2024 AND TIP_LIQU = 'N' AND DIA_NOLA = 77"_s;
    form().DBQbe1->Kquery(marked);
    ASSERT_EQ(records().RecordCount(), 0);
    // Records the grid has not seen, as another clerk's change would bring them.
    server(u"UPDATE NM_RUVEL SET DIA_NOLA = 77 WHERE COD_EMPR = 1 AND ANO_PROC = 2024 AND "
           u"TIP_LIQU = 'N' AND COD_EMPL IN (%1)"_s.arg(codesOf(employees)));
    SetMailingCheckInterval(std::chrono::milliseconds(20));
    smtp.holdAfter(1);
    ProgressWatch watch(form(), smtp, {}, 600);
    mailFromTheMenu(false);

    EXPECT_TRUE(watch.released);
    EXPECT_TRUE(watch.positions.isEmpty()) << "the progress window was shown";
    EXPECT_EQ(test::openedMailLog(opened.paths).linesWith(u": enviado a "_s), 3);
    EXPECT_EQ(smtp.messages().size(), 3);
    expectRunCleared();
}

// What the server cannot mail is a line of the log each; the others are still sent, the
// progress ends and the form shows the log.
struct ServerSideFailure {
    const char* name;
    std::function<void(PtuMailing&, const QList<Employee>&)> arrange;
    int sent;
    QString reason;
};

class PtuMailingFailure : public PtuMailing,
                          public testing::WithParamInterface<ServerSideFailure> {};

TEST_P(PtuMailingFailure, EndsTheProgressAndShowsTheLog) {
    const QList<Employee> employees = firstEmployees(3);
    queryRecordsOf(employees);
    GetParam().arrange(*this, employees);
    mailFromTheMenu(false);

    const test::MailLogFile log = test::openedMailLog(opened.paths);
    const int failed = int(employees.size()) - GetParam().sent;
    EXPECT_EQ(log.linesWith(u": no enviado, "_s + GetParam().reason), failed)
        << log.lines.join(u'\n').toStdString();
    EXPECT_EQ(log.linesWith(u": enviado a "_s), GetParam().sent);
    EXPECT_EQ(log.summary, u"Enviados: %1. Omitidos por enviados antes: 0. No enviados: %2."_s
                           .arg(GetParam().sent)
                           .arg(failed));
    EXPECT_EQ(smtp.messages().size(), GetParam().sent);
    expectRunCleared();
}

INSTANTIATE_TEST_SUITE_P(
    Mailing, PtuMailingFailure,
    testing::Values(
        ServerSideFailure{"CompanyWithoutMailServer",
                          [](PtuMailing& test, const QList<Employee>&) {
                              test.server(
                                  u"UPDATE GN_EMPRE SET SER_CORR = NULL WHERE COD_EMPR = 1"_s);
                          },
                          0, u"la empresa no tiene servidor de correo"_s},
        ServerSideFailure{"MailServerRefusingEveryMessage",
                          [](PtuMailing& test, const QList<Employee>&) {
                              test.smtp.refuseAfter(0);
                          },
                          0, QString()},
        ServerSideFailure{"EmployeeWithoutAddress",
                          [](PtuMailing& test, const QList<Employee>& employees) {
                              test.server(
                                  u"UPDATE BI_EMPLE SET EML_EMPL = NULL WHERE COD_EMPR = 1 AND "
                                  u"COD_EMPL = %1"_s.arg(employees[1].code));
                          },
                          2, u"no tiene dirección de correo"_s}),
    [](const testing::TestParamInfo<ServerSideFailure>& info) { return info.param.name; });

// The server refuses the whole request: the user lost his print right after the form logged
// in. The refusal is the user's to see, not an empty log.
TEST_F(PtuMailing, ARefusedRequestIsShownAsTheMailingsError) {
    queryRecordsOf(firstEmployees(2));
    server(u"UPDATE GN_USUAR SET TIP_USUA = 'C', PER_USUA = 'SSSSNSSSS' WHERE COD_USUA = "
           u"'ADMIN'"_s);
    MessageBoxWatch box;
    mailFromTheMenu(false);

    EXPECT_EQ(box.text, u"Se ha producido un error en el envio de correo El usuario ADMIN no "
                        u"tiene permisos para imprimir reportes de la empresa 1"_s);
    EXPECT_TRUE(opened.paths.isEmpty()) << "an empty log was opened";
    EXPECT_EQ(smtp.messages().size(), 0);
    expectRunCleared();
}

// The form stays usable while it waits; a second mailing then would race the first to the same
// employees.
TEST_F(PtuMailing, ASecondMailingWhileOneIsUnderWayIsRefused) {
    queryRecordsOf(firstEmployees(2));
    smtp.holdAfter(1);
    MessageBoxWatch box;
    bool triedAgain = false;
    QTimer again;
    again.setInterval(20);
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (triedAgain || !smtp.holding())
            return;
        triedAgain = true;
        smtp.clearControls();
        test::chooseMailingInTheReportMenu(form(), false);
        QTest::mouseClick(form().spbReporte, Qt::LeftButton);
    });
    again.start();
    mailFromTheMenu(false);

    EXPECT_TRUE(triedAgain);
    EXPECT_EQ(box.text, u"Se ha producido un error en el envio de correo (another e-mailing of "
                        u"the statements is under way)"_s);
    EXPECT_EQ(test::openedMailLog(opened.paths).linesWith(u": enviado a "_s), 2);
    EXPECT_EQ(smtp.messages().size(), 2);
    expectRunCleared();
}

// A worker the form stopped waiting for, held by its mail server: the unload does not wait for
// it past its call's deadline, and the worker ends on its own later, its connection freed.
TEST_F(PtuMailing, AnAbandonedMailingOutlivesTheUnloadAndEndsOnItsOwn) {
    const QList<Employee> employees = firstEmployees(2);
    queryRecordsOf(employees);
    const QString statement = records().CommandText();
    const int processId = form().ProcessId();
    smtp.holdAfter(1);
    auto worker = std::make_unique<TThLiquidador>(MailingSession{
        VarArrayOf({QString(), u"ADMIN"_s, u"demo-admin"_s, u"C"_s, 1, u"ZNmRuvel"_s,
                    localMachineAddress(), u"DCOM"_s, u"N"_s}),
        u"DCOM"_s, QString(), 1});
    worker->SetDataIn(VarArrayOf({statement, 1, u"S/"_s, u"ADMIN"_s, processId, false}));
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(smtp.holding(), 60000);
    AdoptAbandonedMailing(std::move(worker));

    {
        const test::ScopedSetting deadline("CNMRUVEL_SERVER_CALL_TIMEOUT", u"1"_s);
        module.unload();
    }
    EXPECT_EQ(AbandonedMailingsRunning(), 1) << "the unload waited for the mail server";

    smtp.clearControls();
    QTRY_COMPARE_WITH_TIMEOUT(AbandonedMailingsRunning(), 0, 60000);
    EXPECT_EQ(smtp.messages().size(), 2) << "the worker's call did not end as the server's";
}

// The same e-mailing with the module on the network server program over TLS, on each engine:
// the mailing thread opens a session of its own over the network.
class PtuNetworkMailing : public test::TlsDemoServerTest {
protected:
    // The system's resolver: the bundled one leaks a few bytes at exit.
    static void SetUpTestSuite() { qputenv("GRPC_DNS_RESOLVER", "native"); }

    void SetUp() override {
        CNM_REQUIRE_SMTP(smtp);
        TlsDemoServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        owner(smtp.companyMailServerSql(1));
    }

    QProcessEnvironment serverEnvironment() const override {
        QProcessEnvironment environment = TlsDemoServerTest::serverEnvironment();
        for (const auto& [name, value] : smtp.accountSettings())
            environment.insert(QString::fromLatin1(name), value);
        return environment;
    }

    QList<QVariantList> owner(const QString& statement) {
        server::Database database(this->database.url());
        return rowsOf(database.connection(), statement);
    }

    TestSmtpServer smtp;
    QTemporaryDir home;
    test::UnansweredDialogGuard unanswered;
    test::OpenedFiles opened;
};

TEST_P(PtuNetworkMailing, TheFormMailsThroughTheNetworkServer) {
    const test::ScopedSetting authority("CNMRUVEL_SERVER_CA", folder.filePath(u"ca.pem"_s));
    const test::ScopedSetting base("ZUVERA_HOME", home.path());
    const test::ScopedSetting localAppData("XDG_DATA_HOME", home.filePath(u"local-share"_s));
    const QString address = u"localhost:%1"_s.arg(server.port());
    ZOpLoadDllW(nullptr, u"DCOM", u"", reinterpret_cast<const char16_t*>(address.utf16()),
                u"ADMIN", u"demo-admin", u"", u"", u"");
    ASSERT_NE(FrmNmRuvel, nullptr);
    FrmNmRuvel->resize(1024, 768);
    FrmNmRuvel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmNmRuvel));
    const QList<Employee> employees = employeesOf(owner(firstEmployeesSql(3)));
    FrmNmRuvel->DBQbe1->Kquery(recordsOf(employees));
    {
        // A mailing outlasts an ordinary call's deadline: the mail server holds the second
        // message twice as long as a call may take, and the mailing still ends as the server's.
        const test::ScopedSetting deadline("CNMRUVEL_SERVER_CALL_TIMEOUT", u"2"_s);
        smtp.holdAfter(1);
        QDeadlineTimer held;
        QTimer release;
        QObject::connect(&release, &QTimer::timeout, [&] {
            if (!smtp.holding())
                held = QDeadlineTimer(4000);
            else if (held.hasExpired())
                smtp.clearControls();
        });
        release.start(100);
        test::mailFromTheMenu(*FrmNmRuvel, false);
    }

    EXPECT_EQ(test::openedMailLog(opened.paths).linesWith(u": enviado a "_s), 3);
    EXPECT_EQ(deliveredTo(smtp), addressesOf(employees));
    EXPECT_EQ(owner(u"SELECT COUNT(*) FROM GN_RGPRO"_s).value(0).value(0).toInt(), 0);
    ZOpUnLoadDll();
}

CNM_FOR_BOTH_ENGINES(PtuNetworkMailing);

} // namespace
} // namespace cnm
