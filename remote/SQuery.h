#pragma once

#include "platform/sql/LocalQuery.h"

#include <QString>

namespace cnm {

// The suite's local query: a local query with the properties the suite stores on it. The
// change log reads SMainTable; the others carry no behaviour.
class SQuery : public LocalQuery {
public:
    QString SMainTable;
    int Company = 0;
    QString Criteria;
    QString SortCriteria;
    bool DebugMode = false;
    QString SProgramName;
    QString SUser;
    QString OriginalSQL;
    QString SIPcliente;
    QString SMaquinaCliente;
    bool SLogSQL = false;
    QString SFiltrarUsuarioLog;
    QString SFiltrarProgramaLog;
    QString STiempoLog;
    QString SHostNameLog;
    QString SDataBaseLog;
    QString SUserDataBaseLog;
    QString SPasswordDataBaseLog;
};

} // namespace cnm
