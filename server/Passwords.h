#pragma once

#include <QString>

namespace cnm::server {

// How many password hashes or checks run at once; the others wait their turn.
inline constexpr int passwordChecksAtOnce = 4;

// Password hashes (Argon2id, libsodium's crypto_pwhash_str) of 12 MiB and three passes.
// CNM_PWHASH_FAST=1 in the environment selects the minimum limits instead: for tests and quick
// demo set-ups only, never for real users. Only a few hashes are computed at once; a hash or
// a check that cannot have its turn within seconds raises Exception (the server is busy).
QString hashPassword(const QString& password);

// True when `password` matches `hash`; false for a wrong password or a malformed hash.
bool verifyPassword(const QString& hash, const QString& password);

// True when `hash` was made with other limits than hashPassword uses today (or is malformed):
// the next successful login stores a new one.
bool needsRehash(const QString& hash);

} // namespace cnm::server
