/*
 * Runs the openssl command twice in the target folder, first for a self-signed authority and then
 * for a server certificate signed by it. The order is fixed, because the second call reads the
 * ca.pem and ca.key that the first one wrote.
 */
#include "tests/support/TestCertificates.h"

#include "platform/Exceptions.h"

#include <QProcess>

namespace cnm::test {
namespace {

void openssl(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // Brings the error output into readAll(), so that the exception below carries openssl's own
    // messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is also false when the program could not be started, not just after 30
    // seconds.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw Exception(QStringLiteral("openssl %1 failed: %2")
                            .arg(arguments.join(u' '), QString::fromUtf8(process.readAll())));
}

} // namespace

void makeLocalhostCertificates(const QString& folder) {
    // Shared by both certificates: a new P-256 key, valid for one day. "-nodes" leaves the key
    // file unencrypted, so no passphrase prompt can hold up the run.
    const QStringList ecKey{
        QStringLiteral("-newkey"),  QStringLiteral("ec"),
        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
        QStringLiteral("-nodes"),   QStringLiteral("-days"),
        QStringLiteral("1")};
    openssl(folder, QStringList{QStringLiteral("req"), QStringLiteral("-x509"),
                                QStringLiteral("-subj"), QStringLiteral("/CN=Test CA"),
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
