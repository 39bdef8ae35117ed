#pragma once

#include "platform/ClientDataSet.h"
#include "platform/StringList.h"

namespace cnm {

// The suite's client dataset: every post and delete goes to the server at once (AutoApply),
// the command text has a line view (SQL) kept equal to it, and SMainTable names the table the
// dataset edits. Company, Criteria and SortCriteria accept values and keep their first ones;
// SAuditFields, DebugMode, CriteriaCR and SUser are only kept.
class SClientDataSet : public ClientDataSet {
public:
    SClientDataSet();

    bool AutoApply() const { return FAutoApply; }
    void setAutoApply(bool value) { FAutoApply = value; }
    const QString& SMainTable() const { return FSMainTable; }
    void setSMainTable(const QString& value) { FSMainTable = value; }

    int Company() const { return FCompany; }
    void setCompany(int) {}
    const QString& Criteria() const { return FCriteria; }
    void setCriteria(const QString&) {}
    const QString& SortCriteria() const { return FSortCriteria; }
    void setSortCriteria(const QString&) {}
    bool SAuditFields() const { return FSAuditFields; }
    void setSAuditFields(bool value) { FSAuditFields = value; }
    bool DebugMode() const { return FDebugMode; }
    void setDebugMode(bool value) { FDebugMode = value; }
    QString CriteriaCR;
    QString SUser;

    // The command text as lines; changing it changes the command text (and closes).
    StringList& SQL() { return FSQL; }
    const StringList& SQL() const { return FSQL; }
    void SetSQL(const QStringList& Value);
    // Closes the dataset and keeps SQL equal to the new text.
    void setCommandText(const QString& text) override;

    // Ends the load phase of a stored form (properties set as stored, CommandText before SQL):
    // SQL takes the command text when only that was stored.
    void loaded();

    void Post() override;

    // Reconcile handlers: the first asks the user through the dialogs and leaves the dataset in
    // edit unless the choice is Cancel; the second raises EDatabaseError with the server's text.
    void RizadReconcileError(ClientDataSet& DataSet, const ReconcileError& E, UpdateKind UpdateKind,
                             ReconcileAction& Action);
    void ZuveraReconcileError(ClientDataSet& DataSet, const ReconcileError& E,
                              UpdateKind UpdateKind, ReconcileAction& Action);

protected:
    void InternalDelete(int row) override;

private:
    void SQLChanged();
    void AutoApplyChanges();

    bool FAutoApply = true;
    QString FSMainTable;
    StringList FSQL;
    int FCompany = 0;
    QString FCriteria;
    QString FSortCriteria;
    bool FSAuditFields = false;
    bool FDebugMode = false;
};

} // namespace cnm
