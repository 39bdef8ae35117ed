/*
 * Opens a related program, either as a page in the desktop's browser or as a separate process. run
 * chooses the route from the path and is the only entry that starts anything; keepParameters,
 * startProgram and webAddress each do one step of it and throw Exception when that step fails.
 * Parameter text travels through a library loaded at run time, so it has to be stored before the
 * browser or the process starts.
 */
#include "components/RelatedProgramRunner.h"

#include "components/ParameterScrambling.h"
#include "platform/Exceptions.h"
#include "plugins/ZOpParams.h"
#include "remote/ClientLibraryFolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstring>

namespace cnm {

RelatedProgramRunner::RelatedProgramRunner(QString libraryFolder)
    : libraryFolder_(std::move(libraryFolder)) {}

// Only chooses the route; webAddress makes the strict check afterwards.
bool RelatedProgramRunner::isAddress(const QString& path) {
    return path.contains(QStringLiteral("HTTP"), Qt::CaseInsensitive);
}

void RelatedProgramRunner::run(const QString& path, const QString& condition,
                               const QString& parameters) const {
    const QString target = path.trimmed();
    if (isAddress(target)) {
        // Checked before the parameters are kept, so a refused address leaves the library's text
        // untouched.
        const QUrl address = webAddress(target);
        // Always kept, so that the web program never reads the text of an earlier link.
        keepParameters(QStringList{parameters, condition}.join(u' ').trimmed());
        if (!QDesktopServices::openUrl(address))
            throw Exception(QStringLiteral("The address %1 could not be opened").arg(target));
        return;
    }
    // Without a text the library is not even loaded, so such a program starts where the library
    // cannot be found.
    if (!parameters.isEmpty())
        keepParameters(parameters);
    // An empty condition gives no argument at all, not an empty one.
    startProgram(target, condition.isEmpty() ? QStringList() : QStringList{condition});
}

void RelatedProgramRunner::keepParameters(const QString& text) const {
    const QString name = QStringLiteral(ZOP_PARAMS_LIBRARY);
    const QString folder = libraryFolder_.isEmpty() ? clientLibraryFolder() : libraryFolder_;
    // Destroying a QLibrary does not unload the library, so what it holds in memory outlives this
    // call.
    QLibrary library(QDir(folder).filePath(name));
    if (!library.load())
        throw Exception(
            QStringLiteral("Cannot load the library %1: %2").arg(name, library.errorString()));
    auto setParams = reinterpret_cast<decltype(&SetParams)>(library.resolve("SetParams"));
    if (!setParams)
        throw Exception(QStringLiteral("The library %1 has no entry point SetParams").arg(name));
    // Any result other than zero is taken as an errno value and put into words by strerror.
    if (const int error = setParams(scrambleParameters(text).toUtf8().constData()))
        throw Exception(QStringLiteral("The library %1 could not keep the parameters: %2")
                            .arg(name, QString::fromLocal8Bit(std::strerror(error))));
}

void RelatedProgramRunner::startProgram(const QString& path, const QStringList& arguments) {
    if (path.isEmpty())
        throw Exception(QStringLiteral("The related program has no path"));
    // A path with a slash is taken relative to the current directory; a bare name is searched for
    // in PATH, and findExecutable returns an empty text when it finds none.
    const QString program = path.contains(u'/') ? QFileInfo(path).absoluteFilePath()
                                                : QStandardPaths::findExecutable(path);
    const QFileInfo file(program);
    if (program.isEmpty() || !file.isFile() || !file.isExecutable())
        throw Exception(QStringLiteral("The program %1 was not found").arg(path));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw Exception(QStringLiteral("The program %1 could not be started: %2")
                            .arg(path, process.errorString()));
}

QUrl RelatedProgramRunner::webAddress(const QString& path) {
    const QUrl address(path, QUrl::StrictMode);
    const QString scheme = address.scheme();
    // Only web addresses: another scheme could have the desktop run or open anything.
    if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty())
        throw Exception(QStringLiteral("%1 is not a web address").arg(path));
    return address;
}

} // namespace cnm
