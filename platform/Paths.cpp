/*
 * Turns the suite's Windows-style paths into paths below one base folder and offers the small
 * folder helpers this needs. suitePath lets absolute POSIX paths through with a clean-up, has the
 * others split and checked into plain component names, then joins these one at a time onto the
 * base folder. At each join it looks on disk for the spelling an existing entry has, so the result
 * depends on what is there at the time of the call.
 */
#include "platform/Paths.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

namespace cnm {
namespace {

constexpr QLatin1String suiteFolderName("zuvera");

[[noreturn]] void rejectPath(const QString& path, const QString& reason) {
    throw EConvertError(QStringLiteral("The path \"%1\" %2.").arg(path, reason));
}

// The components below the base folder that a suite path names, with "." and ".." resolved.
QStringList componentsBelowHome(const QString& path) {
    QString rest = path;
    rest.replace(u'\\', u'/');
    // Only a letter before the colon makes a drive; anything else, as in "1:x", stays part of a
    // name.
    if (rest.size() >= 2 && rest[1] == u':') {
        const QChar drive = rest[0].toLower();
        if (drive >= u'a' && drive <= u'z') {
            if (drive != u'c')
                rejectPath(path,
                           QStringLiteral("is on a drive other than C, outside the Zuvera folder"));
            rest.remove(0, 2);
            // There is no current folder of drive C here to resolve "c:name" against.
            if (!rest.startsWith(u'/'))
                rejectPath(path, QStringLiteral("is relative to the current folder of drive C"));
        }
    }

    QStringList parts;
    // A rooted path has to start with the suite's folder. The base folder stands for that name, so
    // it is dropped: "c:\Zuvera\Consultas" leaves just "Consultas". A bare "\" yields one empty
    // part and is refused here too.
    if (rest.startsWith(u'/')) {
        parts = rest.mid(1).split(u'/');
        if (parts.first().compare(suiteFolderName, Qt::CaseInsensitive) != 0)
            rejectPath(path, QStringLiteral("is outside the Zuvera folder"));
        parts.removeFirst();
    } else {
        parts = rest.split(u'/');
    }
    // Trailing separators name the folder itself.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();

    QStringList components;
    for (const QString& part : parts) {
        if (part.isEmpty())
            rejectPath(path, QStringLiteral("has an empty component"));
        // "a\..\b" gives "b". A ".." with nothing left to take back is refused at once, even if
        // later parts would lead back in.
        if (part == u"..") {
            if (components.isEmpty())
                rejectPath(path, QStringLiteral("climbs above the Zuvera folder"));
            components.removeLast();
        } else if (part != u".") {
            components.append(part);
        }
    }
    return components;
}

// The suite was written for a file system that ignores case: an existing entry of folder that
// differs from name only in case stands for it, unless one has exactly that name.
QString existingSpelling(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (dir.exists(name))
        return name;
    // Sorting makes the choice repeatable when several entries differ only in case. A folder that
    // does not exist yet has no entries, so new names keep the caller's spelling.
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

} // namespace

QString zuveraHome() {
    const QString configured = qEnvironmentVariable("ZUVERA_HOME");
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    return QDir::cleanPath(joinPath(localAppDataFolder(), suiteFolderName));
}

QString suitePath(const QString& path) {
    if (path.trimmed().isEmpty())
        throw EConvertError(QStringLiteral("An empty path names no file or folder."));
    // This test has to see the path before its backslashes are replaced: "/Zuvera/X" is a POSIX
    // path, "\Zuvera\X" a suite path.
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);

    QString result = zuveraHome();
    // Each lookup searches the folder built so far, so parents must be resolved before their
    // children.
    for (const QString& component : componentsBelowHome(path))
        result = joinPath(result, existingSpelling(result, component));
    return result;
}

QString localAppDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool ForceDirectories(const QString& path) {
    return !path.isEmpty() && QDir().mkpath(path);
}

QString joinPath(const QString& folder, const QString& name) {
    // Without this, a relative name would become absolute.
    if (folder.isEmpty())
        return name;
    // The root folder "/" is trimmed to nothing and gets its slash back below, so "/" and "a" give
    // "/a".
    qsizetype folderEnd = folder.size();
    while (folderEnd > 0 && folder[folderEnd - 1] == u'/')
        --folderEnd;
    qsizetype nameStart = 0;
    while (nameStart < name.size() && name[nameStart] == u'/')
        ++nameStart;
    return folder.left(folderEnd) + u'/' + name.mid(nameStart);
}

} // namespace cnm
