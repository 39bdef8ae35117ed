#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace cnm::test {

// The environment every server of a test runs with: fast password hashing, the call log on.
QProcessEnvironment serverEnvironment();

// Runs the server program with `arguments` until it ends: empty when it ended well, else what
// went wrong with what it printed.
QString runServerProgram(const QStringList& arguments,
                         const QProcessEnvironment& environment = serverEnvironment());

// Fills a new database with the demo data through the server program; fails the test when the
// program does.
void prepareDemoDatabase(const QString& databaseUrl, const QString& filesFolder);

// One run of the real cnmruvel-server, its output going to a file of `folder`. Whatever
// happens, the destructor kills a server still running.
class ServerProcess {
public:
    explicit ServerProcess(QString folder);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server and waits until it listens; false (with the output in log()) when it
    // ends or stays silent instead.
    bool start(const QStringList& arguments,
               const QProcessEnvironment& environment = serverEnvironment());
    // Starts with --listen 127.0.0.1:0 on the database, plus `extra`.
    bool listen(const QString& databaseUrl, const QString& filesFolder,
                const QStringList& extra = {},
                const QProcessEnvironment& environment = serverEnvironment());
    int port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString log() const;

    // Waits for the server to end by itself; its exit code, or -1 when it crashed or hung.
    int waitForExit(int milliseconds = 30000);
    // SIGTERM, then the exit code as waitForExit gives it.
    int terminate();
    // SIGKILL and wait.
    void kill();

private:
    QString logFile_;
    QProcess process_;
    int port_ = 0;
};

} // namespace cnm::test
