#pragma once

// The functions the suite's host calls on libCNmRuvel.so, by name: the plain C ones of
// contract/ModuleExports.h and those that take the host toolkit's string type, here QString by
// reference. All use the platform's normal C calling convention: the register-based and
// callee-cleanup conventions of the Windows toolkit have no counterpart here. Errors are C++
// exceptions derived from std::exception (cnm::Exception); the host catches them around every
// call.

#include "contract/ModuleExports.h"

#include <QString>
#include <QtGlobal>

namespace cnm {
class TfrmFormaMaestro;
}

extern "C" {

quintptr ZOpLoadDll(void* ignored, const QString& connectionKind, const QString& loginKey,
                    const QString& serverComputer, const QString& userCode, const QString& password,
                    const QString& userRights, const QString& filter,
                    const QString& versionAndDate);

void getServerGuidNet(QString& value);
void getServerNameNet(QString& value);
void getServerPublicT(QString& value);
cnm::TfrmFormaMaestro* PFormCreate(quintptr applicationWindow);
}
