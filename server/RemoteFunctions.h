#pragma once

#include "platform/Variant.h"

#include <QHash>
#include <QString>
#include <functional>

namespace cnm::server {

class ServerSession;

// The answer of a named remote function: status 0 for success, the error text and the results.
struct RemoteResult {
    int status = 0;
    QString error;
    QList<Variant> results;

    static RemoteResult failure(const QString& error) { return {1, error, {}}; }
};

using RemoteFunction = std::function<RemoteResult(ServerSession&, const QList<Variant>& arguments)>;

// The functions that clients call by name through Generic. Names compare without regard to case.
class RemoteFunctions {
public:
    void add(const QString& name, RemoteFunction function);
    const RemoteFunction* find(const QString& name) const;

private:
    QHash<QString, RemoteFunction> functions_; // by upper-case name
};

} // namespace cnm::server
