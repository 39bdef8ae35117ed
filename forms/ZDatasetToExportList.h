#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace cnm {

class ClientDataSet;
class TZDatasetToExportItem;

using ExportNotifyEvent = std::function<void(TZDatasetToExportItem& Sender)>;

// A dataset offered for export with detail: its title and the command text it had when it was
// registered, so that the export can run it as it was.
class TZDatasetToExportItem {
public:
    QString Titulo;
    ExportNotifyEvent OnBeforeExport;

    ClientDataSet* DataSet() const { return FDataSet; }
    // Also remembers the dataset's command text, trimmed.
    void setDataSet(ClientDataSet* dataSet);
    const QString& SQLInicial() const { return FSQLInicial; }

private:
    QString FSQLInicial;
    ClientDataSet* FDataSet = nullptr;
};

class TZDatasetToExportList {
public:
    // Nothing is added for a dataset already listed (the index of its item is returned).
    int Add(ClientDataSet* aDataset, const QString& aTitulo, ExportNotifyEvent aOnBeforeExport);
    int IndexOf(const ClientDataSet* aDataset) const;
    void Remove(const ClientDataSet* aDataset);
    int Count() const { return static_cast<int>(items_.size()); }
    TZDatasetToExportItem& operator[](int index) const { return *items_.at(index); }
    // The prefixes that are not blank, trimmed, then every item's title, trimmed.
    QStringList Titulos(const QStringList& prefixes) const;

private:
    QList<std::shared_ptr<TZDatasetToExportItem>> items_;
};

// The module's export list: made by the first registration, freed by the master form.
std::unique_ptr<TZDatasetToExportList>& ExportList();

// Offers a dataset for export with detail in the module's export list, making the list when
// there is none yet; a dataset already offered keeps its first title and event.
void addToExportList(ClientDataSet* dataSet, const QString& title,
                     ExportNotifyEvent onBeforeExport);
// Withdraws the dataset from the module's export list, if it is there.
void removeFromExportList(const ClientDataSet* dataSet);

} // namespace cnm
