#pragma once

#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"

#include <QString>

namespace cnm {

// What a module's data module works with that the master form provides: the form's connection,
// its scratch dataset and the session's user and database engine. The form fills one for itself
// (its user and engine setters write there); anything that owns a connection and a scratch
// dataset can fill one too, so that a data module's rules run without a form. Data modules read
// it when a rule runs, so values set after binding count.
struct DataModuleContext {
    SDCOMConnection& connection; // DCOMCnction
    SClientDataSet& scratch;     // CdsTemporal: provider DtsPTemporal on the connection
    QString user;                // the session's user code
    QString engine;              // the database engine the server named at login ("ORA", "PG" ...)
};

} // namespace cnm
