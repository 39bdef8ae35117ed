/*
 * Turns the host's command line into a HostOptions, or into an exit code when the program should
 * not go on. The options are declared, registered with the parser and then parsed; an error or a
 * help request prints its text and returns no options. Otherwise the values are copied into the
 * session and the host's own settings, the password last because it has three possible sources.
 */
#include "host/HostOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTextStream>
#include <cstdio>

namespace cnm {
namespace {

// The build date in the suite's day/month/year form ("Dec  4 2026" becomes "04/12/2026").
QString buildDate() {
    // simplified() folds the two blanks that __DATE__ puts before a one-digit day, so that "Dec  4
    // 2026" matches the single blank of "MMM d yyyy". The C locale is named because __DATE__ has
    // English month names whatever the user's language.
    const QDate date =
        QLocale::c().toDate(QStringLiteral(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

HostCommandLine ParseHostOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host shell of the PTU module"));
    parser.addHelpOption();
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("Connection kind (DCOM or another)."),
                                  QStringLiteral("kind"), QStringLiteral("DCOM"));
    const QCommandLineOption loginKey(QStringLiteral("login-key"),
                                      QStringLiteral("Launch key sent first in the login."),
                                      QStringLiteral("key"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("Application server host[:port]; empty runs it in-process."),
        QStringLiteral("computer"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User code."),
                                  QStringLiteral("code"));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral("Password (prefer CNMRUVEL_PASSWORD or --password-stdin)."),
        QStringLiteral("password"));
    const QCommandLineOption passwordStdin(
        QStringLiteral("password-stdin"),
        QStringLiteral("Read the password from the first line of standard input."));
    const QCommandLineOption rights(QStringLiteral("rights"),
                                    QStringLiteral("Company code, user type and permission flags."),
                                    QStringLiteral("rights"));
    const QCommandLineOption filter(QStringLiteral("filter"), QStringLiteral("Record filter."),
                                    QStringLiteral("filter"));
    // The default carries the day this source was compiled, for example "1.0;04/12/2026"; the
    // semicolon must stay, since HostStartUp splits the text on it for the dialog.
    const QCommandLineOption version(
        QStringLiteral("client-version"),
        QStringLiteral("Host version and build date, \"version;date\"."), QStringLiteral("text"),
        QStringLiteral("1.0;") + buildDate());
    const QCommandLineOption module(QStringLiteral("module"),
                                    QStringLiteral("Path of libCNmRuvel.so."),
                                    QStringLiteral("path"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the first window shown (the login dialog, or the "
                       "module's window when the dialog is skipped)."),
        QStringLiteral("file"));
    const QCommandLineOption quit(
        QStringLiteral("quit-after-start"),
        QStringLiteral("Leave once the first window has been shown (and saved)."));
    const QCommandLineOption noLoginDialog(
        QStringLiteral("no-login-dialog"),
        QStringLiteral("Enter the module at once with --user and the password, without the "
                       "login dialog; the dialog is shown when either is missing."));
    parser.addOptions({kind, loginKey, server, user, password, passwordStdin, rights, filter,
                       version, module, screenshot, quit, noLoginDialog});

    // parse() reports a bad option instead of ending the process as process() would, so the caller
    // decides how to leave. It comes before the help tests: an unknown option next to --help gives
    // the error and code 2.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return {std::nullopt, 2};
    }
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(arguments); // prints Qt's own options too and exits with 0
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return {std::nullopt, 0};
    }

    HostOptions options;
    // value() falls back on the option's default, "DCOM" here; an option declared without one
    // gives an empty string.
    options.session.connectionKind = parser.value(kind);
    options.session.loginKey = parser.value(loginKey);
    options.session.serverComputer = parser.value(server);
    options.session.userCode = parser.value(user);
    options.session.userRights = parser.value(rights);
    options.session.filter = parser.value(filter);
    options.session.versionAndDate = parser.value(version);
    // Left empty when --module is absent; main() then looks for the library itself.
    options.modulePath = parser.value(module);
    options.screenshotPath = parser.value(screenshot);
    options.quitAfterStart = parser.isSet(quit);
    options.skipLoginDialog = parser.isSet(noLoginDialog);
    // The first source named wins: standard input, then --password, then the environment. isSet()
    // tests presence, so an empty --password still keeps the variable from being read.
    if (parser.isSet(passwordStdin)) {
        QTextStream in(stdin);
        // readLine() drops the line end; with no input the password is empty, and
        // --no-login-dialog then still shows the dialog.
        options.session.password = in.readLine();
    } else if (parser.isSet(password)) {
        options.session.password = parser.value(password);
    } else {
        options.session.password = qEnvironmentVariable("CNMRUVEL_PASSWORD");
    }
    return {options, 0};
}

} // namespace cnm
