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

// Each hash takes its memory limit (64 MiB with the interactive limits): a few at a time keep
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
    const bool fast = fastHashing();
    char hash[crypto_pwhash_STRBYTES];
    const HashingTurn turn;
    if (crypto_pwhash_str(hash, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) !=
        0)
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

} // namespace cnm::server
