/*
 * Keeps the datasets offered for export in order of registration, in one list shared through
 * ExportList(). Registration makes the list when needed and finds a dataset by its address, and
 * withdrawal does nothing when there is no list. The items hold plain pointers and do not own the
 * datasets, so a dataset has to be withdrawn before it is destroyed.
 */
#include "forms/ZDatasetToExportList.h"

#include "platform/ClientDataSet.h"

namespace cnm {

void TZDatasetToExportItem::setDataSet(ClientDataSet* dataSet) {
    FDataSet = dataSet;
    FSQLInicial = dataSet ? dataSet->CommandText().trimmed() : QString();
}

int TZDatasetToExportList::Add(ClientDataSet* aDataset, const QString& aTitulo,
                               ExportNotifyEvent aOnBeforeExport) {
    if (int existing = IndexOf(aDataset); existing >= 0)
        return existing;
    auto item = std::make_shared<TZDatasetToExportItem>();
    item->Titulo = aTitulo.trimmed();
    item->setDataSet(aDataset);
    item->OnBeforeExport = std::move(aOnBeforeExport);
    items_.append(item);
    return Count() - 1;
}

int TZDatasetToExportList::IndexOf(const ClientDataSet* aDataset) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i]->DataSet() == aDataset)
            return i;
    return -1;
}

// Later items move down one place, so indexes that Add returned for them no longer fit.
void TZDatasetToExportList::Remove(const ClientDataSet* aDataset) {
    if (int index = IndexOf(aDataset); index >= 0)
        items_.removeAt(index);
}

QStringList TZDatasetToExportList::Titulos(const QStringList& prefixes) const {
    QStringList titles;
    for (const QString& prefix : prefixes)
        if (!prefix.trimmed().isEmpty())
            titles.append(prefix.trimmed());
    // Item titles stay in even when blank, so positions can be worked out: prefixes "All" and ""
    // leave one entry, and item 0 is then at position 1.
    for (const auto& item : items_)
        titles.append(item->Titulo.trimmed());
    return titles;
}

std::unique_ptr<TZDatasetToExportList>& ExportList() {
    static std::unique_ptr<TZDatasetToExportList> list;
    return list;
}

void addToExportList(ClientDataSet* dataSet, const QString& title,
                     ExportNotifyEvent onBeforeExport) {
    if (!ExportList())
        ExportList() = std::make_unique<TZDatasetToExportList>();
    ExportList()->Add(dataSet, title, std::move(onBeforeExport));
}

void removeFromExportList(const ClientDataSet* dataSet) {
    if (ExportList())
        ExportList()->Remove(dataSet);
}

} // namespace cnm
