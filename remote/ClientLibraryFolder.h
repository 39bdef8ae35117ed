#pragma once

#include <QString>

namespace cnm {

// The folder the client libraries were loaded from (the module's folder): the libraries the
// client loads by name are built and installed beside them. Raises Exception when the folder
// cannot be told.
QString clientLibraryFolder();

} // namespace cnm
