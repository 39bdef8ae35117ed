#include "bench/ClerkLoadServer.h"

#include "platform/Exceptions.h"
#include "tests/server/network/LoadClient.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace cnm::bench {
namespace {

QString logOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

std::unique_ptr<ClerkLoadServer> ClerkLoadServer::start(server::Engine engine) {
    auto database = std::make_unique<test::ScratchDatabase>(engine);
    if (!database->available())
        return nullptr;
    return std::unique_ptr<ClerkLoadServer>(new ClerkLoadServer(std::move(database)));
}

ClerkLoadServer::ClerkLoadServer(std::unique_ptr<test::ScratchDatabase> database)
    : database_(std::move(database)) {
    const QString files = folder_.filePath(QStringLiteral("files"));
    run({QStringLiteral("--init-db"), QStringLiteral("--demo"), QStringLiteral("--db"),
         database_->urlText(), QStringLiteral("--files"), files});

    test::makeLocalhostCertificates(folder_.path());
    authority_ = test::readPemFile(folder_.filePath(QStringLiteral("ca.pem")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CNMRUVEL_TLS_CERT"), folder_.filePath("server.pem"));
    environment.insert(QStringLiteral("CNMRUVEL_TLS_KEY"), folder_.filePath("server.key"));
    environment.remove(QStringLiteral("CNM_PWHASH_FAST"));
    // A file rather than a pipe: the server's warnings never wait for a reader.
    const QString log = folder_.filePath(QStringLiteral("server.log"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(log);
    qputenv("XLOG", log.toUtf8());
    process_.start(QStringLiteral(CNM_SERVER_PATH),
                   {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                    QStringLiteral("--db"), database_->urlText(), QStringLiteral("--files"),
                    files});
    static const QRegularExpression listening(QStringLiteral("listening on .*:(\\d+)\\n"));
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && port_ == 0 && !process_.waitForFinished(50))
        if (const QRegularExpressionMatch match = listening.match(logOf(log)); match.hasMatch())
            port_ = match.captured(1).toInt();
    if (port_ == 0)
        throw Exception(QStringLiteral("cnmruvel-server did not listen: %1").arg(logOf(log)));
}

ClerkLoadServer::~ClerkLoadServer() {
    // The stop of a service manager; the database is dropped once the server has ended.
    process_.terminate();
    if (!process_.waitForFinished(30000))
        process_.kill();
    process_.waitForFinished();
}

void ClerkLoadServer::run(const QStringList& arguments) {
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(CNM_SERVER_PATH), arguments);
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit ||
        program.exitCode() != 0)
        throw Exception(QStringLiteral("cnmruvel-server %1 failed: %2")
                            .arg(arguments.join(u' '), QString::fromUtf8(program.readAll())));
}

} // namespace cnm::bench
