#pragma once

#include "server/ServerCore.h"
#include "server/translation/TranslationService.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace cnm::test {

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

} // namespace cnm::test
