// cnmruvel-server: prepares a database for the application server and serves it.
//   cnmruvel-server --init-db --db URL [--admin CODE] [--demo] [--files FOLDER]
//   cnmruvel-server --listen HOST:PORT --db URL [--tls-cert FILE --tls-key FILE]
//                   [--session-idle SECONDS] [--login-timeout SECONDS] [--login-sessions N]
//                   [--login-backoff SECONDS] [--workers N] [--login-workers N] [--queue N]
//                   [--translation-listen HOST:PORT]
// --translation-listen also serves the caption translation web service (SOAP, path /ZWsBrelt)
// on that address, over HTTPS with the --tls-cert/--tls-key certificate when there is one.
// The administrator's password comes from CNMRUVEL_ADMIN_PASSWORD or, with
// --admin-password-stdin, from the first line of standard input; there is no built-in one.
// With --demo the demo users come along and the administrator is optional; given, it goes in
// with the demo data, and under the demo administrator's code (ADMIN, the default) it replaces
// that user's demo password.
#include "contract/ServerIdentity.h"
#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/Passwords.h"
#include "server/Schema.h"
#include "server/network/NetworkServer.h"
#include "server/translation/TranslationService.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringView>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>

namespace {

// Returns the exit status, so that callers can report and leave main in one statement.
int fail(const QString& message) {
    std::fprintf(stderr, "cnmruvel-server: %s\n", qPrintable(message));
    return 1;
}

// How long the running calls that may write (an apply) may take to finish once a stop is
// asked for; reads are interrupted at once.
constexpr std::chrono::seconds stopWriteGrace{20};

// main blocks this set and serve waits on it. sigwait needs its signals blocked beforehand, so
// both take the set from here and a signal added here reaches both places.
sigset_t stopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    return stops;
}

// Reads an option as a whole number from 1 to the maximum. An option that was not given yields its
// default text, which passes through the same check. With a maximum of 3600, "3600" is accepted,
// while "0", "3601" and "30s" raise an exception that main turns into an error message.
int positiveOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                   int maximum) {
    bool numeric = false;
    const int value = parser.value(option).toInt(&numeric);
    if (!numeric || value <= 0 || value > maximum)
        throw cnm::Exception(QStringLiteral("--%1 takes a number from 1 to %2")
                                 .arg(option.names().constFirst())
                                 .arg(maximum));
    return value;
}

// The command line wins over the environment, even when the value given there is empty. With
// neither set the result is an empty string.
QString optionOrSetting(const QCommandLineParser& parser, const QCommandLineOption& option,
                        const char* setting) {
    return parser.isSet(option) ? parser.value(option) : qEnvironmentVariable(setting);
}

// Serves until SIGTERM or SIGINT, then lets the running calls finish.
int serve(std::shared_ptr<cnm::server::ServerCore> core,
          cnm::server::network::NetworkServerOptions options,
          std::optional<cnm::server::TranslationServiceOptions> translationOptions) {
    const QList<cnm::Guid> classes{
        cnm::Guid::fromString(QStringView(cnm::ModuleClassicGUID).toString()),
        cnm::Guid::fromString(QStringView(cnm::ModuleManagedGUID).toString())};
    std::optional<cnm::server::TranslationService> translation;
    if (translationOptions) {
        // The core has to be handed over here, before it is moved into the network server below;
        // after that move this function's pointer is empty.
        translation.emplace(core, *translationOptions);
        const int port = translation->start();
        std::printf("translation service on %s:%d\n", qPrintable(translationOptions->host), port);
    }
    cnm::server::network::NetworkServer server(std::move(core), options, classes);
    // Replaces the port asked for by the one in use, so that with port 0 the line printed below
    // names the real port.
    options.address.port = server.start();
    std::printf("listening on %s\n", qPrintable(options.address.toString()));
    // Output to a pipe or file is buffered in blocks. Without the flush, a program that waits for
    // the address would see nothing while this thread sleeps in sigwait.
    std::fflush(stdout);
    const sigset_t stops = stopSignals();
    int received = 0;
    // The main thread runs no Qt event loop and sleeps here until a stop signal arrives. Because
    // sigwait returns the signal instead of running a handler, the code after it may print, lock
    // and allocate freely, which a signal handler may not.
    sigwait(&stops, &received);
    std::printf("stopping on signal %d\n", received);
    std::fflush(stdout);
    if (translation)
        translation->stop();
    // The stop signals are still blocked, so a second SIGTERM or SIGINT stays pending and does not
    // cut the grace period short.
    server.shutdown(stopWriteGrace);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The stop signals wait for sigwait; blocked before any thread starts, so every thread
    // inherits the mask and none of them is interrupted by them.
    const sigset_t stops = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    // The statements are rendered with Qt's fonts, which need a GUI application; this program
    // shows no window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cnmruvel-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Application server of the PTU module"));
    parser.addHelpOption();
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral("Database: sqlite:FILE or postgresql://user@host:port/database."),
        QStringLiteral("url"));
    const QCommandLineOption initDb(
        QStringLiteral("init-db"), QStringLiteral("Create the schema and the administrator user."));
    const QCommandLineOption admin(QStringLiteral("admin"),
                                   QStringLiteral("Administrator user code (default ADMIN)."),
                                   QStringLiteral("code"), QStringLiteral("ADMIN"));
    const QCommandLineOption passwordStdin(
        QStringLiteral("admin-password-stdin"),
        QStringLiteral("Read the administrator's password from standard input."));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Add the demo companies, employees, PTU data and users."));
    const QCommandLineOption files(QStringLiteral("files"),
                                   QStringLiteral("Folder of the files the server serves."),
                                   QStringLiteral("folder"));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Serve the network on HOST:PORT (port 0: any free port)."),
        QStringLiteral("address"));
    const QCommandLineOption tlsCert(
        QStringLiteral("tls-cert"),
        QStringLiteral("TLS certificate chain, PEM (default: setting CNMRUVEL_TLS_CERT)."),
        QStringLiteral("file"));
    const QCommandLineOption tlsKey(
        QStringLiteral("tls-key"),
        QStringLiteral("TLS private key, PEM (default: setting CNMRUVEL_TLS_KEY)."),
        QStringLiteral("file"));
    const QCommandLineOption sessionIdle(
        QStringLiteral("session-idle"),
        QStringLiteral("Seconds after which an unused logged-in session is closed "
                       "(default 1800)."),
        QStringLiteral("seconds"), QStringLiteral("1800"));
    const QCommandLineOption loginTimeout(
        QStringLiteral("login-timeout"),
        QStringLiteral("Seconds a new session has to log in before it is closed (default 60)."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption loginSessions(
        QStringLiteral("login-sessions"),
        QStringLiteral("Sessions open at once without a login (default %1).")
            .arg(cnm::server::network::SessionLimits{}.notLoggedIn),
        QStringLiteral("count"),
        QString::number(cnm::server::network::SessionLimits{}.notLoggedIn));
    const QCommandLineOption loginBackoff(
        QStringLiteral("login-backoff"),
        QStringLiteral("Longest wait, in seconds, after failed logins of one user or from one "
                       "address (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption workers(
        QStringLiteral("workers"),
        QStringLiteral("Calls served at once (default two per core, at most 64)."),
        QStringLiteral("count"), QString::number(cnm::server::network::defaultWorkerCount()));
    const QCommandLineOption loginWorkers(
        QStringLiteral("login-workers"),
        QStringLiteral("Logins checked at once, beside the other calls (default half the cores, "
                       "at most %1).")
            .arg(cnm::server::passwordChecksAtOnce),
        QStringLiteral("count"), QString::number(cnm::server::network::defaultLoginWorkerCount()));
    const QCommandLineOption queue(
        QStringLiteral("queue"),
        QStringLiteral("Calls that may wait for a worker; more are refused as busy (default %1).")
            .arg(cnm::server::network::QueueLimits{}.waiting),
        QStringLiteral("count"), QString::number(cnm::server::network::QueueLimits{}.waiting));
    const QCommandLineOption translationListen(
        QStringLiteral("translation-listen"),
        QStringLiteral("Also serve the translation web service on HOST:PORT (with --listen)."),
        QStringLiteral("address"));
    parser.addOptions({db, initDb, admin, passwordStdin, demo, files, listen, tlsCert, tlsKey,
                       sessionIdle, loginTimeout, loginSessions, loginBackoff, workers,
                       loginWorkers, queue, translationListen});
    parser.process(application);

    if (!parser.isSet(db))
        return fail(QStringLiteral("--db is required"));
    if (!parser.isSet(initDb) && !parser.isSet(demo) && !parser.isSet(listen))
        return fail(QStringLiteral("nothing to do: give --init-db, --demo and/or --listen"));
    if (parser.isSet(translationListen) && !parser.isSet(listen))
        return fail(QStringLiteral("--translation-listen serves beside --listen"));
    try {
        cnm::server::ServerSettings settings = cnm::server::embeddedServerSettings();
        settings.database = cnm::server::DatabaseUrl::parse(parser.value(db));
        if (parser.isSet(files))
            settings.fileFolder = parser.value(files);
        settings.loginThrottle.longestDelay =
            std::chrono::seconds(positiveOption(parser, loginBackoff, 3600));
        std::optional<cnm::server::Administrator> administrator;
        if (parser.isSet(initDb)) {
            QString password = qEnvironmentVariable("CNMRUVEL_ADMIN_PASSWORD");
            if (parser.isSet(passwordStdin)) {
                password = QTextStream(stdin).readLine();
                if (password.isEmpty())
                    return fail(QStringLiteral("no administrator's password on standard input"));
            }
            if (!password.isEmpty())
                administrator = cnm::server::Administrator{parser.value(admin), password};
            else if (!parser.isSet(demo))
                return fail(QStringLiteral("the administrator's password comes from "
                                           "CNMRUVEL_ADMIN_PASSWORD or --admin-password-stdin"));
        }
        auto core = cnm::server::openServer(settings, cnm::server::NewDatabase::LeaveEmpty);
        // Demo data goes only into an empty database, with its own users and the administrator.
        if (parser.isSet(demo)) {
            cnm::server::seedDemoData(
                core->database(), settings.fileFolder,
                QStringView(cnm::server::DemoTranslationServiceUrl).toString(), administrator);
            std::printf("demo data added; files under %s\n", qPrintable(settings.fileFolder));
        } else if (administrator) {
            cnm::server::createAdministrator(core->database(), administrator->code,
                                             administrator->password);
        }
        if (parser.isSet(initDb))
            std::printf("schema ready on %s\n", qPrintable(settings.database.displayName()));
        if (parser.isSet(listen)) {
            cnm::server::network::NetworkServerOptions options;
            options.address = cnm::server::network::ListenAddress::parse(parser.value(listen));
            options.tlsCertificateFile = optionOrSetting(parser, tlsCert, "CNMRUVEL_TLS_CERT");
            options.tlsKeyFile = optionOrSetting(parser, tlsKey, "CNMRUVEL_TLS_KEY");
            options.sessions.idle =
                std::chrono::seconds(positiveOption(parser, sessionIdle, 7 * 24 * 3600));
            options.sessions.login =
                std::chrono::seconds(positiveOption(parser, loginTimeout, 24 * 3600));
            options.sessions.notLoggedIn = positiveOption(parser, loginSessions, 1000000);
            options.workers = positiveOption(parser, workers, cnm::server::network::maxWorkers);
            options.loginWorkers =
                positiveOption(parser, loginWorkers, cnm::server::passwordChecksAtOnce);
            options.queue.waiting = positiveOption(parser, queue, 1000000);
            // One address may fill a share of the queue, so that others still get in.
            options.queue.waitingPerAddress = std::max(1, options.queue.waiting / 4);
            std::optional<cnm::server::TranslationServiceOptions> translation;
            if (parser.isSet(translationListen)) {
                translation = cnm::server::TranslationServiceOptions::fromListenAddress(
                    parser.value(translationListen));
                translation->certificateFile = options.tlsCertificateFile;
                translation->keyFile = options.tlsKeyFile;
            }
            return serve(std::move(core), std::move(options), std::move(translation));
        }
    } catch (const cnm::Exception& error) {
        return fail(error.message());
    }
    return 0;
}
