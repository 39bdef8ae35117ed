#pragma once

#include "server/ServerCore.h"
#include "server/translation/TranslationService.h"
#include "tests/support/TestDatabase.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace cnm::test {

// Sets (or, with a null value, removes) a setting for the life of the object, then restores it.
class ScopedSetting {
public:
    ScopedSetting(const char* name, const QString& value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// The demo data (with its English dictionary) in a fresh database of one engine, served by the
// translation service on 127.0.0.1 and a free port.
class DemoTranslationServer {
public:
    explicit DemoTranslationServer(server::Engine engine);

    bool available() const { return database_.available(); }
    // Seeds the database and starts the service; with both files it speaks HTTPS.
    void start(const QString& certificateFile = {}, const QString& keyFile = {});
    std::shared_ptr<server::ServerCore> core() const { return core_; }
    int port() const { return port_; }
    // The service's address under `host`, e.g. "http://127.0.0.1:PORT/ZWsBrelt".
    QString url(const QString& host = QStringLiteral("127.0.0.1")) const;

private:
    TestDatabase database_;
    QTemporaryDir folder_;
    std::shared_ptr<server::ServerCore> core_;
    std::unique_ptr<server::TranslationService> service_;
    int port_ = 0;
};

// Writes ca.pem, a throw-away authority, and server.pem / server.key, a certificate it signed
// for the name "localhost" only, into `folder` with the openssl command.
void makeLocalhostCertificates(const QString& folder);

} // namespace cnm::test
