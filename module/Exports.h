#pragma once

// The functions the suite's host calls on libCNmRuvel.so, by name.
//
// The "W" forms take null-terminated UTF-16 strings (a null pointer reads as an empty string).
// The other forms take the host toolkit's string type, here QString by reference. All use the
// platform's normal C calling convention: the register-based and callee-cleanup conventions of
// the Windows toolkit have no counterpart here. Errors are C++ exceptions derived from
// std::exception (cnm::Exception); the host catches them around every call.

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
quintptr ZOpLoadDllW(void* ignored, const char16_t* connectionKind, const char16_t* loginKey,
                     const char16_t* serverComputer, const char16_t* userCode,
                     const char16_t* password, const char16_t* userRights, const char16_t* filter,
                     const char16_t* versionAndDate);
void ZOpUnLoadDll();

void getServerGuidNet(QString& value);
void getServerNameNet(QString& value);
void getServerPublicT(QString& value);
const char16_t* getServerGuidNetW(const char16_t** value);
const char16_t* getServerNameNetW(const char16_t** value);
const char16_t* getServerPublicTW(const char16_t** value);

void CambiarTamano(int Alto, int Ancho);
// Raises EConvertError for a text that is not an integer.
void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho);
void CambiarAltura(int Alto);

cnm::TfrmFormaMaestro* PFormCreate(quintptr applicationWindow);
}
