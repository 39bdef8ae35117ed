#pragma once

#include "platform/DataSource.h"
#include "platform/DateTime.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace cnm {

class SClientDataSet;

// Writes an audit record to GN_LOGBO for every delete and every posted edit of one dataset,
// from inside the dataset's BeforeDelete and BeforePost events (BeforeEdit keeps the values
// the edit started from). An error raised there cancels the user's operation, so a change that
// could not be logged does not happen. Inserts are not logged.
class TZDatasetLog : public QObject {
public:
    explicit TZDatasetLog(QObject* owner = nullptr);

    const QString& Usuario() const { return FUsuario; }
    void setUsuario(const QString& value) { FUsuario = value; }

    // Null once the watched dataset is destroyed.
    cnm::DataSet* DataSet() const { return FDataSet.DataSet(); }
    // Chains the log into the dataset's events, after the handlers it has now.
    virtual void SetDataSet(cnm::DataSet* Value);

    bool Enabled() const { return FEnabled; }
    void setEnabled(bool value) { FEnabled = value; }
    // Milliseconds without a logged change after which the idle timer stops.
    int CloseTime() const { return FCloseTime; }
    void setCloseTime(int value) { FCloseTime = value; }
    // Field names that edit records always report, changed or not.
    const QString& FieldsToReportOnEdit() const { return FFieldsToReportOnEdit; }
    void setFieldsToReportOnEdit(const QString& value) { FFieldsToReportOnEdit = value; }

    // The idle timer's tick, callable without an event loop.
    void idleTick();
    bool idleTimerActive() const { return FTimer.isActive(); }

private:
    using Handler = void (TZDatasetLog::*)(cnm::DataSet&);
    void chain(cnm::DataSet::Event& event, Handler handler);

    void DeleteRecord(cnm::DataSet& dataSet);
    void EditSnapshot(cnm::DataSet& dataSet);
    void EditRecord(cnm::DataSet& dataSet);

    void PrepareRecord(cnm::DataSet& dataSet, bool isEdit);
    void ResolveTableName(cnm::DataSet& dataSet);
    void LookUpPrimaryKey(const cnm::DataSet& dataSet);
    void WriteRecord(const QString& type, const QStringList& lines);
    void MarkLoggedChange();

    // Watches the dataset without owning it and forgets it when it is destroyed.
    DataSource FDataSet;
    QString FUsuario;
    std::unique_ptr<SClientDataSet> FCds;
    QString FTableName;
    double FEmpleado = 0.0;
    QString FDipMachine;
    QString FNmbMachine;
    QStringList FFieldsValuesBeforeEdit;
    bool FEnabled = true;
    QTimer FTimer;
    int FCloseTime = 60000;
    DateTime FLastTimePosted;
    QString FFieldsPrimaryKey;
    bool FFieldsPrimaryKeyVerified = false;
    QString FFieldsToReportOnEdit;
};

} // namespace cnm
