/*
 * Answers a SOAP request for caption translations with a SOAP reply. The body is parsed,
 * operationOf() picks the operation, and one function per operation reads its members, asks the
 * dictionary and writes the reply. Two kinds of failure stay apart: a missing dictionary or an
 * unusable language shapes the reply itself, while a malformed envelope or unknown operation
 * raises BadTranslationRequest. Database errors pass through to the caller unchanged.
 */
#include "server/translation/TranslationOperations.h"

#include "contract/BreltContract.h"
#include "contract/SoapAnyType.h"
#include "contract/SoapEnvelope.h"
#include "server/translation/TranslationDictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace cnm::server {
namespace {

using soap::SoapBodyWriter;
using soap::SoapElement;

// operationOf() accepts just these. One added here also needs its own branch in
// answerTranslationRequest(), whose last line takes whatever the earlier tests leave.
constexpr QStringView operations[] = {brelt::GetEspecificactionByLenguage, brelt::Translate,
                                      brelt::Diccionario, brelt::TranslateByAPI};

// " 12 " gives 12; "12a" and an empty text give no language, which each caller handles in its own
// way.
std::optional<int> languageOf(const QString& text) {
    bool numeric = false;
    const int language = text.trimmed().toInt(&numeric);
    return numeric ? std::optional<int>(language) : std::nullopt;
}

QString memberText(const SoapElement& request, QStringView member) {
    return request.child(brelt::ServiceNamespace, member).text;
}

SoapBodyWriter responseWriter(QStringView operation) {
    return SoapBodyWriter(
        brelt::ServiceNamespace, brelt::responseElement(operation),
        {brelt::ServiceNamespace, brelt::DataContractNamespace, brelt::ArraysNamespace});
}

// Groups the entries by mode: each mode that has entries becomes one member holding an array of
// original and translated pairs, in the order of the query. A mode without entries is left out, so
// three entries of a single mode give an object with one member.
QByteArray dictionaryJson(const QList<DictionaryEntry>& entries) {
    QJsonObject dictionary;
    for (brelt::DictionaryMode mode : brelt::DictionaryModes) {
        QJsonArray translations;
        for (const DictionaryEntry& entry : entries)
            if (entry.mode == mode)
                translations.append(
                    QJsonObject{{brelt::OriginalMember.toString(), entry.original},
                                {brelt::TranslatedMember.toString(), entry.translated}});
        if (!translations.isEmpty())
            dictionary.insert(brelt::dictionaryModeName(mode),
                              QJsonObject{{brelt::TranslationsMember.toString(), translations}});
    }
    return QJsonDocument(dictionary).toJson(QJsonDocument::Compact);
}

// A language that is not a number skips the query and ends like a program without entries: an
// empty specification and exit code 1. The reply does not tell the two cases apart.
QByteArray especificacion(TranslationDictionary& dictionary, const SoapElement& request) {
    const std::optional<int> language = languageOf(memberText(request, brelt::LangId));
    const QString program = memberText(request, brelt::ProgramId);
    const QList<DictionaryEntry> entries =
        language ? dictionary.entries(program, *language) : QList<DictionaryEntry>();

    SoapBodyWriter response = responseWriter(brelt::GetEspecificactionByLenguage);
    response.beginElement(brelt::ServiceNamespace,
                          brelt::resultMember(brelt::GetEspecificactionByLenguage));
    response.addText(brelt::DataContractNamespace, brelt::Especification,
                     entries.isEmpty() ? QString() : QString::fromUtf8(dictionaryJson(entries)));
    response.addInteger(brelt::DataContractNamespace, brelt::ExitCode, entries.isEmpty() ? 1 : 0);
    response.endElement();
    return response.finish();
}

// Shared by the operations that reply with a result code, an array and an error text. All three
// are written on failure too, when the callers pass 1, an empty array and the reason.
QByteArray arrayResponse(QStringView operation, int result, const Variant& output,
                         const QString& error) {
    SoapBodyWriter response = responseWriter(operation);
    response.addInteger(brelt::ServiceNamespace, brelt::resultMember(operation), result);
    response.addVariantArray(brelt::ServiceNamespace, brelt::DataOut, output,
                             brelt::ArraysNamespace);
    response.addText(brelt::ServiceNamespace, brelt::ErrorText, error);
    return response.finish();
}

Variant dataIn(const SoapElement& request) {
    return soap::readAnyTypeItems(request.child(brelt::ServiceNamespace, brelt::DataIn),
                                  brelt::ArraysNamespace);
}

// The language and program at the head of pDataIN, or the reason they are not there.
struct ProgramLanguage {
    QString program;
    int language = 0;
    // Empty on success; callers test this before they use the other two members.
    QString error;
};

// The count is checked before the first two items are read. VarToStr lets the language arrive as a
// number or as text, so 3 and "3" both give language 3. Items after the second are left to the
// caller.
ProgramLanguage programLanguageOf(const Variant& input) {
    if (input.count() < 2)
        return {{}, 0, QStringLiteral("pDataIN must start with a language code and a program")};
    const std::optional<int> language = languageOf(VarToStr(input[0]));
    // The echoed value is cut to 40 characters, which bounds the error text whatever the client
    // sent.
    if (!language)
        return {{},
                0,
                QStringLiteral("The language code is not a number: \"%1\"")
                    .arg(VarToStr(input[0]).left(40))};
    return {VarToStr(input[1]), *language, {}};
}

// Loads the program's plain texts once and looks each item up in the hash, instead of running a
// query per text.
QByteArray translate(TranslationDictionary& dictionary, const SoapElement& request) {
    const Variant input = dataIn(request);
    const ProgramLanguage head = programLanguageOf(input);
    if (!head.error.isEmpty())
        return arrayResponse(brelt::Translate, 1, Variant(QList<Variant>()), head.error);
    const QHash<QString, QString> translations = dictionary.plainTexts(head.program, head.language);
    QList<Variant> output;
    // Output item n answers input item n + 2, so the client can match them by position. With
    // "SAVE" stored as "Guardar", the input {3, "PROG", "save", 7} gives {"Guardar", 7}.
    for (int index = 2; index < input.count(); ++index) {
        const Variant& item = input[index];
        // Only texts have translations; any other value comes back as it went.
        const auto found = item.isString() ? translations.constFind(dictionaryKey(item.toString()))
                                           : translations.constEnd();
        // A text without a translation is returned untouched, not as its trimmed, upper-cased key,
        // and does not make the result a failure.
        output.append(found == translations.constEnd() ? item : Variant(*found));
    }
    return arrayResponse(brelt::Translate, 0, Variant(output), QString());
}

QByteArray diccionario(TranslationDictionary& dictionary, const SoapElement& request) {
    const Variant input = dataIn(request);
    const ProgramLanguage head = programLanguageOf(input);
    if (!head.error.isEmpty())
        return arrayResponse(brelt::Diccionario, 1, Variant(QList<Variant>()), head.error);
    // The array is flat, with three values per entry: mode, original, translation. Two entries
    // give six values, so the order and the count per entry are part of what the client reads.
    QList<Variant> output;
    for (const DictionaryEntry& entry : dictionary.entries(head.program, head.language))
        output << Variant::fromSmallint(qint16(entry.mode)) << Variant(entry.original)
               << Variant(entry.translated);
    // Finding nothing is a failure here, whereas translate() still reports 0 when no text has a
    // translation.
    if (output.isEmpty())
        return arrayResponse(brelt::Diccionario, 1, Variant(output),
                             QStringLiteral("There is no dictionary of program %1 in language %2")
                                 .arg(head.program.left(40))
                                 .arg(head.language));
    return arrayResponse(brelt::Diccionario, 0, Variant(output), QString());
}

// This reply has no result code: with an unusable language or no matching row, the client gets its
// own text back.
QByteArray translateByApi(TranslationDictionary& dictionary, const SoapElement& request) {
    const QString text = memberText(request, brelt::Text);
    const std::optional<int> language = languageOf(memberText(request, brelt::Target));
    const std::optional<QString> translated =
        language ? dictionary.plainTextOfAnyProgram(text, *language) : std::nullopt;
    SoapBodyWriter response = responseWriter(brelt::TranslateByAPI);
    response.addText(brelt::ServiceNamespace, brelt::resultMember(brelt::TranslateByAPI),
                     translated.value_or(text));
    return response.finish();
}

// The operation named by the SOAP action and the body, which must agree.
QStringView operationOf(const QString& soapAction, const SoapElement& body) {
    QString action = soapAction.trimmed();
    // The SOAPAction header usually carries its value in quotes. The size test keeps a lone quote
    // from counting as both the opening and the closing one.
    if (action.size() >= 2 && action.startsWith(u'"') && action.endsWith(u'"'))
        action = action.mid(1, action.size() - 2);
    for (QStringView operation : operations) {
        // An empty action, also one sent as a pair of quotes, leaves the choice to the body
        // element. Otherwise both must name the same operation.
        const bool named = action.isEmpty() || action == brelt::soapAction(operation);
        if (named && body.is(brelt::ServiceNamespace, operation))
            return operation;
    }
    throw BadTranslationRequest(QStringLiteral("Unknown operation: SOAP action \"%1\", element %2")
                                    .arg(action.left(100), body.name.left(100)));
}

} // namespace

QByteArray answerTranslationRequest(Database& database, const QString& soapAction,
                                    const QByteArray& request) {
    TranslationDictionary dictionary(database);
    try {
        const SoapElement body = soap::readSoapBody(request);
        const QStringView operation = operationOf(soapAction, body);
        if (operation == brelt::GetEspecificactionByLenguage)
            return especificacion(dictionary, body);
        if (operation == brelt::Translate)
            return translate(dictionary, body);
        if (operation == brelt::Diccionario)
            return diccionario(dictionary, body);
        return translateByApi(dictionary, body);
    } catch (const EDatabaseError&) {
        // Handlers are tried in order, so this one and the next must stay ahead of the general
        // one, which could otherwise report a database failure as the client's mistake or wrap a
        // bad request again.
        throw;
    } catch (const BadTranslationRequest&) {
        throw;
    } catch (const Exception& error) { // an envelope or member the contract does not allow
        // The message is kept and only the type changes, so callers have one exception to handle
        // for any request that cannot be read.
        throw BadTranslationRequest(error.message());
    }
}

} // namespace cnm::server
