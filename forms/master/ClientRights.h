#pragma once

#include "components/ZNavegador.h"

#include <QChar>
#include <QString>

namespace cnm {

// The user rights string of the login: the rights company, the user type ("C" as stored, "D"
// may always edit, insert, delete, query and print, "A" an auditor who may only query and
// print) and nine permission flags, "S" or "N".
struct ClientRights {
    // The flags by number, as the rights string orders them.
    enum Flag : int {
        Edit = 1,
        Insert,
        Delete,
        Query,
        Print,
        UpdateRecordLog,
        UpdateGeneralLog,
        DeleteRecordLog,
        DeleteGeneralLog,
    };
    static constexpr int flagCount = 9;

    int company = 0;
    QChar type;
    QString flags; // the nine flags after the type's rules, a missing one "N"
    bool auditor = false;
    // A "C" user whose string lacks some of the nine flags gets the form as it was designed.
    bool applied = false;

    // Raises Exception "Tipo de Usuario Invalido" when the string holds none of the letters C,
    // D and A. The company is the text before the letter (0 when it is not a number).
    static ClientRights parse(const QString& rightsString);

    // Whether the form lets the user do what flag 1..9 stands for: always when the rights are
    // not applied; without the query flag, neither editing nor printing.
    bool allows(int flagNumber) const;
    // Editing, inserting, deleting and querying, as the navigator takes them.
    UserRights recordRights() const;
};

// What the rights change in the master form.
struct RightsEffects {
    NavigateButtons hiddenButtons;  // removed from the navigator
    bool autoEdit = true;           // the data source enters edit by itself
    bool readOnly = false;          // nothing may be changed: the dataset is read-only
    bool queryByExample = true;     // the query-by-example button
    bool printing = true;           // print, preview, graphs, reports, combinations, exports
    bool updateRecordLog = true;    // "Log Registro" under group update
    bool updateGeneralLog = true;   // "Log General" under group update
    bool deleteRecordLog = true;    // "Log Registro" under group delete
    bool deleteGeneralLog = true;   // "Log General" under group delete
    bool groupUpdate = true;        // "Actualizacion en Grupo"
    bool groupDelete = true;        // "Borrado en Grupo"
    bool recordPanelEnabled = true; // the record panel's controls
};

// Rights that are not applied change nothing.
RightsEffects effectsOf(const ClientRights& rights);

} // namespace cnm
