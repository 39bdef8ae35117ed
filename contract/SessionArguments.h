#pragma once

#include <QString>

namespace cnm {

// The session a host hands the module's entry export (ZOpLoadDllW), in the export's order.
struct SessionArguments {
    QString connectionKind;
    QString loginKey;
    QString serverComputer;
    QString userCode;
    QString password;
    QString userRights;
    QString filter;
    QString versionAndDate; // "version;date"
};

} // namespace cnm
