/*
 * Sends one SOAP request on a libcurl handle of its own and turns the outcome into the response
 * body or an exception. The address is checked before the library is touched; then headers and
 * options are set, and receive gathers the body while the transfer runs. The result is judged in a
 * fixed order: size limit, transport error, HTTP status and, for status 500, a fault in the body.
 */
#include "remote/SoapHttpClient.h"

#include "contract/SoapEnvelope.h"
#include "platform/Exceptions.h"

#include <QUrl>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace cnm::soap {
namespace {

// curl_global_init is not thread-safe: the first request of the process runs it, once.
void initialiseCurl() {
    static std::once_flag once;
    // When the set-up throws, call_once leaves the flag unset, so the next request tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Exception(QStringLiteral("The HTTP library could not be initialised"));
    });
}

// One deleter serves both kinds of pointer; the argument type picks the overload.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The state receive works on, handed over through CURLOPT_WRITEDATA. The overflowed flag tells an
// abort for size from other transfer errors.
struct Reception {
    QByteArray body;
    qsizetype limit = 0;
    bool overflowed = false;
};

// Called by libcurl for each piece of the body. The size is tested before appending, so the body
// never passes the limit: with a limit of 10 and 8 bytes held, a piece of 2 is taken and one of 3
// aborts.
size_t receive(char* data, size_t size, size_t count, void* target) {
    auto* reception = static_cast<Reception*>(target);
    const size_t bytes = size * count;
    if (reception->body.size() + qsizetype(bytes) > reception->limit) {
        reception->overflowed = true;
        return 0; // aborts the transfer
    }
    reception->body.append(data, qsizetype(bytes));
    return bytes;
}

// The address as messages show it: never a user name or password it might carry.
QString shown(const QString& url) {
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
}

// curl_easy_setopt is variadic and converts nothing, so callers must pass the exact type an option
// expects; hence 0L, long(...) and curl_off_t(...).
void setOption(CURL* curl, CURLoption option, auto value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK)
        throw Exception(
            QStringLiteral("The HTTP request could not be prepared (option %1)").arg(int(option)));
}

} // namespace

QByteArray postSoapRequest(const QString& url, const QString& soapAction,
                           const QByteArray& envelope, const SoapHttpSettings& settings) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != u"http" && parsed.scheme() != u"https") ||
        parsed.host().isEmpty())
        throw Exception(QStringLiteral("Not an http or https address: \"%1\"").arg(shown(url)));
    initialiseCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw Exception(QStringLiteral("The HTTP request could not be prepared"));

    curl_slist* rawHeaders = nullptr;
    // libcurl copies each header string, so the temporaries may go. "Expect:" without a value
    // removes the header libcurl may add by itself, which would make it wait for an interim answer
    // before sending a larger body.
    for (const QByteArray& header :
         {QByteArray("Content-Type: text/xml; charset=utf-8"),
          "SOAPAction: \"" + soapAction.toUtf8() + '"', QByteArray("Expect:")}) {
        // On failure the append returns null and leaves the old list allocated, so the list stays
        // in a raw pointer and is freed by hand until it is complete.
        curl_slist* appended = curl_slist_append(rawHeaders, header.constData());
        if (!appended) {
            curl_slist_free_all(rawHeaders);
            throw Exception(QStringLiteral("The HTTP request could not be prepared"));
        }
        rawHeaders = appended;
    }
    std::unique_ptr<curl_slist, CurlDeleter> headers(rawHeaders);

    const QByteArray address = parsed.toEncoded();
    const QByteArray authorities = settings.certificateAuthorityFile.toLocal8Bit();
    Reception reception;
    reception.limit = settings.maxResponseBytes;
    char error[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    setOption(handle, CURLOPT_URL, address.constData());
    setOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_FOLLOWLOCATION, 0L);
    setOption(handle, CURLOPT_NOSIGNAL, 1L); // safe in threads: no SIGALRM for time-outs
    setOption(handle, CURLOPT_TIMEOUT_MS, long(settings.timeoutMs));
    setOption(handle, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    setOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authorities.isEmpty())
        setOption(handle, CURLOPT_CAINFO, authorities.constData());
    setOption(handle, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so the envelope must outlive the transfer. The explicit size
    // on the next line spares it from looking for a terminating zero.
    setOption(handle, CURLOPT_POSTFIELDS, envelope.constData());
    setOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    setOption(handle, CURLOPT_HTTPHEADER, headers.get());
    setOption(handle, CURLOPT_WRITEFUNCTION, &receive);
    setOption(handle, CURLOPT_WRITEDATA, &reception);
    setOption(handle, CURLOPT_ERRORBUFFER, error);

    const CURLcode result = curl_easy_perform(handle);
    // Tested before the result code, because the abort in receive also ends as a libcurl error and
    // would otherwise be reported as an unreachable service.
    if (reception.overflowed)
        throw Exception(QStringLiteral("The answer of %1 exceeds %2 bytes")
                            .arg(shown(url))
                            .arg(settings.maxResponseBytes));
    if (result != CURLE_OK) {
        // The error buffer can stay empty; the general text of the code then stands in.
        const QString detail = QString::fromUtf8(*error ? error : curl_easy_strerror(result));
        if (result == CURLE_OPERATION_TIMEDOUT)
            throw Exception(QStringLiteral("%1 did not answer within %2 ms: %3")
                                .arg(shown(url))
                                .arg(settings.timeoutMs)
                                .arg(detail));
        throw Exception(QStringLiteral("Cannot reach %1: %2").arg(shown(url), detail));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300)
        return reception.body;
    // SOAP 1.1 reports faults with status 500: their message says more than the status.
    if (status == 500) {
        // Called only for the SoapFault it may raise. A body that parses without a fault falls
        // through to the status message.
        try {
            readSoapBody(reception.body);
        } catch (const SoapFault&) {
            throw;
        } catch (const Exception&) {
            // not a fault envelope: the status is all there is to say
        }
    }
    throw Exception(QStringLiteral("%1 answered with HTTP status %2").arg(shown(url)).arg(status));
}

} // namespace cnm::soap
