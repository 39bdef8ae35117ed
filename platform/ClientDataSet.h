#pragma once

#include "platform/DataPacket.h"
#include "platform/DataSet.h"
#include "platform/Param.h"
#include "platform/RecordSource.h"

#include <QString>
#include <functional>

namespace cnm {

// What the owner decides for a row the server refused.
enum class ReconcileAction : quint8 {
    Skip,    // keep the change pending, go on with the next error
    Abort,   // keep every remaining change pending and stop
    Merge,   // keep the change pending, to be applied again
    Correct, // keep the change as the handler corrected it, pending
    Cancel,  // undo the change of that row
    Refresh, // undo the change and take the row as the server holds it now
};

class ClientDataSet;
using ReconcileErrorEvent = std::function<void(ClientDataSet& dataSet, const ReconcileError& error,
                                               UpdateKind kind, ReconcileAction& action)>;

// A dataset whose rows come from a named provider of the application server and whose changes
// go back to it: a change log kept in memory, applied with ApplyUpdates. Without a provider it
// is an in-memory dataset (FieldDefs + CreateDataSet), which can be saved to and loaded from an
// XML data packet.
class ClientDataSet : public DataSet {
public:
    ClientDataSet() = default;

    const QString& ProviderName() const { return providerName_; }
    void setProviderName(const QString& name);
    RecordSource* RemoteServer() const { return remoteServer_; }
    void setRemoteServer(RecordSource* server);

    // The statement sent to providers that take client text; its ":NAME" parameters become
    // Params, keeping the values of the ones that stay.
    const QString& CommandText() const { return commandText_; }
    virtual void setCommandText(const QString& text);
    cnm::Params& Params() { return params_; }
    const cnm::Params& Params() const { return params_; }

    // The most rows one open brings; -1 for all.
    int PacketRecords() const { return packetRecords_; }
    void setPacketRecords(int count) { packetRecords_ = count; }

    // Sends the change log to the provider. Rows that the server took are merged; for each row
    // it refused, OnReconcileError decides (no handler: the change stays pending). Returns the
    // number of refused rows. A failure to reach the server raises, and every change stays
    // pending.
    int ApplyUpdates(int maxErrors);
    ReconcileErrorEvent OnReconcileError;

    // Writes the fields and rows as an XML data packet; LoadFromFile opens the dataset with
    // what such a file holds. Both raise EDatabaseError naming the file when they fail.
    void SaveToFile(const QString& fileName) const;
    void LoadFromFile(const QString& fileName);

protected:
    void InternalOpen() override;

private:
    QList<ProviderParam> providerParams() const;
    Delta delta(QList<int>& deltaRows) const;
    void reconcile(const QList<ReconcileError>& errors, int maxErrors, const QList<int>& deltaRows);

    QString providerName_;
    RecordSource* remoteServer_ = nullptr;
    QString commandText_;
    cnm::Params params_;
    int packetRecords_ = -1;
    std::optional<DataPacket> loadedPacket_; // set by LoadFromFile for the next open
};

} // namespace cnm
