#pragma once

#include "contract/AppServer.h"
#include "contract/Guid.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace cnm {

using ServerFactory = std::function<std::unique_ptr<AppServer>()>;
using RemoteConnector =
    std::function<std::unique_ptr<AppServer>(const QString& computer, const Guid& classId)>;

// The process's table of server classes: class identifier <-> ProgID, and the factory that
// creates an in-process server object of the class. ProgIDs compare without regard to case.
class ClassRegistry {
public:
    static ClassRegistry& instance();

    void registerClass(const Guid& classId, const QString& progId, ServerFactory factory);
    void unregisterClass(const Guid& classId);

    std::optional<QString> progIdFromClassId(const Guid& classId) const;
    std::optional<Guid> classIdFromProgId(const QString& progId) const;
    // Raises Exception "Class not registered" for an unknown class.
    std::unique_ptr<AppServer> createInstance(const Guid& classId) const;

    // How a server object on another computer is reached (the network transport installs it).
    void setRemoteConnector(RemoteConnector connector);
    // Raises Exception when no transport is installed or the computer cannot be reached.
    std::unique_ptr<AppServer> createRemoteInstance(const QString& computer,
                                                    const Guid& classId) const;

private:
    struct Entry {
        QString progId;
        ServerFactory factory;
    };
    const Entry* find(const Guid& classId) const;

    mutable std::mutex mutex_;
    QList<std::pair<Guid, Entry>> entries_;
    RemoteConnector remoteConnector_;
};

} // namespace cnm
