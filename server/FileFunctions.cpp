#include "server/FileFunctions.h"

#include "server/ServerSession.h"
#include "server/reports/WebStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cnm::server {

std::optional<QString> resolveServedFile(const QString& folder, const QString& name) {
    QString relative = name;
    relative.replace(u'\\', u'/');
    // The colon test catches names with a drive, such as C:nota.txt, which need not count as
    // absolute.
    if (folder.isEmpty() || relative.trimmed().isEmpty() || QDir::isAbsolutePath(relative) ||
        (relative.size() > 1 && relative[1] == u':'))
        return std::nullopt;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QFileInfo file(QDir(root).filePath(relative));
    const QString resolved = file.canonicalFilePath(); // empty when missing
    // The slash after the root matters: without it, a root /srv/Archivos would also accept
    // /srv/Archivos2/a.txt.
    if (resolved.isEmpty() || !resolved.startsWith(root + u'/') || !QFileInfo(resolved).isFile())
        return std::nullopt;
    return resolved;
}

void registerFileFunctions(RemoteFunctions& functions, const QString& fileFolder) {
    functions.add(QStringLiteral("GetFile"), [fileFolder](ServerSession& session,
                                                          const QList<Variant>& arguments) {
        if (arguments.size() != 1 || !arguments[0].isString())
            return RemoteResult::failure(QStringLiteral("GetFile espera el nombre del archivo"));
        const QString name = arguments[0].toString();
        auto path = resolveServedFile(fileFolder, name);
        // A rendered statement goes only to the users of its company.
        const std::optional<int> company =
            path ? webStatementCompany(QFileInfo(fileFolder).canonicalFilePath(), *path)
                 : std::nullopt;
        if (company && !session.companies().contains(*company))
            path.reset();
        if (!path)
            return RemoteResult::failure(
                QStringLiteral("Archivo no disponible en el servidor: %1").arg(name));
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            return RemoteResult::failure(
                QStringLiteral("No se pudo leer el archivo %1: %2").arg(name, file.errorString()));
        return RemoteResult{0, {}, {Variant(file.readAll())}};
    });
}

} // namespace cnm::server
