#pragma once

#include <QList>
#include <QString>

namespace cnm {

// A library the module loads by name, on demand, from the folder of the client libraries.
struct LinkedLibrary {
    QString name;     // as the suite calls it
    QString purpose;  // what the module needs it for
    QString fileName; // the shared object: lib<name>.so
};

// The suite's libraries and the in-process server, in the order they are listed to the user.
const QList<LinkedLibrary>& linkedLibraries();

enum class LibraryState : quint8 {
    Loaded,  // this very file is loaded into the process
    Found,   // the file is there, not loaded yet
    Missing, // no readable file of that name
};

struct LibraryLocation {
    LinkedLibrary library;
    QString path; // where the module loads it from, whether it is there or not
    LibraryState state;
};

// Where each of the linked libraries stands in the folder. Looks only: nothing is loaded.
QList<LibraryLocation> locateLinkedLibraries(const QString& folder);

} // namespace cnm
