/*
 * Lists the libraries found by locateLinkedLibraries in a modal read-only table, one row per
 * library with its name, use, state and path.
 */
#include "forms/LinkedLibrariesDialog.h"

#include "forms/ReadOnlyTableDialog.h"
#include "remote/LinkedLibraries.h"

#include <QStandardItemModel>

namespace cnm {
namespace {

// Missing leaves the switch and shares the final return, so every path out of the function gives a
// text.
QString stateText(LibraryState state) {
    switch (state) {
    case LibraryState::Loaded:
        return QStringLiteral("Cargada");
    case LibraryState::Found:
        return QStringLiteral("Encontrada");
    case LibraryState::Missing:
        break;
    }
    return QStringLiteral("No encontrada");
}

// The items are created in the order of the header labels in showLinkedLibraries; a new column
// must be added in both places. They have no owner until appendRow hands them to the model.
QList<QStandardItem*> rowOf(const LibraryLocation& location) {
    QList<QStandardItem*> row{
        new QStandardItem(location.library.name), new QStandardItem(location.library.purpose),
        new QStandardItem(stateText(location.state)), new QStandardItem(location.path)};
    // The path is the last item of the row. Its tooltip gives the full text when the column is too
    // narrow to show it.
    row.last()->setToolTip(location.path);
    // What the user looks for first: the libraries that are not there.
    if (location.state == LibraryState::Missing)
        for (QStandardItem* item : row)
            item->setForeground(QColor(170, 30, 30));
    return row;
}

} // namespace

void showLinkedLibraries(QWidget* parent, const QString& libraryFolder) {
    // The model can live on the stack because the dialog is modal and is gone before this function
    // returns.
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Librería"), QStringLiteral("Uso"),
                                     QStringLiteral("Estado"), QStringLiteral("Ruta")});
    for (const LibraryLocation& location : locateLinkedLibraries(libraryFolder))
        model.appendRow(rowOf(location));
    showReadOnlyTable(parent, QStringLiteral("linkedLibrariesDialog"),
                      QStringLiteral("Librerías Vinculadas"), model);
}

} // namespace cnm
