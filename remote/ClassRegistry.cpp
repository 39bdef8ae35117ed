/*
 * Keeps the process's server classes in one list under a mutex and creates server objects from it,
 * locally through a class's factory or on another computer through the installed connector.
 * Lookups walk the list and return copies. Factories and the connector are copied under the lock
 * and run after it is released.
 */
#include "remote/ClassRegistry.h"

#include "platform/Exceptions.h"

namespace cnm {

ClassRegistry& ClassRegistry::instance() {
    // Built on first use, which C++ makes thread-safe, so classes can register during static
    // initialization in whatever order their files run.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::registerClass(const Guid& classId, const QString& progId,
                                  ServerFactory factory) {
    std::lock_guard lock(mutex_);
    // Registering a known class again replaces its ProgID and factory in place, so an identifier
    // occurs once in the list.
    for (auto& [id, entry] : entries_) {
        if (id == classId) {
            entry = {progId, std::move(factory)};
            return;
        }
    }
    entries_.append({classId, {progId, std::move(factory)}});
}

void ClassRegistry::unregisterClass(const Guid& classId) {
    std::lock_guard lock(mutex_);
    entries_.removeIf([&](const auto& item) { return item.first == classId; });
}

// The caller must hold mutex_ and use the pointer only while holding it, since adding or removing
// a class may move the entries.
const ClassRegistry::Entry* ClassRegistry::find(const Guid& classId) const {
    for (const auto& [id, entry] : entries_)
        if (id == classId)
            return &entry;
    return nullptr;
}

std::optional<QString> ClassRegistry::progIdFromClassId(const Guid& classId) const {
    std::lock_guard lock(mutex_);
    if (const Entry* entry = find(classId))
        return entry->progId;
    return std::nullopt;
}

std::optional<Guid> ClassRegistry::classIdFromProgId(const QString& progId) const {
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : entries_)
        if (entry.progId.compare(progId, Qt::CaseInsensitive) == 0)
            return id;
    return std::nullopt;
}

std::unique_ptr<AppServer> ClassRegistry::createInstance(const Guid& classId) const {
    ServerFactory factory;
    {
        std::lock_guard lock(mutex_);
        const Entry* entry = find(classId);
        // A class registered with an empty factory is refused like an unknown one, before the
        // empty function could be called.
        if (!entry || !entry->factory)
            throw Exception(QStringLiteral("Class not registered: %1").arg(classId.toString()));
        factory = entry->factory;
    }
    // The factory may take long (opening a database): run it outside the lock.
    std::unique_ptr<AppServer> server = factory();
    if (!server)
        throw Exception(
            QStringLiteral("The server class %1 created no object").arg(classId.toString()));
    return server;
}

void ClassRegistry::setRemoteConnector(RemoteConnector connector) {
    std::lock_guard lock(mutex_);
    remoteConnector_ = std::move(connector);
}

std::unique_ptr<AppServer> ClassRegistry::createRemoteInstance(const QString& computer,
                                                               const Guid& classId) const {
    RemoteConnector connector;
    {
        std::lock_guard lock(mutex_);
        // Copied for the same reason as a factory: reaching another computer may take long, and
        // other threads need the table meanwhile.
        connector = remoteConnector_;
    }
    if (!connector)
        throw Exception(QStringLiteral("No network transport is available to reach the computer %1")
                            .arg(computer));
    std::unique_ptr<AppServer> server = connector(computer, classId);
    if (!server)
        throw Exception(QStringLiteral("The computer %1 returned no server object").arg(computer));
    return server;
}

} // namespace cnm
