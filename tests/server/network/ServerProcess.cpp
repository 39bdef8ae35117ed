/*
 * Runs the server program as a child process, either to its end for one-off commands or in the
 * background for a test to talk to. A background server writes to a log file, and start() polls
 * that file for the line naming the port, so port() and address() mean something only after
 * start() or listen() returned true. Stopping goes through terminate() for a clean exit code, with
 * kill() as the destructor's fallback.
 */
#include "tests/server/network/ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

namespace cnm::test {

QProcessEnvironment serverEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CNM_PWHASH_FAST"), QStringLiteral("1"));
    // Who called what goes into the log, which the tests read.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("cnm.server.info=true"));
    // Certificate settings inherited from the caller's shell would otherwise reach the server, so
    // a test that wants them has to add them itself.
    environment.remove(QStringLiteral("CNMRUVEL_TLS_CERT"));
    environment.remove(QStringLiteral("CNMRUVEL_TLS_KEY"));
    return environment;
}

QString runServerProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(CNM_SERVER_PATH), arguments);
    if (!process.waitForFinished(120000))
        return QStringLiteral("cnmruvel-server %1 did not end").arg(arguments.join(u' '));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("cnmruvel-server %1 failed: %2")
            .arg(arguments.join(u' '), QString::fromUtf8(process.readAll()));
    return {};
}

// The object's own address, in hex, names the log, so two servers alive at once in one folder
// write to different files.
ServerProcess::ServerProcess(QString folder)
    : logFile_(folder +
               QStringLiteral("/server-%1.log").arg(reinterpret_cast<quintptr>(this), 0, 16)) {}

ServerProcess::~ServerProcess() {
    kill();
}

bool ServerProcess::start(const QStringList& arguments, const QProcessEnvironment& environment) {
    // A file rather than a pipe: a chatty server never blocks on a reader that is not there.
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A later object can get the same address and so the same file name; without truncation
    // start() could read the port of an earlier run.
    process_.setStandardOutputFile(logFile_, QIODevice::Truncate);
    process_.start(QStringLiteral(CNM_SERVER_PATH), arguments);
    if (!process_.waitForStarted(10000))
        return false;
    static const QRegularExpression listening(QStringLiteral("listening on .*:(\\d+)\\n"));
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QRegularExpressionMatch match = listening.match(log());
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            return true;
        }
        // Serves as the pause between two looks at the log, and ends the wait early when the
        // server exits.
        if (process_.waitForFinished(50))
            return false;
    }
    return false;
}

bool ServerProcess::listen(const QString& databaseUrl, const QString& filesFolder,
                           const QStringList& extra, const QProcessEnvironment& environment) {
    return start(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                             QStringLiteral("--db"), databaseUrl, QStringLiteral("--files"),
                             filesFolder} +
                     extra,
                 environment);
}

QString ServerProcess::log() const {
    QFile file(logFile_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int ServerProcess::waitForExit(int milliseconds) {
    // waitForFinished also returns false for a process that has already ended, hence the look at
    // the state first.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(milliseconds))
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int ServerProcess::terminate() {
    // Without a running process processId() is 0, and signalling pid 0 would hit the test's own
    // process group.
    if (process_.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    return waitForExit();
}

void ServerProcess::kill() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(10000);
}

} // namespace cnm::test
