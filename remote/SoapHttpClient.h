#pragma once

#include <QByteArray>
#include <QString>

namespace cnm::soap {

struct SoapHttpSettings {
    int timeoutMs = 4000;             // the whole exchange
    int connectTimeoutMs = 2000;      // reaching the service
    QString certificateAuthorityFile; // PEM; empty: the system's roots
    qsizetype maxResponseBytes = 16 << 20;
};

// Posts a SOAP 1.1 request (text/xml, UTF-8, the SOAPAction header) to an http or https URL
// and returns the response envelope. HTTPS always checks the certificate and the host name.
// Redirects are not followed. Raises SoapFault when the service answers with a fault, and
// Exception for every other failure: a malformed URL, no connection, a certificate refused,
// the time-out, an HTTP error status, a response above the size limit.
QByteArray postSoapRequest(const QString& url, const QString& soapAction,
                           const QByteArray& envelope, const SoapHttpSettings& settings);

} // namespace cnm::soap
