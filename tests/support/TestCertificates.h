#pragma once

#include <QString>

namespace cnm::test {

// Writes ca.pem, a throw-away authority, and server.pem / server.key, a certificate it signed
// for the name "localhost" only, into `folder` with the openssl command.
void makeLocalhostCertificates(const QString& folder);

} // namespace cnm::test
