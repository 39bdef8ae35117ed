#pragma once

#include "remote/DCOMConnection.h"

namespace cnm {

// The suite's connection: the base connection plus the informational identity of the managed
// server, and one message for every failure to connect or disconnect.
class SDCOMConnection : public DCOMConnection {
public:
    using DCOMConnection::DCOMConnection;

    // Empty when the first three parts of the GUID are zero.
    QString ServerGUIDNet() const;
    void SetServerGUIDNet(const QString& Value);
    QString ServerNameNet() const { return FServerName; }
    void SetServerNameNet(const QString& Value);
    QString PublicKeyToken() const { return FPublicKeyToken; }
    void SetPublicKeyToken(const QString& Value) { FPublicKeyToken = Value; }

    void SetConnected(bool value) override;

private:
    Guid FServerGUID;
    QString FServerName;
    QString FPublicKeyToken;
};

} // namespace cnm
