#include "server/Passwords.h"

#include "platform/Exceptions.h"

#include <chrono>
#include <semaphore>
#include <sodium.h>

namespace cnm::server {
namespace {

void initialiseSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Exception(QStringLiteral("The cryptography library could not start"));
}

bool fastHashing() {
    return qEnvironmentVariableIntValue("CNM_PWHASH_FAST") == 1;
}

// Argon2id with 12 MiB and three passes, among the settings the usual password-storage advice
// gives as equally strong: about 20 ms a check, so that a room of clerks logging in together
// is done in a couple of seconds.
constexpr unsigned long long passes = 3;
constexpr size_t memoryBytes = 12 * 1024 * 1024;

unsigned long long opsLimit() {
    return fastHashing() ? crypto_pwhash_OPSLIMIT_MIN : passes;
}

size_t memLimit() {
    return fastHashing() ? crypto_pwhash_MEMLIMIT_MIN : memoryBytes;
}

// Each hash takes its memory limit: a few at a time keep
// the server's memory bounded whatever the number of logins at once. The others wait their
// turn, for a while.
constexpr std::ptrdiff_t hashesAtOnce = passwordChecksAtOnce;
constexpr std::chrono::seconds longestWaitForHashing{10};

class HashingTurn {
public:
    HashingTurn() {
        if (!turns().try_acquire_for(longestWaitForHashing))
            throw Exception(QStringLiteral("El servidor está ocupado; intente de nuevo"));
    }
    ~HashingTurn() { turns().release(); }
    HashingTurn(const HashingTurn&) = delete;
    HashingTurn& operator=(const HashingTurn&) = delete;

private:
    static std::counting_semaphore<hashesAtOnce>& turns() {
        static std::counting_semaphore<hashesAtOnce> semaphore(hashesAtOnce);
        return semaphore;
    }
};

} // namespace

QString hashPassword(const QString& password) {
    initialiseSodium();
    const QByteArray secret = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const HashingTurn turn;
    if (crypto_pwhash_str(hash, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          opsLimit(), memLimit()) != 0)
        throw EOutOfMemory(QStringLiteral("Not enough memory to hash a password"));
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QString& hash, const QString& password) {
    initialiseSodium();
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray secret = password.toUtf8();
    const HashingTurn turn;
    return crypto_pwhash_str_verify(stored.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

bool needsRehash(const QString& hash) {
    initialiseSodium();
    const QByteArray stored = hash.toLatin1();
    return crypto_pwhash_str_needs_rehash(stored.constData(), opsLimit(), memLimit()) != 0;
}

} // namespace cnm::server
