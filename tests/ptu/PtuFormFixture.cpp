/*
 * Drives the PTU module through its exported load and unload calls and hands tests its live form.
 * Construction enters the module, destruction unloads it, and reenter does both in turn; the form
 * and its records are reached through the module's globals, so they are usable only between
 * entering and unloading. home_ is constructed before the first enter and destroyed after the last
 * unload, so the demo database outlives the module.
 */
#include "tests/ptu/PtuFormFixture.h"

#include "components/TZSDBQbe.h"
#include "contract/ModuleExports.h"
#include "ptu/DtmNmRuvel.h"
#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"
#include "tests/support/EmbeddedSession.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace cnm::test {
namespace {

// Borrows the string's own buffer: the pointer holds only while the string lives unchanged.
const char16_t* wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

PtuModule::PtuModule(const QString& user, const QString& password) {
    enter(user, password);
}

PtuModule::~PtuModule() {
    unload();
}

void PtuModule::enter(const QString& user, const QString& password) {
    const quintptr handle = ZOpLoadDllW(nullptr, u"DCOM", u"", u"", wide(user), wide(password), u"",
                                        u"", u"2.5;01/06/2025");
    QWidget* window = QWidget::find(static_cast<WId>(handle));
    ASSERT_EQ(window, FrmNmRuvel);
    window->resize(1024, 768);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

void PtuModule::reenter(const QString& user, const QString& password) {
    unload();
    enter(user, password);
}

void PtuModule::unload() {
    ZOpUnLoadDll();
}

TFrmNmRuvel& PtuModule::form() const {
    return *FrmNmRuvel;
}

SClientDataSet& PtuModule::records() const {
    return DtmNmRuvel->QryNmRuvel;
}

void PtuModule::queryAll() {
    form().DBQbe1->Kquery(QString());
}

Variant PtuModule::serverValue(const QString& statement) {
    SDCOMConnection connection;
    connectAndLogIn(connection, QStringLiteral("ADMIN"), QStringLiteral("demo-admin"));
    SClientDataSet reader;
    reader.setRemoteServer(&connection);
    reader.setProviderName(QStringLiteral("DtsPTemporal"));
    reader.setCommandText(statement);
    reader.Open();
    // No row gives an unset Variant; otherwise the first field of the first row.
    return reader.IsEmpty() ? Variant() : reader.Fields()[0].Value();
}

} // namespace cnm::test
