#pragma once

#include "remote/ClientLibraryFolder.h"

#include <QString>

class QWidget;

namespace cnm {

// The "Librerías Vinculadas" dialog of the master form's "&Parámetros" menu: every library the
// module loads by name, what it is for, whether it is loaded, found or missing, and the path it
// is loaded from. Modal over `parent`, freed when closed. The folder is the client libraries'
// own unless another is given; clientLibraryFolder raises when it cannot be told.
void showLinkedLibraries(QWidget* parent, const QString& libraryFolder = clientLibraryFolder());

} // namespace cnm
