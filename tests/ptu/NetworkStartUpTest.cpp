// The module entered through its export against the real network server program over TLS, on
// each engine: the form logs in, lists the companies, queries and posts through the network.
#include "components/TZSDBQbe.h"
#include "components/ZNavegador.h"
#include "contract/ModuleExports.h"
#include "platform/Exceptions.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/FrmNmRuvel.h"
#include "server/Database.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/support/ScopedSetting.h"

#include <QComboBox>
#include <QLabel>
#include <QSqlQuery>
#include <QTest>

namespace cnm::test {
namespace {

using namespace Qt::StringLiterals;

// Enters the module through ZOpLoadDllW with the address of a running TLS server, then uses the
// form and data module that the entry leaves in the globals FrmNmRuvel and DtmNmRuvel. The first
// test edits a record through the form's dataset and reads it back over a direct database
// connection; the second expects an exception and both globals null. Settings are put in place
// before the entry is called, and ZOpUnLoadDll closes the successful run.
const char16_t* wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

class NetworkStartUp : public TlsDemoServerTest {
protected:
    // The system's resolver: the bundled one leaks a few bytes at exit.
    static void SetUpTestSuite() { qputenv("GRPC_DNS_RESOLVER", "native"); }

    QTemporaryDir home;
};

TEST_P(NetworkStartUp, TheFormWorksThroughTheNetworkServer) {
    // Both settings must stand before the entry connects, and they stay in scope until after the
    // module is unloaded.
    ScopedSetting authority("CNMRUVEL_SERVER_CA", folder.filePath(u"ca.pem"_s));
    ScopedSetting base("ZUVERA_HOME", home.path());
    const QString address = u"localhost:%1"_s.arg(server.port());
    const quintptr handle =
        ZOpLoadDllW(nullptr, u"DCOM", u"", wide(address), u"ADMIN", u"demo-admin", u"", u"", u"");
    // The entry returns a native window handle; QWidget::find gives a widget only when that handle
    // belongs to a Qt window of this process.
    ASSERT_NE(QWidget::find(static_cast<WId>(handle)), nullptr);
    TFrmNmRuvel& form = *FrmNmRuvel;
    form.show();
    const bool postgres = GetParam() == server::Engine::PostgreSQL;
    EXPECT_EQ(form.Driver(), postgres ? u"PG"_s : u"SQLITE"_s);
    EXPECT_TRUE(
        form.InfoBde->text().startsWith(postgres ? u"    Motor :PG"_s : u"    Motor :SQLITE"_s));
    EXPECT_EQ(form.cmbEmpresa->count(), 3);
    EXPECT_TRUE(form.cmbEmpresa->currentText().startsWith(u"1 - "_s));

    SClientDataSet& records = DtmNmRuvel->QryNmRuvel;
    form.DBQbe1->Kquery(QString());
    ASSERT_TRUE(records.Locate(u"ANO_PROC;TIP_LIQU"_s, VarArrayOf({2024, u"N"_s})));
    const Variant employee = records.FieldByName(u"COD_EMPL"_s).Value();
    records.Edit();
    records.FieldByName(u"DIA_LABO"_s).setAsInteger(211);
    records.Post();

    // This connection goes to the database directly, past the network server, so finding 211 here
    // shows that the post was stored and not just kept in the client's dataset.
    server::Database owner(database.url());
    QSqlQuery check(owner.connection());
    // The code is written with format 'f' and no decimals, since the default format would turn
    // 1234567 into 1.23457e+06.
    ASSERT_TRUE(check.exec(
        u"SELECT DIA_LABO FROM NM_RUVEL WHERE COD_EMPR = 1 AND ANO_PROC = "
        u"2024 AND TIP_LIQU = 'N' AND COD_EMPL = %1"_s.arg(employee.toDouble(), 0, 'f', 0)));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toInt(), 211);
    ZOpUnLoadDll();
}

// A server nobody runs: the entry refuses with the connection's message and leaves nothing.
TEST_P(NetworkStartUp, AnUnreachableServerIsRefusedWithTheConnectionsMessage) {
    ScopedSetting base("ZUVERA_HOME", home.path());
    ScopedSetting patience("CNMRUVEL_SERVER_CONNECT_TIMEOUT", u"1"_s);
    try {
        ZOpLoadDllW(nullptr, u"DCOM", u"", u"127.0.0.1:1", u"ADMIN", u"demo-admin", u"", u"", u"");
        ADD_FAILURE() << "the module entered without a server";
    } catch (const Exception& refusal) {
        EXPECT_TRUE(refusal.message().startsWith(u"SDCOM DCOMCnction"_s))
            << qPrintable(refusal.message());
        EXPECT_TRUE(refusal.message().contains(u"127.0.0.1:1"_s));
    }
    // The refusal must not leave a half-built form or data module behind in the globals.
    EXPECT_EQ(FrmNmRuvel, nullptr);
    EXPECT_EQ(DtmNmRuvel, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, NetworkStartUp,
                         testing::Values(server::Engine::SQLite, server::Engine::PostgreSQL),
                         engineName);

} // namespace
} // namespace cnm::test
