/*
 * Finds the language of a user or company, fetches the program's dictionary from a web service and
 * hands its text to the translators of a form. Both loading functions put their query into the
 * caller's scratch dataset, and loadDictionary then reuses it for the service address, so whatever
 * the dataset held is lost and it is left closed on success. translateWithTranslatorsOf later goes
 * over the same set of translators, looked up afresh on each call.
 */
#include "forms/LanguageStartUp.h"

#include "forms/ZListComponents.h"
#include "forms/ZLngDefi.h"
#include "platform/ClientDataSet.h"
#include "remote/BRELTClientObject.h"

#include <exception>
#include <typeinfo>

namespace cnm {
namespace {

// A missing registry or an item of another class yields null, which translatorsOf leaves out of
// its list.
TZLngDefi* registryTranslator() {
    TZListComponents* registry = ComponentRegistry();
    return registry
               ? dynamic_cast<TZLngDefi*>(registry->ItemByName(QStringLiteral("ZLngDefiZuvera")))
               : nullptr;
}

// The translators of a form, the registry's first.
QList<TZLngDefi*> translatorsOf(const QObject& form) {
    QList<TZLngDefi*> translators;
    if (TZLngDefi* translator = registryTranslator())
        translators.append(translator);
    // The form's own by exact class: a component derived from the translator is not one.
    for (TZLngDefi* translator : form.findChildren<TZLngDefi*>())
        if (typeid(*translator) == typeid(TZLngDefi))
            translators.append(translator);
    return translators;
}

// Expects the command text and parameters to be set already. An empty result and a null column
// both become 0, which loadDictionary takes as nothing to fetch.
int languageCode(ClientDataSet& scratch) {
    scratch.Open();
    const Field& language = scratch.FieldByName(QStringLiteral("COD_LANG"));
    const int code = scratch.IsEmpty() || language.IsNull() ? 0 : language.AsInteger();
    scratch.Close();
    return code;
}

// The first address of the translation service ("EML") that is not blank.
QString translationServiceAddress(ClientDataSet& scratch) {
    scratch.Close();
    scratch.setCommandText(QStringLiteral("SELECT WES_URLU\r\n"
                                          "FROM GN_WEBSE\r\n"
                                          "WHERE UPPER(TIP_SERV) = :PST_TIP_SERV"));
    scratch.Params().ParamByName(QStringLiteral("PST_TIP_SERV")).setAsString(QStringLiteral("EML"));
    scratch.Open();
    QString address;
    // Rows are read only until one address survives trimming, so later rows are ignored; with no
    // usable row the address stays empty.
    for (scratch.First(); !scratch.Eof() && address.isEmpty(); scratch.Next())
        address = scratch.FieldByName(QStringLiteral("WES_URLU")).AsString().trimmed();
    scratch.Close();
    return address;
}

void loadDictionary(const QObject& form, ClientDataSet& scratch, int language,
                    const QString& program) {
    // The address is read outside the try block so that database errors propagate, unlike those of
    // the service.
    const QString address = translationServiceAddress(scratch);
    // Narrowed to 16 bits because the service call below sends the code as a smallint.
    const auto code = static_cast<qint16>(language);
    if (code <= 0 || address.isEmpty())
        return;
    // Without a dictionary the captions stay as designed, whatever went wrong.
    try {
        TBRELTClientObject service;
        service.URL = address;
        Variant dictionary;
        QString error;
        // The service gets the language code and the program, in that order, packed in one array.
        // A non-zero result leaves the translators as they were.
        if (service.Especificacion(VarArrayOf({Variant::fromSmallint(code), program}), dictionary,
                                   error) != 0)
            return;
        const QString text = dictionary[0].toString();
        // The text is extracted once, before the loop, so a failure to read it leaves no
        // translator half way between two languages.
        for (TZLngDefi* translator : translatorsOf(form))
            translator->setJsonText(text);
    } catch (const std::exception&) {
    }
}

} // namespace

void loadDictionaryOfUser(const QObject& form, ClientDataSet& scratch, const QString& user,
                          const QString& program) {
    scratch.Close();
    scratch.setCommandText(QStringLiteral("SELECT COD_LANG\r\n"
                                          "FROM GN_USUAR\r\n"
                                          "WHERE UPPER(COD_USUA) = :PST_COD_USUA"));
    scratch.Params().ParamByName(QStringLiteral("PST_COD_USUA")).setAsString(user);
    // The language is read to the end and the dataset closed before loadDictionary starts its own
    // query on it.
    loadDictionary(form, scratch, languageCode(scratch), program);
}

void loadDictionaryOfCompany(const QObject& form, ClientDataSet& scratch, qint16 company,
                             const QString& program) {
    scratch.Close();
    // The company code is a number: compared as it is (UPPER of a number fails on PostgreSQL).
    scratch.setCommandText(QStringLiteral("SELECT COD_LANG\r\n"
                                          "FROM GN_EMPRE\r\n"
                                          "WHERE COD_EMPR = :PSM_COD_EMPR"));
    scratch.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(company);
    loadDictionary(form, scratch, languageCode(scratch), program);
}

// The form only supplies the translators; target is the object changed, and may be the form
// itself. Without translators nothing happens.
void translateWithTranslatorsOf(const QObject& form, QObject& target) {
    for (TZLngDefi* translator : translatorsOf(form))
        translator->Translate(target);
}

} // namespace cnm
