/*
 * Runs the host program from its command line to the event loop. Parsing comes first and may end
 * it with its own exit code; then the style is applied, HostStartUp is given the module's path,
 * and begin() shows the dialog or starts the module. An optional timer takes the picture and
 * closes the front window.
 */
#include "host/HostOptions.h"
#include "host/HostStartUp.h"
#include "host/HostStyle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <exception>

namespace {

// Beside the host in the build tree; in the private library folder (CNM_INSTALLED_MODULE_FOLDER,
// relative to the host, from cmake/Install.cmake) once installed.
QString defaultModulePath() {
    const QDir hostFolder(QCoreApplication::applicationDirPath());
    const QString beside = hostFolder.filePath(QStringLiteral("libCNmRuvel.so"));
    const QString installed = QDir::cleanPath(
        hostFolder.filePath(QStringLiteral(CNM_INSTALLED_MODULE_FOLDER "/libCNmRuvel.so")));
    // The library beside the host wins when both exist, and its path is also the answer when
    // neither does; the installed one is used when it alone is there.
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cnmruvel-host"));
    const cnm::HostCommandLine commandLine = cnm::ParseHostOptions(QApplication::arguments());
    if (!commandLine.options)
        return commandLine.exitCode;
    const cnm::HostOptions& options = *commandLine.options;
    cnm::ApplyHostStyle(application);

    cnm::HostStartUp startUp(options, options.modulePath.isEmpty() ? defaultModulePath()
                                                                   : options.modulePath);
    // Set before begin(), which may start the module at once and would otherwise find no callback.
    startUp.setStarted([&startUp] {
        std::printf("%s\n", qPrintable(startUp.window().windowTitle()));
        std::fflush(stdout);
    });
    // Closing the dialog does not quit the program by itself, so cancelling has to be connected to
    // quit().
    QObject::connect(&startUp.dialog(), &QDialog::rejected, &application, &QCoreApplication::quit);
    try {
        startUp.begin();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cnmruvel-host: %s\n", error.what());
        return 1;
    }

    if (!options.screenshotPath.isEmpty() || options.quitAfterStart) {
        // Once the first frame is drawn: save it, and leave when asked to.
        QTimer::singleShot(500, &application, [&startUp, &options] {
            // Asked for when the timer fires, as the window may have replaced the dialog by then.
            QWidget& front = startUp.front();
            if (!options.screenshotPath.isEmpty()) {
                bool saved = front.grab().save(options.screenshotPath);
                std::printf("%s %s\n", saved ? "screenshot:" : "could not save the screenshot:",
                            qPrintable(options.screenshotPath));
                std::fflush(stdout);
            }
            if (options.quitAfterStart)
                front.close();
        });
    }
    return QApplication::exec();
}
