#include "ptu/MailLog.h"

#include "platform/Exceptions.h"
#include "remote/SpecialFolders.h"

#include <QDesktopServices>
#include <QSaveFile>
#include <QUrl>

namespace cnm {
namespace {

void openWithDesktop(const QString& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw Exception(QStringLiteral("No program of the desktop opens ") + path);
}

TextFileOpener& opener() {
    static TextFileOpener current = openWithDesktop;
    return current;
}

} // namespace

QString MailLogPath() {
    return RutaLocalAppData(QStringLiteral("\\Trevalcor\\Zuvera\\Tmp\\ZNmRuvel\\MailLog.txt"),
                            true);
}

QString SaveMailLog(const QString& log) {
    const QString path = MailLogPath();
    if (path.isEmpty())
        throw Exception(QStringLiteral("The user's local application-data folder is unknown"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(log.toUtf8()) < 0 ||
        !file.commit())
        throw Exception(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    return path;
}

void OpenTextFile(const QString& path) {
    opener()(path);
}

void SetTextFileOpener(TextFileOpener replacement) {
    opener() = replacement ? std::move(replacement) : TextFileOpener(openWithDesktop);
}

} // namespace cnm
