#pragma once

#include "contract/AppServer.h"
#include "contract/Guid.h"
#include "platform/RecordSource.h"

#include <QString>
#include <memory>

class QThread;

namespace cnm {

// The connection component to the application server. With an empty ComputerName the server
// object is created in-process from the class registry; otherwise it is reached on that computer.
// Changing the identity closes an open connection, except while the component is being loaded
// (between beginLoading() and loaded(), where properties are set as stored).
class DCOMConnection : public RecordSource {
public:
    explicit DCOMConnection(QObject* owner = nullptr);
    ~DCOMConnection() override;

    QString ComputerName() const { return computerName_; }
    void setComputerName(const QString& value);
    // Empty when no class is set.
    QString ServerGUID() const;
    // Raises EConvertError for a malformed GUID; takes the registered ProgID when there is one.
    void setServerGUID(const QString& value);
    QString ServerName() const { return serverName_; }
    // Looks up the class identifier of the ProgID (all zero when unknown).
    void setServerName(const QString& value);

    bool Connected() const { return server_ != nullptr; }
    virtual void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // The server object. Raises Exception when not connected or when asked from another thread
    // than the one that connected: a server object never leaves its thread.
    AppServer& appServer() const;

    // The provider calls of a client dataset, on a connection opened on demand.
    DataPacket GetRecords(const QString& provider, const QString& commandText,
                          const QList<ProviderParam>& params, int maxRows) override;
    QList<ReconcileError> ApplyUpdates(const QString& provider, const QString& commandText,
                                       const Delta& delta, int maxErrors) override;

    void beginLoading() { loading_ = true; }
    void loaded() { loading_ = false; }
    bool isLoading() const { return loading_; }

private:
    QString computerName_;
    Guid serverGuid_;
    QString serverName_;
    bool loading_ = false;
    std::unique_ptr<AppServer> server_;
    QThread* serverThread_ = nullptr;
};

} // namespace cnm
