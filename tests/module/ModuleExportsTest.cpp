// Loads the module by name, as the host does, and drives it through its exports only.
#include "module/Session.h"
#include "platform/Exceptions.h"
#include "platform/ui/QtDialogs.h"
#include "server/DemoData.h"

#include <QApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using LoadDllW = quintptr (*)(void*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*);
using LoadDll = quintptr (*)(void*, const QString&, const QString&, const QString&, const QString&,
                             const QString&, const QString&, const QString&, const QString&);
using GetText = void (*)(QString&);
using GetWide = const char16_t* (*)(const char16_t**);
using Resize = void (*)(int, int);
using ResizeW = void (*)(const char16_t*, const char16_t*);
using Height = void (*)(int);
using Unload = void (*)();
using FormCreate = QWidget* (*)(quintptr);

// The tests share one loaded library, but each enters the module anew and leaves it through
// TearDown. ModuleExportsTest therefore carries no session from one test to the next.
class ModuleExportsTest : public testing::Test {
protected:
    // The module logs in to the server inside this process, on demo data in a folder of the
    // suite's own.
    static void SetUpTestSuite() {
        home = new QTemporaryDir();
        // Set before the library is loaded and long before the first login, so the server inside
        // the process finds the suite's folder and nothing from the developer's shell.
        qputenv("ZUVERA_HOME", home->path().toUtf8());
        qputenv("CNM_PWHASH_FAST", "1");
        qunsetenv("CNMRUVEL_DATABASE");
        qunsetenv("CNMRUVEL_FILES");
        library = new QLibrary(QStringLiteral(CNM_MODULE_PATH));
        ASSERT_TRUE(library->load()) << qPrintable(library->errorString());
    }
    static void TearDownTestSuite() {
        // Destroying a QLibrary does not unload the library, which stays in memory until the
        // process ends. What the module built has already been freed by the last TearDown.
        delete library;
        delete home;
    }

    // F has to match the export's real signature exactly: a name looked up this way carries no
    // type, so neither compiler nor loader notices a wrong one. A missing name is reported here,
    // before the caller uses the pointer.
    template <typename F> F get(const char* name) {
        auto function = reinterpret_cast<F>(library->resolve(name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    // Enters as the demo administrator with an empty server name, which means the server inside
    // this process. Filter and version may be null. The result is the window handle of the
    // module's form.
    quintptr enterW(const char16_t* filter, const char16_t* version) {
        return get<LoadDllW>("ZOpLoadDllW")(nullptr, u"DCOM", u"KEY-1", u"", u"ADMIN",
                                            server::DemoAdministratorPassword, u"1CSSSS", filter,
                                            version);
    }
    // Runs after every test, also after those that never entered the module or had already left
    // it, so the export has to accept being called with nothing to free.
    void TearDown() override { get<Unload>("ZOpUnLoadDll")(); }

    static inline QLibrary* library = nullptr;
    static inline QTemporaryDir* home = nullptr;
};

TEST_F(ModuleExportsTest, EveryExportResolvesByName) {
    // Calls resolve() directly because nothing is called here and no function type is needed.
    // Hosts look these names up as text, so renaming an export breaks them without any build
    // error.
    for (const char* name :
         {"ZOpLoadDll", "ZOpLoadDllW", "ZOpUnLoadDll", "getServerGuidNet", "getServerNameNet",
          "getServerPublicT", "getServerGuidNetW", "getServerNameNetW", "getServerPublicTW",
          "CambiarTamano", "CambiarTamanoW", "CambiarAltura", "PFormCreate"})
        EXPECT_NE(library->resolve(name), nullptr) << name;
}

TEST_F(ModuleExportsTest, TheEntryInstallsTheQtDialogs) {
    // Removes whatever an earlier test installed, so the dialogs found below can only come from
    // this entry.
    setDialogs({});
    enterW(u"", u"");
    EXPECT_NE(dynamic_cast<QtDialogs*>(&dialogs()), nullptr);
}

TEST_F(ModuleExportsTest, WideEntryStoresTheSessionAndReturnsTheFormWindow) {
    quintptr handle = enterW(u"FOO \"AND NM_RUVEL.ANO_PROC = 2024\" and X", u"25.0.1;2024-05-01");
    // These variables are read in the test program but were written by the module, so both have to
    // share one copy of them.
    EXPECT_EQ(SessionConnectionKind, QStringLiteral("DCOM"));
    EXPECT_EQ(SessionLoginKey, QStringLiteral("KEY-1"));
    EXPECT_TRUE(SessionServerComputer.isEmpty());
    EXPECT_EQ(SessionUserCode, QStringLiteral("ADMIN"));
    EXPECT_EQ(SessionPassword, QStringLiteral("demo-admin"));
    EXPECT_EQ(SessionUserRights, QStringLiteral("1CSSSS"));
    // The quoted clause comes first and wins; the "and X" after it is not added.
    EXPECT_EQ(SessionFilter, QStringLiteral("AND NM_RUVEL.ANO_PROC = 2024"));
    EXPECT_EQ(SessionClientVersion, QStringLiteral("25.0.1"));
    EXPECT_EQ(SessionClientDate, QStringLiteral("2024-05-01"));
    EXPECT_EQ(ServerClassicProgID, QStringLiteral("ZNmRuvel.ZNmRuvelDmr"));
    EXPECT_EQ(ServerPublicKeyToken, QStringLiteral("c1d7e94f0b2a6358"));

    // The handle is a window id, which Qt can turn back into the widget because the form lives in
    // this process.
    QWidget* form = QWidget::find(static_cast<WId>(handle));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmRuvel"));
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("NM : GESTION Y ADMON.")));
}

// Null arguments are empty strings: the session has no user, so the login is refused and the
// entry leaves nothing of the module behind.
TEST_F(ModuleExportsTest, NullWideArgumentsAreEmptyStringsAndRefused) {
    try {
        // The refusal is thrown inside the library and caught out here as the same exception type,
        // so it has to cross the library's boundary.
        get<LoadDllW>("ZOpLoadDllW")(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
        ADD_FAILURE() << "an empty session was let in";
    } catch (const Exception& refusal) {
        EXPECT_TRUE(refusal.message().startsWith(QStringLiteral("Error al iniciar sesión: ")))
            << qPrintable(refusal.message());
    }
    // The refused entry has to clear the session as well as free the objects, so that nothing
    // half-stored stays behind.
    EXPECT_TRUE(SessionConnectionKind.isEmpty());
    EXPECT_TRUE(SessionFilter.isEmpty());
    EXPECT_TRUE(SessionClientVersion.isEmpty());
    EXPECT_EQ(qApp->findChild<QObject*>(QStringLiteral("DtmNmRuvel")), nullptr);
    for (QWidget* widget : QApplication::allWidgets())
        EXPECT_NE(widget->objectName(), QStringLiteral("FrmNmRuvel"));
}

TEST_F(ModuleExportsTest, StringEntryTakesHostStrings) {
    // The clerk's password is kept as UTF-16 text for the wide entry, so it is converted for this
    // one. The version "9.1" has no semicolon, which leaves the date empty.
    quintptr handle = get<LoadDll>("ZOpLoadDll")(
        nullptr, QStringLiteral("NET"), QString(), QString(), QStringLiteral("NOMINA"),
        QString::fromUtf16(server::DemoClerkPassword), QString(), QString(), QStringLiteral("9.1"));
    EXPECT_NE(QWidget::find(static_cast<WId>(handle)), nullptr);
    EXPECT_EQ(SessionConnectionKind, QStringLiteral("NET"));
    EXPECT_EQ(SessionClientVersion, QStringLiteral("9.1"));
    EXPECT_TRUE(SessionClientDate.isEmpty());
}

TEST_F(ModuleExportsTest, ServerIdentityExports) {
    const struct {
        const char* text;
        const char* wide;
        QString expected;
    } cases[] = {
        {"getServerGuidNet", "getServerGuidNetW", QString::fromUtf16(ModuleManagedGUID)},
        {"getServerNameNet", "getServerNameNetW", QStringLiteral("ZNmRuvelBD.ZNmRuvel")},
        {"getServerPublicT", "getServerPublicTW", QStringLiteral("c1d7e94f0b2a6358")},
    };
    for (const auto& c : cases) {
        QString text;
        get<GetText>(c.text)(text);
        EXPECT_EQ(text, c.expected);
        // The wide exports hand over their text twice, through the argument and as the result.
        // Both have to be the same pointer, and the comparison with the expected text rules out
        // that both are merely null.
        const char16_t* stored = nullptr;
        const char16_t* returned = get<GetWide>(c.wide)(&stored);
        EXPECT_EQ(returned, stored) << c.wide;
        EXPECT_EQ(QString::fromUtf16(returned), c.expected);
    }
    // A GUID written in braces: 32 digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(QString::fromUtf16(ModuleManagedGUID).size(), 38);
}

TEST_F(ModuleExportsTest, ResizeExportsLimitTheForm) {
    QWidget* form = QWidget::find(static_cast<WId>(enterW(nullptr, nullptr)));
    ASSERT_NE(form, nullptr);
    // Height comes first, then width, here as decimal text. The form is allowed 9 less in height
    // and 2 less in width: 600 gives 591 and 800 gives 798. The numeric export below follows the
    // same rule, 700 giving 691 and 900 giving 898.
    get<ResizeW>("CambiarTamanoW")(u"600", u"800");
    EXPECT_EQ(form->maximumHeight(), 591);
    EXPECT_EQ(form->maximumWidth(), 798);
    get<Resize>("CambiarTamano")(700, 900);
    EXPECT_EQ(form->maximumHeight(), 691);
    EXPECT_EQ(form->maximumWidth(), 898);
    // The height alone is reduced by 18, not 9, so 600 now gives 582.
    get<Height>("CambiarAltura")(600);
    EXPECT_EQ(form->maximumHeight(), 582);

    // The text holds two letters O in place of zeros, so it is no number. Neither this nor the
    // null text may count as zero, and the limit set before has to stay at 582.
    EXPECT_THROW(get<ResizeW>("CambiarTamanoW")(u"6OO", u"800"), EConvertError);
    EXPECT_THROW(get<ResizeW>("CambiarTamanoW")(nullptr, u"800"), std::exception);
    EXPECT_EQ(form->maximumHeight(), 582);
}

TEST_F(ModuleExportsTest, UnloadFreesDialogThenFormThenDataModule) {
    QWidget* form = QWidget::find(static_cast<WId>(enterW(nullptr, nullptr)));
    ASSERT_NE(form, nullptr);
    // The data module is found as a child of the application and the dialog among the top-level
    // windows. Both exist as soon as the module is entered, before anything is opened.
    QObject* dataModule = qApp->findChild<QObject*>(QStringLiteral("DtmNmRuvel"));
    QWidget* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("Captura"))
            dialog = widget;
    ASSERT_NE(dataModule, nullptr);
    ASSERT_NE(dialog, nullptr);

    QStringList order;
    // Connected in the reverse of the expected order, so the result cannot come from the order of
    // this list.
    for (QObject* object : {static_cast<QObject*>(dataModule), static_cast<QObject*>(form),
                            static_cast<QObject*>(dialog)}) {
        QString name = object->objectName();
        // The name is copied into the lambda, since the object is already being destroyed when the
        // signal arrives. The list is captured by reference and has to outlive the three objects,
        // which the unload below makes sure of.
        QObject::connect(object, &QObject::destroyed, [&order, name] { order.append(name); });
    }
    get<Unload>("ZOpUnLoadDll")();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Captura"), QStringLiteral("FrmNmRuvel"),
                                  QStringLiteral("DtmNmRuvel")}));
    // Unloading twice is harmless.
    get<Unload>("ZOpUnLoadDll")();
}

TEST_F(ModuleExportsTest, PFormCreateGivesAGenericMasterForm) {
    QWidget owner;
    // Asking for winId() makes Qt create the native window, so there is a handle to pass although
    // the owner was never shown.
    QWidget* form = get<FormCreate>("PFormCreate")(static_cast<quintptr>(owner.winId()));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("frmFormaMaestro"));
    EXPECT_EQ(form->parentWidget(), &owner);
    // Being a child of the owner does not embed it: the form stays a window of its own. As a child
    // it is also destroyed with the owner at the end of this test, before TearDown unloads the
    // module.
    EXPECT_TRUE(form->isWindow());
    get<Resize>("CambiarTamano")(600, 800); // now the current module form
    EXPECT_EQ(form->maximumHeight(), 591);
}

} // namespace
} // namespace cnm
