#pragma once

#include "server/RemoteFunctions.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace cnm::server {

// The file a client may fetch: a relative name that resolves, links followed, to an existing
// file inside the folder. Anything else (absolute names, "..", links leading out) is refused.
std::optional<QString> resolveServedFile(const QString& folder, const QString& name);

// "GetFile" [name] -> [bytes]: a file of the server's file folder; a rendered statement only for
// a user of its company.
void registerFileFunctions(RemoteFunctions& functions, const QString& fileFolder);

} // namespace cnm::server
