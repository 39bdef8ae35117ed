#pragma once

#include <QString>

namespace cnm {

// What the host told the module about the session, as the maintenance form starts with it.
struct FormSession {
    QString connectionKind;
    QString serverComputer; // empty: the server inside this process
    QString userCode;
    QString password;
    QString userRights; // company + type letter + flags, as the host knows them
    QString filter;     // the host's filter clause ("AND ..."), possibly empty
    QString loginKey;
    QString clientDate; // the host's build date
};

} // namespace cnm
