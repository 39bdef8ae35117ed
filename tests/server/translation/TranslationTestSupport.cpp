/*
 * Puts a translation service into this process on a seeded database: the core comes first, then
 * schema and demo data, then the service that listens. url() reads the service, so start() must
 * have run before it.
 */
#include "tests/server/translation/TranslationTestSupport.h"

#include "contract/BreltContract.h"
#include "server/DemoData.h"
#include "server/Schema.h"

namespace cnm::test {

DemoTranslationServer::DemoTranslationServer(server::Engine engine) : database_(engine) {}

void DemoTranslationServer::start(const QString& certificateFile, const QString& keyFile) {
    // Declared first so that seeding runs under it; the former value comes back when start()
    // returns.
    const ScopedSetting fastHashes("CNM_PWHASH_FAST", QStringLiteral("1"));
    server::ServerSettings settings;
    settings.database = database_.url();
    settings.fileFolder = folder_.filePath(QStringLiteral("archivos"));
    core_ = std::make_shared<server::ServerCore>(settings);
    server::ensureSchema(core_->database());
    server::seedDemoData(core_->database(), settings.fileFolder);
    server::TranslationServiceOptions options;
    options.certificateFile = certificateFile;
    options.keyFile = keyFile;
    service_ = std::make_unique<server::TranslationService>(core_, options);
    port_ = service_->start();
}

QString DemoTranslationServer::url(const QString& host) const {
    // The two-argument arg() fills %1 and %2 in one pass, leaving %3 and %4 for the port and path.
    return QStringLiteral("%1://%2:%3%4")
        .arg(service_->usesTls() ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port_)
        .arg(brelt::EndpointPath.toString());
}

} // namespace cnm::test
