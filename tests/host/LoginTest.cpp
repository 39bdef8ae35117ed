// The login dialog in front of the real module, which is loaded by name as the host program
// loads it, driven with keys and clicks.
#include "host/HostStartUp.h"
#include "host/HostStyle.h"
#include "module/Session.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// The real module. It is the default for Host, and the target of the link in the test that starts
// with the module missing.
const QString modulePath = QStringLiteral(CNM_MODULE_PATH);

// The session a suite host hands over besides what the dialog asks for.
HostOptions suiteOptions() {
    HostOptions options;
    options.session.connectionKind = QStringLiteral("DCOM");
    options.session.loginKey = QStringLiteral("KEY-7");
    options.session.userRights = QStringLiteral("1CSSSSSSSSS");
    // Only the quoted clause is expected in the session; the word FOO in front of it has to be
    // dropped.
    options.session.filter = QStringLiteral("FOO \"AND NM_RUVEL.ANO_PROC = 2024\"");
    // Split at the semicolon into version 2.5 and date 01/06/2025, which the dialog shows in its
    // version label and the session keeps as two values.
    options.session.versionAndDate = QStringLiteral("2.5;01/06/2025");
    return options;
}

// One start-up of the host in this process, its dialog shown and active.
struct Host {
    // The callbacks are set before begin(), because begin() may enter the module at once when the
    // dialog is skipped, and that start has to be counted too. They capture this, so a Host has to
    // stay where it was built.
    explicit Host(const HostOptions& options, const QString& module = modulePath)
        : startUp(options, module) {
        startUp.setStarted([this] { ++started; });
        QObject::connect(&startUp.dialog(), &QDialog::rejected, [this] { cancelled = true; });
        startUp.begin();
        // With the dialog skipped there is nothing to activate, and waiting for it would only
        // fail. Otherwise the window has to be active before keys and focus can be tested.
        if (dialog().isVisible()) {
            dialog().activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog()));
        }
    }

    LoginDialog& dialog() { return startUp.dialog(); }
    // Finds a field by its object name, and gives null when the dialog has no such field.
    QLineEdit* field(const char* name) { return dialog().findChild<QLineEdit*>(name); }
    QLabel* label(const char* name) { return dialog().findChild<QLabel*>(name); }
    // The widget that receives the next key. It is asked for anew each time, because Tab, a
    // shortcut or a refusal may have moved the focus.
    QWidget* focused() { return dialog().focusWidget(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused(), key, modifiers);
    }
    // A button's "&" shortcut clicks it a moment later, as a click the user can see.
    void shortcut(Qt::Key letter) {
        // The click comes later than the key, so this waits up to a second for the dialog to close
        // or the module to start. A shortcut that does neither costs the full second.
        QTest::keyClick(focused(), letter, Qt::AltModifier);
        // Whatever the click did is checked by the test.
        static_cast<void>(
            QTest::qWaitFor([this] { return !dialog().isVisible() || started > 0; }, 1000));
    }
    // Types into the field that has the focus, replacing what it holds.
    void type(const QString& text) {
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_Delete);
        QTest::keyClicks(focused(), text);
    }

    HostStartUp startUp;
    // A counter and not a flag, so that a module entered twice by one acceptance would be noticed.
    int started = 0;
    bool cancelled = false;
};

// Looks through all widgets of the process, hidden and embedded ones included, so a form left
// behind is found even when no window shows it.
bool moduleFormExists() {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QStringLiteral("FrmNmRuvel"))
            return true;
    return false;
}

class LoginTest : public testing::Test {
protected:
    // The module logs in to the server inside this process, on demo data of its own.
    static void SetUpTestSuite() {
        // Applied once for the whole program, before any dialog is built, so that sizes and
        // pictures are those of the host's own style.
        ApplyHostStyle(*qApp);
        home = new QTemporaryDir();
        // Set before the first Host exists, so that the first login already works on the suite's
        // folder. The two variables removed below could otherwise point the server at data from
        // the developer's shell.
        qputenv("ZUVERA_HOME", home->path().toUtf8());
        qputenv("CNM_PWHASH_FAST", "1");
        qunsetenv("CNMRUVEL_DATABASE");
        qunsetenv("CNMRUVEL_FILES");
    }
    static void TearDownTestSuite() { delete home; }
    // Runs when the test body has ended and its Host is gone, so a form that is still there is
    // reported in the test that left it.
    void TearDown() override { EXPECT_FALSE(moduleFormExists()) << "the module was not unloaded"; }

    static inline QTemporaryDir* home = nullptr;
};

TEST_F(LoginTest, TheDialogIsPrefilledAndWorksWithTheKeyboardAlone) {
    HostOptions options = suiteOptions();
    options.session.userCode = QStringLiteral("NOMINA");
    options.session.serverComputer = QStringLiteral("nomina.example:50061");
    Host host(options);
    ASSERT_TRUE(host.dialog().isVisible());
    EXPECT_EQ(host.field("user")->text(), QStringLiteral("NOMINA"));
    EXPECT_EQ(host.field("server")->text(), QStringLiteral("nomina.example:50061"));
    EXPECT_TRUE(host.field("password")->text().isEmpty());
    EXPECT_EQ(host.field("password")->echoMode(), QLineEdit::Password);
    // The user is known: the cursor waits in the password.
    EXPECT_EQ(host.focused(), host.field("password"));
    EXPECT_EQ(host.label("version")->text(), QStringLiteral("Versión 2.5 (01/06/2025)"));
    EXPECT_FALSE(host.label("refusal")->isVisible());

    // The walk starts in the password and takes five steps, the last of which comes back to it, so
    // the list is the whole cycle.
    const QString tabOrder[] = {QStringLiteral("server"), QStringLiteral("&Aceptar"),
                                QStringLiteral("&Cancelar"), QStringLiteral("user"),
                                QStringLiteral("password")};
    for (const QString& next : tabOrder) {
        host.key(Qt::Key_Tab);
        // Buttons are told apart by their text, with the ampersand of the shortcut, and the fields
        // by their object names.
        auto* button = qobject_cast<QPushButton*>(host.focused());
        EXPECT_EQ(button ? button->text() : host.focused()->objectName(), next);
    }
    const std::pair<Qt::Key, const char*> shortcuts[] = {
        {Qt::Key_S, "server"}, {Qt::Key_U, "user"}, {Qt::Key_O, "password"}};
    for (const auto& [letter, field] : shortcuts) {
        host.key(letter, Qt::AltModifier);
        EXPECT_EQ(host.focused(), host.field(field)) << field;
    }

    // Sized to its content, well inside the smallest screen the suite runs on.
    const QSize size = host.dialog().size();
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);
    // Every field has to show a full computer name with its port without scrolling, measured in
    // the font the field really uses.
    for (QLineEdit* edit : host.dialog().findChildren<QLineEdit*>())
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(
                                     QStringLiteral("nomina.example.com:50061")));
    // Gives the picture a filled password field, which shows the masking.
    host.type(QStringLiteral("secreto"));
    test::saveScreenshot(host.dialog(), QStringLiteral("host-login"));
}

TEST_F(LoginTest, AcceptingEntersTheModuleWithWhatWasTyped) {
    // An empty server stands for the one inside this process. In the second case "  NOMINA " has
    // to arrive as "NOMINA", and a server of two blanks as an empty one.
    const struct {
        const char* name;
        QString user, password, server;
        QString expectedUser, expectedServer;
    } cases[] = {
        {"the embedded server", u"ADMIN"_s, u"demo-admin"_s, {}, u"ADMIN"_s, {}},
        {"blanks around the user and the server",
         u"  NOMINA "_s,
         u"demo-nomina"_s,
         u"  "_s,
         u"NOMINA"_s,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Host for each case, so the second one also shows that the module can be entered
        // again in the same process after it was unloaded.
        Host host(suiteOptions());
        // The options name no user, so the cursor waits there. The Tab sequence below is only
        // right from this starting point.
        ASSERT_EQ(host.focused(), host.field("user"));
        host.type(c.user);
        host.key(Qt::Key_Tab);
        host.type(c.password);
        host.key(Qt::Key_Tab);
        host.type(c.server);
        host.key(Qt::Key_Return);

        // No wait is needed here: Return is handled before keyClick comes back, unlike the delayed
        // click of an Alt shortcut.
        EXPECT_FALSE(host.dialog().isVisible());
        EXPECT_EQ(host.dialog().result(), QDialog::Accepted);
        EXPECT_TRUE(host.startUp.window().isVisible());
        EXPECT_EQ(host.started, 1);
        // A QPointer turns null when its widget is destroyed, so the check after closing can be
        // made without touching freed memory.
        QPointer<QWidget> form = host.startUp.window().moduleWindow();
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmRuvel"));
        EXPECT_EQ(host.startUp.window().centralWidget(), form.data());
        EXPECT_EQ(&host.startUp.front(), &host.startUp.window());
        EXPECT_TRUE(host.startUp.window().windowTitle().startsWith(u"NM : GESTION"_s));

        EXPECT_EQ(SessionUserCode, c.expectedUser);
        EXPECT_EQ(SessionPassword, c.password);
        EXPECT_EQ(SessionServerComputer, c.expectedServer);
        // The rest of the session is the host's own, unchanged.
        EXPECT_EQ(SessionConnectionKind, u"DCOM"_s);
        EXPECT_EQ(SessionLoginKey, u"KEY-7"_s);
        EXPECT_EQ(SessionUserRights, u"1CSSSSSSSSS"_s);
        EXPECT_EQ(SessionFilter, u"AND NM_RUVEL.ANO_PROC = 2024"_s);
        EXPECT_EQ(SessionClientVersion, u"2.5"_s);
        EXPECT_EQ(SessionClientDate, u"01/06/2025"_s);
        // The dialog keeps no copy of the password.
        EXPECT_TRUE(host.field("password")->text().isEmpty());

        // Closing the window unloads the module, which frees its form.
        host.startUp.window().close();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(host.startUp.window().moduleWindow(), nullptr);
    }
}

TEST_F(LoginTest, ARefusalIsShownAndTheDialogOfferedAgainWithNothingLost) {
    // The module is missing at the first attempt and in place afterwards.
    QTemporaryDir folder;
    // Only a path so far: the folder is empty, so the first attempt has nothing to load.
    const QString module = folder.filePath(QStringLiteral("libCNmRuvel.so"));
    HostOptions options = suiteOptions();
    options.session.userCode = QStringLiteral("NOMINA");
    // One Host serves all three attempts. That is the point of the test: a refusal has to leave
    // the start-up able to try again.
    Host host(options, module);
    QLabel* refusal = host.label("refusal");
    // Goes to each field by its shortcut, so it works wherever the last refusal left the focus.
    // The user is never typed again, which shows that the dialog kept it.
    auto attempt = [&host](const QString& password, const QString& server) {
        host.key(Qt::Key_S, Qt::AltModifier);
        host.type(server);
        host.key(Qt::Key_O, Qt::AltModifier);
        host.type(password);
        host.key(Qt::Key_Return);
    };
    // The state after any refusal: no start, no cancelling, no form, the user and server kept, the
    // password emptied and the cursor in it. ASSERT_TRUE leaves only this lambda, so the test
    // itself goes on after such a failure.
    auto expectRefused = [&](const QString& beginning, const QString& server) {
        ASSERT_TRUE(host.dialog().isVisible());
        EXPECT_EQ(host.started, 0);
        EXPECT_FALSE(host.cancelled);
        EXPECT_FALSE(host.startUp.window().isVisible());
        EXPECT_FALSE(moduleFormExists());
        EXPECT_TRUE(refusal->isVisible());
        EXPECT_TRUE(refusal->text().startsWith(beginning)) << qPrintable(refusal->text());
        // The dark red that sets the refusal apart from the dialog's other labels.
        EXPECT_EQ(refusal->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        EXPECT_EQ(host.field("user")->text(), u"NOMINA"_s);
        EXPECT_EQ(host.field("server")->text(), server);
        EXPECT_TRUE(host.field("password")->text().isEmpty());
        EXPECT_EQ(host.focused(), host.field("password"));
        EXPECT_LE(host.dialog().width(), 1024);
    };

    attempt(u"demo-nomina"_s, {});
    expectRefused(u"Cannot load the module: "_s, {});
    // The message has to name the file that was looked for.
    EXPECT_TRUE(refusal->text().contains(module));
    test::saveScreenshot(host.dialog(), QStringLiteral("host-login-refused"));

    // Makes the same path lead to the real module. From here on loading succeeds, so the next
    // refusal comes from the login and no longer from the loader.
    ASSERT_TRUE(QFile::link(modulePath, module));
    attempt(u"not the password"_s, {});
    // This time the module was loaded before the login failed, so the check for a leftover form
    // covers the clean-up of a half-made entry.
    expectRefused(u"Error al iniciar sesión: Usuario o contraseña no válidos"_s, {});
    test::saveScreenshot(host.dialog(), QStringLiteral("host-login-wrong-password"));

    attempt(u"demo-nomina"_s, {});
    EXPECT_FALSE(host.dialog().isVisible()) << qPrintable(refusal->text());
    EXPECT_EQ(host.started, 1);
    EXPECT_NE(host.startUp.window().moduleWindow(), nullptr);
    // The old refusal must not remain once an attempt has succeeded.
    EXPECT_FALSE(refusal->isVisible());
    EXPECT_EQ(SessionUserCode, u"NOMINA"_s);
    EXPECT_EQ(SessionPassword, u"demo-nomina"_s);
    EXPECT_TRUE(SessionServerComputer.isEmpty());
    EXPECT_EQ(SessionLoginKey, u"KEY-7"_s);
    EXPECT_EQ(SessionFilter, u"AND NM_RUVEL.ANO_PROC = 2024"_s);
    host.startUp.window().close();
}

TEST_F(LoginTest, ARefusalOfSeveralLinesIsShownLineByLineAndAsPlainText) {
    // The connection's refusal breaks its lines with a lone CR.
    const QString refusal =
        u"SDCOM DCOMCnction. Non successful connection Server!\r\rComputerName: "
        "127.0.0.1:1\rServer Name: ZNmRuvel.ZNmRuvelDmr\r\rError message:\r<b>failed</b>"_s;
    // The dialog alone, without Host or module, so that the refusal can be any text the test
    // likes.
    LoginDialog dialog;
    dialog.setFields({u"ADMIN"_s, u"demo-admin"_s, u"127.0.0.1:1"_s});
    // The text returned by the attempt is the refusal to be shown. Whatever the fields hold, this
    // attempt fails.
    dialog.setAttempt([&](const LoginFields&) { return std::optional<QString>(refusal); });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);

    auto* label = dialog.findChild<QLabel*>(QStringLiteral("refusal"));
    // Every CR has to become an LF, which is where a label breaks plain text; an empty line made
    // of two CRs is kept. The copy is needed because replace() changes the string it is called on.
    EXPECT_EQ(label->text(), QString(refusal).replace(u'\r', u'\n'));
    // As rich text the "<b>failed</b>" of the message would turn into bold type and its tags would
    // vanish.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_LE(dialog.height(), 768);
    test::saveScreenshot(dialog, QStringLiteral("host-login-connection-refused"));
}

TEST_F(LoginTest, CancellingLeavesWithoutEnteringTheModule) {
    // Each case carries its own way to cancel. Escape and the mouse click act at once; Alt+C goes
    // through shortcut(), which waits for the delayed click.
    const struct {
        const char* name;
        std::function<void(Host&)> cancel;
    } cases[] = {
        {"Escape", [](Host& host) { host.key(Qt::Key_Escape); }},
        {"Alt+C, the Cancelar button", [](Host& host) { host.shortcut(Qt::Key_C); }},
        {"a click on Cancelar",
         [](Host& host) {
             // The button is found by its text, so the ampersand of its shortcut is part of the
             // comparison.
             for (QPushButton* button : host.dialog().findChildren<QPushButton*>())
                 if (button->text() == u"&Cancelar"_s)
                     QTest::mouseClick(button, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostOptions options = suiteOptions();
        // A user and password that would be let in, so a start caused by mistake would succeed and
        // show in the counter.
        options.session.userCode = QStringLiteral("ADMIN");
        options.session.password = QStringLiteral("demo-admin");
        Host host(options);
        c.cancel(host);
        EXPECT_TRUE(host.cancelled);
        EXPECT_FALSE(host.dialog().isVisible());
        EXPECT_FALSE(host.startUp.window().isVisible());
        EXPECT_EQ(host.started, 0);
        EXPECT_EQ(host.startUp.window().moduleWindow(), nullptr);
        EXPECT_FALSE(moduleFormExists());
    }
}

TEST_F(LoginTest, TheDialogIsSkippedOnlyWhenAskedWithAUserAndAPassword) {
    // All three conditions are needed. Each of the last three cases takes one of them away, and
    // the dialog has to appear again.
    const struct {
        const char* name;
        bool skip;
        QString user, password;
        bool startsAtOnce;
    } cases[] = {
        {"asked, with both", true, u"ADMIN"_s, u"demo-admin"_s, true},
        {"asked, without a password", true, u"ADMIN"_s, {}, false},
        {"asked, without a user", true, {}, u"demo-admin"_s, false},
        {"not asked", false, u"ADMIN"_s, u"demo-admin"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostOptions options = suiteOptions();
        options.skipLoginDialog = c.skip;
        options.session.userCode = c.user;
        options.session.password = c.password;
        Host host(options);
        // Read right after the constructor, so a skipped dialog means that the module was entered
        // within begin() itself.
        EXPECT_EQ(host.started, c.startsAtOnce ? 1 : 0);
        EXPECT_EQ(host.dialog().isVisible(), !c.startsAtOnce);
        EXPECT_EQ(host.startUp.window().moduleWindow() != nullptr, c.startsAtOnce);
        if (c.startsAtOnce) {
            EXPECT_EQ(SessionUserCode, c.user);
            EXPECT_EQ(SessionPassword, c.password);
        } else {
            // What was given is not lost when the dialog does appear: the password is already
            // filled in, or empty if none was given.
            EXPECT_EQ(host.field("password")->text(), c.password);
        }
        // One of the two is open, depending on the case. Ending both closes the start-up either
        // way, so that no module is left for the next case.
        host.startUp.window().close();
        host.dialog().reject();
    }
}

} // namespace
} // namespace cnm
