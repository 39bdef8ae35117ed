#pragma once

#include "platform/AppServer.h"

#include <QObject>

namespace cnm {

// What a client dataset needs of its connection: the server object, opened on demand.
class CustomRemoteServer : public QObject {
public:
    using QObject::QObject;

    virtual bool Connected() const = 0;
    virtual void setConnected(bool value) = 0;
    // Raises Exception when the connection is not open.
    virtual AppServer& appServer() const = 0;
};

} // namespace cnm
