/*
 * Connects the in-memory dataset to a provider or to an XML file. Opening takes a packet of rows
 * from one of the two and hands it to loadRows of the base class. ApplyUpdates turns the change
 * log into a delta, sends it, and lets reconcile merge the accepted rows and ask the owner about
 * the refused ones. The positions of the delta's rows link the server's answers to the local row
 * numbers, so both lists must be built in step.
 */
#include "platform/ClientDataSet.h"

#include "platform/DataPacketXml.h"
#include "platform/Exceptions.h"

namespace cnm {

// The rows and the change log belong to the old provider, so the dataset closes before the name
// changes. Setting the same name again keeps it open.
void ClientDataSet::setProviderName(const QString& name) {
    if (name == providerName_)
        return;
    Close();
    providerName_ = name;
}

void ClientDataSet::setRemoteServer(RecordSource* server) {
    if (server == remoteServer_)
        return;
    Close();
    remoteServer_ = server;
}

// Rows already open stay as they are. The new text goes out with the next open and also with
// ApplyUpdates.
void ClientDataSet::setCommandText(const QString& text) {
    commandText_ = text;
    params_.setFromSQL(text);
}

QList<ProviderParam> ClientDataSet::providerParams() const {
    QList<ProviderParam> result;
    result.reserve(params_.Count());
    for (int i = 0; i < params_.Count(); ++i) {
        const Param& param = params_[i];
        // Output and result parameters are filled by the server, so they are not sent.
        if (param.ParamType() == ParamType::Output || param.ParamType() == ParamType::Result)
            continue;
        result.append({param.Name(), param.DataType(), param.Value()});
    }
    return result;
}

void ClientDataSet::InternalOpen() {
    // A packet from LoadFromFile takes precedence over the provider and serves one open only: it
    // is moved out and reset before the rows are loaded. With neither packet nor provider the base
    // class raises the error.
    if (loadedPacket_) {
        DataPacket packet = std::move(*loadedPacket_);
        loadedPacket_.reset();
        loadRows(FieldDefs::fromList(packet.fields), std::move(packet.rows));
        return;
    }
    if (providerName_.isEmpty() || !remoteServer_) {
        DataSet::InternalOpen();
        return;
    }
    DataPacket packet =
        remoteServer_->GetRecords(providerName_, commandText_, providerParams(), packetRecords_);
    loadRows(FieldDefs::fromList(packet.fields), std::move(packet.rows));
}

// Appends one entry to deltaRows for each row of the result, so that index i names the same record
// in both. Example: originals (7, "A") with current values (7, "B") give the new values (Empty,
// "B"). A column set to null is sent as Null, which differs from Empty.
Delta ClientDataSet::delta(QList<int>& deltaRows) const {
    Delta result;
    result.fields = FieldDefs().toList();
    for (int row : changedRows()) {
        DeltaRow change;
        switch (rowStatus(row)) {
        case UpdateStatus::Inserted:
            change.kind = UpdateKind::Insert;
            change.newValues = rowValues(row);
            break;
        case UpdateStatus::Deleted:
            change.kind = UpdateKind::Delete;
            change.originalValues = rowOriginalValues(row);
            break;
        case UpdateStatus::Modified: {
            change.kind = UpdateKind::Modify;
            change.originalValues = rowOriginalValues(row);
            const QList<Variant>& current = rowValues(row);
            change.newValues.resize(current.size());
            // Unchanged columns stay Empty, so that only what the user changed is written.
            for (qsizetype i = 0; i < current.size(); ++i)
                if (!(current[i] == change.originalValues.value(i)) ||
                    current[i].isNull() != change.originalValues.value(i).isNull())
                    change.newValues[i] = current[i];
            break;
        }
        case UpdateStatus::Unmodified:
            continue;
        }
        result.rows.append(std::move(change));
        deltaRows.append(row);
    }
    return result;
}

int ClientDataSet::ApplyUpdates(int maxErrors) {
    // An edit in progress is posted first so that it is part of the delta. If Post raises, nothing
    // is sent.
    if (State() == DataSetState::Edit || State() == DataSetState::Insert)
        Post();
    QList<int> deltaRows;
    const Delta sent = delta(deltaRows);
    // Tested before the provider, so a dataset without one may call this as long as nothing has
    // changed.
    if (sent.rows.isEmpty())
        return 0;
    if (providerName_.isEmpty() || !remoteServer_)
        DatabaseError(QStringLiteral("Missing data provider or data packet"), this);
    const QList<ReconcileError> errors =
        remoteServer_->ApplyUpdates(providerName_, commandText_, sent, maxErrors);
    reconcile(errors, maxErrors, deltaRows);
    return static_cast<int>(errors.size());
}

void ClientDataSet::reconcile(const QList<ReconcileError>& errors, int maxErrors,
                              const QList<int>& deltaRows) {
    // Past the limit the server kept nothing, so nothing is merged here either.
    const bool rolledBack = maxErrors >= 0 && errors.size() > maxErrors;
    // With maxErrors 0 a single error holds back all rows; with -1 there is no limit and the rows
    // not refused are merged.
    if (!rolledBack) {
        QList<bool> refused(deltaRows.size(), false);
        for (const ReconcileError& error : errors)
            if (error.row >= 0 && error.row < refused.size())
                refused[error.row] = true;
        for (qsizetype i = 0; i < deltaRows.size(); ++i)
            if (!refused[i])
                acceptChange(deltaRows[i]);
    }
    for (const ReconcileError& error : errors) {
        if (error.row < 0 || error.row >= deltaRows.size())
            continue;
        // The server's index counts rows of the delta; the dataset needs its own row number.
        const int row = deltaRows[error.row];
        // The handler looks at the refused record (a deleted one cannot be shown).
        if (BookmarkValid(cnm::Bookmark{row}))
            GotoBookmark(cnm::Bookmark{row});
        ReconcileAction action = ReconcileAction::Skip;
        if (OnReconcileError)
            OnReconcileError(*this, error, error.kind, action);
        if (action == ReconcileAction::Abort)
            break;
        // Skip, Merge and Correct all fall through here and leave the change in the log.
        if (action == ReconcileAction::Cancel || action == ReconcileAction::Refresh) {
            revertChange(row);
            if (action == ReconcileAction::Refresh && !error.currentValues.isEmpty())
                refreshRow(row, error.currentValues);
        }
    }
}

void ClientDataSet::SaveToFile(const QString& fileName) const {
    DataPacket packet;
    packet.fields = FieldDefs().toList();
    // Takes every record whatever the filter shows, but not deleted ones or an insert not yet
    // posted. The change log is not written, so the rows read back as unmodified.
    for (int row : allRows())
        packet.rows.append(rowValues(row));
    writeDataPacketXml(fileName, packet);
}

void ClientDataSet::LoadFromFile(const QString& fileName) {
    // Read before closing, so that an unreadable file leaves the open dataset untouched.
    DataPacket packet = readDataPacketXml(fileName);
    Close();
    loadedPacket_ = std::move(packet);
    try {
        Open();
    } catch (...) {
        // A BeforeOpen handler may raise before InternalOpen takes the packet; left here, it would
        // turn up in some later open.
        loadedPacket_.reset();
        throw;
    }
}

} // namespace cnm
