#pragma once

/* The plain C functions of libCNmRuvel.so that a host calls by name: the module and the host
 * both include this header, so that the host's calls cannot drift from the module's exports.
 * Texts are null-terminated UTF-16 strings; a null pointer reads as an empty string. The
 * session's eight texts of ZOpLoadDllW are those of contract/SessionArguments.h. Errors are C++
 * exceptions derived from std::exception, which the host catches around every call. The module's
 * Qt-typed exports are declared in module/Exports.h. */

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Enters the module with the host's session; returns the native window handle of its form. */
uintptr_t ZOpLoadDllW(void* ignored, const char16_t* connectionKind, const char16_t* loginKey,
                      const char16_t* serverComputer, const char16_t* userCode,
                      const char16_t* password, const char16_t* userRights, const char16_t* filter,
                      const char16_t* versionAndDate);
void ZOpUnLoadDll(void);

/* The managed server's identity; each also stores it in *value when value is not null. */
const char16_t* getServerGuidNetW(const char16_t** value);
const char16_t* getServerNameNetW(const char16_t** value);
const char16_t* getServerPublicTW(const char16_t** value);

void CambiarTamano(int Alto, int Ancho);
/* Raises EConvertError for a text that is not an integer. */
void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho);
void CambiarAltura(int Alto);

#ifdef __cplusplus
}
#endif
