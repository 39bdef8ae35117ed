#include "tests/server/translation/TranslationTestSupport.h"

#include "remote/BreltContract.h"
#include "server/DemoData.h"
#include "server/Schema.h"

#include <QFile>
#include <QProcess>

namespace cnm::test {
namespace {

void openssl(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw Exception(QStringLiteral("openssl %1 failed: %2")
                            .arg(arguments.join(u' '), QString::fromUtf8(process.readAll())));
}

} // namespace

ScopedSetting::ScopedSetting(const char* name, const QString& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name))
        previous_ = qgetenv(name);
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

ScopedSetting::~ScopedSetting() {
    if (previous_)
        qputenv(name_, *previous_);
    else
        qunsetenv(name_);
}

DemoTranslationServer::DemoTranslationServer(server::Engine engine) : database_(engine) {}

void DemoTranslationServer::start(const QString& certificateFile, const QString& keyFile) {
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
    return QStringLiteral("%1://%2:%3%4")
        .arg(service_->usesTls() ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port_)
        .arg(brelt::EndpointPath.toString());
}

void makeLocalhostCertificates(const QString& folder) {
    const QStringList ecKey{
        QStringLiteral("-newkey"),  QStringLiteral("ec"),
        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
        QStringLiteral("-nodes"),   QStringLiteral("-days"),
        QStringLiteral("1")};
    openssl(folder, QStringList{QStringLiteral("req"), QStringLiteral("-x509"),
                                QStringLiteral("-subj"), QStringLiteral("/CN=Translation Test CA"),
                                QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                QStringLiteral("-out"), QStringLiteral("ca.pem")} +
                        ecKey);
    // A certificate for "localhost" only, signed by that authority in one step.
    openssl(folder,
            QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-CA"),
                        QStringLiteral("ca.pem"), QStringLiteral("-CAkey"),
                        QStringLiteral("ca.key"), QStringLiteral("-keyout"),
                        QStringLiteral("server.key"), QStringLiteral("-out"),
                        QStringLiteral("server.pem")} +
                ecKey);
}

} // namespace cnm::test
