#include "host/HostOptions.h"
#include "host/HostWindow.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cnmruvel-host"));
    const cnm::HostCommandLine commandLine = cnm::ParseHostOptions(QApplication::arguments());
    if (!commandLine.options)
        return commandLine.exitCode;
    const auto& options = commandLine.options;

    cnm::HostWindow window(*options);
    try {
        window.start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cnmruvel-host: %s\n", error.what());
        return 1;
    }
    window.show();
    std::printf("%s\n", qPrintable(window.windowTitle()));
    std::fflush(stdout);

    if (!options->screenshotPath.isEmpty() || options->quitAfterStart) {
        // Once the first frame is drawn: save it, and leave when asked to.
        QTimer::singleShot(500, &window, [&window, &options] {
            if (!options->screenshotPath.isEmpty()) {
                bool saved = window.grab().save(options->screenshotPath);
                std::printf("%s %s\n", saved ? "screenshot:" : "could not save the screenshot:",
                            qPrintable(options->screenshotPath));
                std::fflush(stdout);
            }
            if (options->quitAfterStart)
                window.close();
        });
    }
    int result = QApplication::exec();
    return result;
}
