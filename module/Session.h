#pragma once

#include "contract/ServerIdentity.h"
#include "contract/SessionArguments.h"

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

// Stores the session as the entry export receives it: the filter reduced to its one clause,
// the server identities set, the version text split into version and date.
void StoreSession(const SessionArguments& arguments);
void ClearSession();

// Reduces the host's filter text (words and double-quoted phrases) to the first part, in the
// order given, that begins with "AND" (any case); empty when there is none.
QString SplitSessionFilter(const QString& text);

} // namespace cnm
