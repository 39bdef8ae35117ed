/*
 * Keeps functions under their upper-cased names, so a later add() with the same name replaces the
 * earlier function.
 */
#include "server/RemoteFunctions.h"

namespace cnm::server {

void RemoteFunctions::add(const QString& name, RemoteFunction function) {
    functions_.insert(name.toUpper(), std::move(function));
}

const RemoteFunction* RemoteFunctions::find(const QString& name) const {
    auto found = functions_.constFind(name.toUpper());
    return found == functions_.constEnd() ? nullptr : &*found;
}

} // namespace cnm::server
