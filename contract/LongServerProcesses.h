#pragma once

#include <QString>

namespace cnm {

// The remote function that e-mails each employee of a query his settlement statement.
inline const QString EnviarEmailFunction = QStringLiteral("EnviarEmail");

// The remote functions the server runs as long processes, recording their progress as they go
// for the client's progress window: a client waits for them far longer than for a call.
inline bool isLongServerProcess(const QString& function) {
    return function.trimmed().compare(EnviarEmailFunction, Qt::CaseInsensitive) == 0;
}

} // namespace cnm
