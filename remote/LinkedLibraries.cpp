/*
 * Reports, for a fixed list of libraries, where each is expected in a folder and whether it is
 * missing, present or already loaded. The list gives the file names; each becomes a full path,
 * which is checked on disk first and then against what the process has loaded.
 */
#include "remote/LinkedLibraries.h"

#include "contract/InProcessServer.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace cnm {
namespace {

// The purposes hold accented letters, hence UTF-8. The name "ZOpNota" gives the file
// "libZOpNota.so".
LinkedLibrary library(const QString& name, const char* purpose) {
    return {name, QString::fromUtf8(purpose), QStringLiteral("lib") + name + QStringLiteral(".so")};
}

// RTLD_NOLOAD hands out a handle only for a file already loaded (matched by its identity, not
// its name), so the question has no side effect beyond the reference dropped again.
bool isLoaded(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

LibraryState stateOf(const QString& path) {
    // The disk is asked first, so a library still loaded whose file has since been removed counts
    // as Missing, as does a directory of that name.
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return LibraryState::Missing;
    return isLoaded(path) ? LibraryState::Loaded : LibraryState::Found;
}

} // namespace

const QList<LinkedLibrary>& linkedLibraries() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<LinkedLibrary> libraries{
        library(QStringLiteral("ZOprGrafica"), "Gráficos"),
        library(QStringLiteral("ZOpError"), "Presentación de errores"),
        library(QStringLiteral("ZOpCorreo"), "Correo electrónico"),
        library(QStringLiteral("ZOpManRepo"), "Administrador de reportes"),
        library(QStringLiteral("ZOpParams"), "Parámetros de programas web"),
        library(QStringLiteral("ZOpNota"), "Impresión de notas"),
        library(QStringLiteral("ZOpGnFunci"), "Funciones generales (clave del correo)"),
        library(QString::fromLatin1(InProcessServerLibrary),
                "Servidor de aplicaciones en este proceso"),
    };
    return libraries;
}

QList<LibraryLocation> locateLinkedLibraries(const QString& folder) {
    const QDir dir(folder);
    QList<LibraryLocation> locations;
    for (const LinkedLibrary& library : linkedLibraries()) {
        // The path must be absolute: dlopen searches the system's library folders for a name
        // without a slash, and could then find another file.
        const QString path = QDir::cleanPath(dir.absoluteFilePath(library.fileName));
        locations.append({library, path, stateOf(path)});
    }
    return locations;
}

} // namespace cnm
