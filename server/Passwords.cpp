#include "server/Passwords.h"

#include "platform/Exceptions.h"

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

} // namespace

QString hashPassword(const QString& password) {
    initialiseSodium();
    const QByteArray secret = password.toUtf8();
    const bool fast = fastHashing();
    char hash[crypto_pwhash_STRBYTES];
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
    return crypto_pwhash_str_verify(stored.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

} // namespace cnm::server
