// cnmruvel-server: prepares a database for the application server.
//   cnmruvel-server --init-db --db URL [--admin CODE] [--demo] [--files FOLDER]
// The administrator's password comes from CNMRUVEL_ADMIN_PASSWORD or, with
// --admin-password-stdin, from the first line of standard input; there is no built-in one.
// With --demo the demo users come along and the administrator is optional.
#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "cnmruvel-server: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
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
    parser.addOptions({db, initDb, admin, passwordStdin, demo, files});
    parser.process(application);

    if (!parser.isSet(db))
        return fail(QStringLiteral("--db is required"));
    if (!parser.isSet(initDb) && !parser.isSet(demo))
        return fail(QStringLiteral("nothing to do: give --init-db and/or --demo"));
    try {
        cnm::server::ServerSettings settings = cnm::server::embeddedServerSettings();
        settings.database = cnm::server::DatabaseUrl::parse(parser.value(db));
        if (parser.isSet(files))
            settings.fileFolder = parser.value(files);
        auto core = cnm::server::openServer(settings, false);
        // Demo data first: it must go into an empty database and brings its own users.
        if (parser.isSet(demo)) {
            cnm::server::seedDemoData(core->database(), settings.fileFolder);
            std::printf("demo data added; files under %s\n", qPrintable(settings.fileFolder));
        }
        if (parser.isSet(initDb)) {
            QString password = qEnvironmentVariable("CNMRUVEL_ADMIN_PASSWORD");
            if (parser.isSet(passwordStdin))
                password = QTextStream(stdin).readLine();
            if (!password.isEmpty())
                cnm::server::createAdministrator(core->database(), parser.value(admin), password);
            else if (!parser.isSet(demo))
                return fail(QStringLiteral("the administrator's password comes from "
                                           "CNMRUVEL_ADMIN_PASSWORD or --admin-password-stdin"));
            std::printf("schema ready on %s\n", qPrintable(settings.database.displayName()));
        }
    } catch (const cnm::Exception& error) {
        return fail(error.message());
    }
    return 0;
}
