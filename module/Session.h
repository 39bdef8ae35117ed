#pragma once

#include "remote/ConnectionSetup.h"

#include <QString>

namespace cnm {

// The session the host hands to the entry export, kept for the whole module. Empty at load and
// cleared again when the library is unloaded.
extern QString SessionConnectionKind;
extern QString SessionLoginKey;
extern QString SessionServerComputer;
extern QString SessionUserCode;
extern QString SessionPassword;
extern QString SessionUserRights;
extern QString SessionFilter;
extern QString SessionClientVersion;
extern QString SessionClientDate;

// This module's server identities, set by the entry export.
extern QString ServerClassicGUID;
extern QString ServerClassicProgID;
extern QString ServerManagedGUID;
extern QString ServerManagedProgID;
extern QString ServerPublicKeyToken;

// The fixed values behind the five server identities.
inline constexpr char16_t ModuleClassicGUID[] = u"{6C2B9F4E-3A71-4D58-9E0B-1F8A2C7D4E35}";
inline constexpr char16_t ModuleClassicProgID[] = u"ZNmRuvel.ZNmRuvelDmr";
inline constexpr char16_t ModuleManagedGUID[] = u"{A4E81C3D-92B7-4F06-8D5A-3B6C0E9F7A12}";
inline constexpr char16_t ModuleManagedProgID[] = u"ZNmRuvelBD.ZNmRuvel";
inline constexpr char16_t ModulePublicKeyToken[] = u"c1d7e94f0b2a6358";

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

// Stores the session as the entry export receives it: the filter reduced to its one clause,
// the server identities set, the version text split into version and date.
void StoreSession(const SessionArguments& arguments);
void ClearSession();

// The module's server identities as a connection needs them.
ServerIdentity ModuleServerIdentity();

// Reduces the host's filter text (words and double-quoted phrases) to the first part, in the
// order given, that begins with "AND" (any case); empty when there is none.
QString SplitSessionFilter(const QString& text);

} // namespace cnm
