/*
 * Asks dladdr which loaded module contains this very function and returns the absolute folder of
 * that module's file, raising when there is no answer.
 */
#include "remote/ClientLibraryFolder.h"

#include "platform/Exceptions.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace cnm {

QString clientLibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&clientLibraryFolder), &info) == 0 || !info.dli_fname)
        throw Exception(QStringLiteral("Cannot tell the folder of the client libraries"));
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace cnm
