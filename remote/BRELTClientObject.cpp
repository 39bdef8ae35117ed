/*
 * Turns the three translation operations into SOAP posts and reads their answers back into
 * Variants. The work of each runs inside guarded, so an exception from the settings, the network
 * or the reading of the answer ends as status 1 and a text. Traducir and Diccionario differ only
 * in the operation name they hand to arrayOperation, while Especificacion builds its own request
 * and reads a result with an exit code. The settings are read from the environment on each call,
 * so a changed one takes effect without a new object.
 */
#include "remote/BRELTClientObject.h"

#include "contract/BreltContract.h"
#include "contract/SoapAnyType.h"
#include "contract/SoapEnvelope.h"
#include "remote/SoapHttpClient.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace cnm {
namespace {

constexpr int defaultTimeoutMs = 4000;

// The address is trimmed, so a URL of blanks counts as empty and the environment setting is tried
// next. With neither, the exception reaches guarded and the caller gets status 1.
QString endpoint(const QString& url) {
    const QString configured = url.trimmed();
    if (!configured.isEmpty())
        return configured;
    const QString development = qEnvironmentVariable("CNMRUVEL_TRANSLATION_DEV_URL").trimmed();
    if (development.isEmpty())
        throw Exception(QStringLiteral("The translation service has no address: URL is empty "
                                       "and the setting CNMRUVEL_TRANSLATION_DEV_URL is not set"));
    return development;
}

soap::SoapHttpSettings httpSettings() {
    soap::SoapHttpSettings settings;
    const QString timeout = qEnvironmentVariable("CNMRUVEL_TRANSLATION_TIMEOUT_MS").trimmed();
    if (!timeout.isEmpty()) {
        bool valid = false;
        // toInt clears the flag for text such as "4s" and for a number too large for an int. Zero
        // and negative numbers convert well, so they need the second test.
        settings.timeoutMs = timeout.toInt(&valid);
        if (!valid || settings.timeoutMs <= 0)
            throw Exception(QStringLiteral("The setting CNMRUVEL_TRANSLATION_TIMEOUT_MS is not "
                                           "a positive number of milliseconds: \"%1\"")
                                .arg(timeout));
    } else {
        settings.timeoutMs = defaultTimeoutMs;
    }
    // Integer division: 4000 gives 2000, but 1 would give 0, which max raises to 1.
    settings.connectTimeoutMs = std::max(1, settings.timeoutMs / 2);
    settings.certificateAuthorityFile = qEnvironmentVariable("CNMRUVEL_TRANSLATION_CA");
    return settings;
}

// Sends the request of `operation` and returns its response element, checked by name.
soap::SoapElement call(const QString& url, QStringView operation, const QByteArray& request) {
    // The address and the settings are worked out as arguments, so a bad one raises before
    // anything is sent.
    const QByteArray answer =
        soap::postSoapRequest(endpoint(url), brelt::soapAction(operation), request, httpSettings());
    soap::SoapElement response = soap::readSoapBody(answer);
    if (!response.is(brelt::ServiceNamespace, brelt::responseElement(operation)))
        throw Exception(QStringLiteral("The translation service answered %1 with an unexpected "
                                       "element %2")
                            .arg(operation.toString(), response.name));
    return response;
}

soap::SoapBodyWriter requestWriter(QStringView operation) {
    return soap::SoapBodyWriter(brelt::ServiceNamespace, operation, {brelt::ServiceNamespace});
}

// Runs `work`; any failure becomes status 1 with its message.
template <typename Work> int guarded(QString& pStError, Work&& work) {
    // Exception carries its message as a QString, while what() gives bytes that are read in the
    // local 8-bit encoding.
    try {
        return work();
    } catch (const Exception& error) {
        pStError = error.message();
    } catch (const std::exception& error) {
        pStError = QString::fromLocal8Bit(error.what());
    } catch (...) {
        pStError = QStringLiteral("The translation call failed with an unknown error");
    }
    return 1;
}

} // namespace

int TBRELTClientObject::Especificacion(const Variant& pDataIN, Variant& pDataOUT,
                                       QString& pStError) {
    // Replaced before the call, so a failure leaves one Empty element and not the caller's earlier
    // data. The input is read after this, so pDataIN must not be the same Variant.
    pDataOUT = Variant::array(1);
    pStError.clear();
    return guarded(pStError, [&] {
        soap::SoapBodyWriter request = requestWriter(brelt::GetEspecificactionByLenguage);
        request.addText(brelt::ServiceNamespace, brelt::LangId, VarToStr(pDataIN[0]));
        request.addText(brelt::ServiceNamespace, brelt::ProgramId, VarToStr(pDataIN[1]));
        const soap::SoapElement response =
            call(URL, brelt::GetEspecificactionByLenguage, request.finish());
        const soap::SoapElement& result = response.child(
            brelt::ServiceNamespace, brelt::resultMember(brelt::GetEspecificactionByLenguage));
        // The exit code comes first: the dictionary text is asked for only when it is 0.
        const qint64 exitCode = result.integerChild(brelt::DataContractNamespace, brelt::ExitCode);
        if (exitCode != 0) {
            pStError = QStringLiteral("The translation service has no dictionary for this "
                                      "program and language (exit code %1)")
                           .arg(exitCode);
            return 2;
        }
        pDataOUT[0] = result.child(brelt::DataContractNamespace, brelt::Especification).text;
        return 0;
    });
}

int TBRELTClientObject::Traducir(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) {
    return arrayOperation(brelt::Translate, pDataIN, pDataOUT, pStError);
}

int TBRELTClientObject::Diccionario(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) {
    return arrayOperation(brelt::Diccionario, pDataIN, pDataOUT, pStError);
}

// Returns the service's own result as the status, so a non-zero one is passed on without an
// exception. Unlike Especificacion, it leaves pDataOUT as the caller gave it when the call fails.
int TBRELTClientObject::arrayOperation(QStringView operation, const Variant& pDataIN,
                                       Variant& pDataOUT, QString& pStError) {
    pStError.clear();
    return guarded(pStError, [&] {
        soap::SoapBodyWriter request = requestWriter(operation);
        request.addVariantArray(brelt::ServiceNamespace, brelt::DataIn, pDataIN,
                                brelt::ArraysNamespace);
        const soap::SoapElement response = call(URL, operation, request.finish());
        const qint64 result =
            response.integerChild(brelt::ServiceNamespace, brelt::resultMember(operation));
        const Variant output = soap::readAnyTypeItems(
            response.child(brelt::ServiceNamespace, brelt::DataOut), brelt::ArraysNamespace);
        // Taken whatever the result is. If the range test below raises, guarded replaces it with
        // that message.
        pStError = response.child(brelt::ServiceNamespace, brelt::ErrorText).text;
        // Without this test the cast could turn a wrong answer into success: 4294967296 cut to 32
        // bits is 0.
        if (result < INT_MIN || result > INT_MAX)
            throw Exception(QStringLiteral("The translation service answered a result out of "
                                           "range: %1")
                                .arg(result));
        pDataOUT = output;
        return int(result);
    });
}

} // namespace cnm
