// Starts the real host program, which loads the module by name and embeds its window.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What a finished host process leaves behind. Both streams are decoded as UTF-8, so the accented
// Spanish messages can be compared as they are.
struct HostRun {
    int exitCode;
    QString out;
    QString err;
};

// The host on demo data of its own, the password of the demo administrator in the settings.
HostRun runHost(const QStringList& arguments) {
    // Declared before the process, so it is destroyed after it and the folder outlasts the host.
    // Every run gets a new folder, and nothing one run stores reaches the next.
    QTemporaryDir home;
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the host build its windows and save their pictures on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CNMRUVEL_PASSWORD"), QStringLiteral("demo-admin"));
    environment.insert(QStringLiteral("ZUVERA_HOME"), home.path());
    environment.insert(QStringLiteral("CNM_PWHASH_FAST"), QStringLiteral("1"));
    // The environment starts as a copy of this process's own, so a database set in the developer's
    // shell would otherwise reach the host.
    environment.remove(QStringLiteral("CNMRUVEL_DATABASE"));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(CNM_HOST_PATH), arguments);
    // Fails if the host cannot start or runs longer than two minutes. EXPECT does not leave the
    // function, so a result is still returned to the caller.
    EXPECT_TRUE(host.waitForFinished(120000));
    return {host.exitCode(), QString::fromUtf8(host.readAllStandardOutput()),
            QString::fromUtf8(host.readAllStandardError())};
}

TEST(HostTest, ShowsTheModuleWindowAndSavesAScreenshot) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("host.png"));
    HostRun run = runHost(
        {QStringLiteral("--no-login-dialog"), QStringLiteral("--user"), QStringLiteral("ADMIN"),
         QStringLiteral("--filter"), QStringLiteral("\"AND NM_RUVEL.ANO_PROC = 2024\""),
         QStringLiteral("--screenshot"), picture, QStringLiteral("--quit-after-start")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The line break belongs to the expected text, so the title has to be complete and has to be
    // the first thing printed.
    EXPECT_TRUE(run.out.startsWith(
        QStringLiteral("NM : GESTION Y ADMON. DE REC. HUMANOS - Nómina - Participación de los "
                       "trabajadores en las utilidades.\n")))
        << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(QStringLiteral("screenshot: ") + picture));
    QImage image(picture);
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    // The password never appears in what the host prints.
    EXPECT_FALSE(run.out.contains(QStringLiteral("demo-admin")));
}

TEST(HostTest, TheLoginDialogComesFirstAndItsPictureIsSaved) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("login.png"));
    // A user and a password alone only fill the dialog in.
    HostRun run =
        runHost({QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--screenshot"),
                 picture, QStringLiteral("--quit-after-start")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Compared as a whole, not by a part: a title line before the screenshot line, as in the test
    // above, would mean the module's window had been reached.
    EXPECT_EQ(run.out, QStringLiteral("screenshot: ") + picture + u'\n');
    QImage image(picture);
    ASSERT_FALSE(image.isNull());
    // The dialog, not the module's window.
    EXPECT_LT(image.width(), 800);
    EXPECT_LT(image.height(), 400);
}

TEST(HostTest, ReportsAModuleThatCannotBeLoaded) {
    HostRun run =
        runHost({QStringLiteral("--no-login-dialog"), QStringLiteral("--user"),
                 QStringLiteral("ADMIN"), QStringLiteral("--module"),
                 QStringLiteral("/nonexistent/libX.so"), QStringLiteral("--quit-after-start")});
    // A module that cannot be loaded and a refused login both end with 1; a wrong command line
    // ends with 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Cannot load the module"))) << qPrintable(run.err);
}

TEST(HostTest, AWrongPasswordWithoutTheDialogEndsWithTheLoginRefusal) {
    // runHost puts the administrator's password in the environment, so naming the user NOMINA is
    // enough to make the pair wrong.
    HostRun run = runHost({QStringLiteral("--no-login-dialog"), QStringLiteral("--user"),
                           QStringLiteral("NOMINA"), QStringLiteral("--quit-after-start")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("Error al iniciar sesión: Usuario o contraseña no válidos")))
        << qPrintable(run.err);
}

TEST(HostTest, HelpSucceedsAndAnUnknownOptionFails) {
    HostRun help = runHost({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--password-stdin"))) << qPrintable(help.out);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--no-login-dialog"))) << qPrintable(help.out);
    HostRun all = runHost({QStringLiteral("--help-all")});
    EXPECT_EQ(all.exitCode, 0);
    // This is one of Qt's own options, which the full help has to list besides the host's.
    EXPECT_TRUE(all.out.contains(QStringLiteral("-platform"))) << qPrintable(all.out);
    HostRun unknown = runHost({QStringLiteral("--no-such-option")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("no-such-option"))) << qPrintable(unknown.err);
}

} // namespace
