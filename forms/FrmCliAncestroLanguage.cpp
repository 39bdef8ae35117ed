// The language start-up of the client forms: the user's or company's language, the
// dictionary of the program from the translation service, and its application.
#include "platform/ClientDataSet.h"
#include "remote/BRELTClientObject.h"
#include "forms/FrmCliAncestro.h"
#include "forms/ZListComponents.h"
#include "forms/ZLngDefi.h"

#include <exception>
#include <typeinfo>

namespace cnm {
namespace {

// Gives null when there is no registry or when the item of that name is not a TZLngDefi, so
// callers test the result before using it.
TZLngDefi* registryTranslator() {
    TZListComponents* registry = ComponentRegistry();
    return registry
               ? dynamic_cast<TZLngDefi*>(registry->ItemByName(QStringLiteral("ZLngDefiZuvera")))
               : nullptr;
}

// The translation components of a form, by exact class.
QList<TZLngDefi*> ownTranslators(const QObject& form) {
    QList<TZLngDefi*> translators;
    // findChildren searches all levels below the form and also matches derived classes; the typeid
    // test then drops the derived ones.
    for (TZLngDefi* translator : form.findChildren<TZLngDefi*>())
        if (typeid(*translator) == typeid(TZLngDefi))
            translators.append(translator);
    return translators;
}

// Runs the query the caller has already placed in the dataset, parameters included, and gives the
// language code, or 0 when there is no row or the column is null.
int languageCode(ClientDataSet& scratch) {
    scratch.Open();
    const Field& language = scratch.FieldByName(QStringLiteral("COD_LANG"));
    // The value is copied out before Close, while the row is still open; the closed dataset is
    // then free for the next query.
    const int code = scratch.IsEmpty() || language.IsNull() ? 0 : language.AsInteger();
    scratch.Close();
    return code;
}

// The first address of the translation service ("EML") that is not blank.
QString translationServiceAddress(ClientDataSet& scratch) {
    // The dataset is shared between queries, so it is closed before its command text is replaced.
    scratch.Close();
    scratch.setCommandText(QStringLiteral("SELECT WES_URLU\r\n"
                                          "FROM GN_WEBSE\r\n"
                                          "WHERE UPPER(TIP_SERV) = :PST_TIP_SERV"));
    scratch.Params().ParamByName(QStringLiteral("PST_TIP_SERV")).setAsString(QStringLiteral("EML"));
    scratch.Open();
    QString address;
    // The loop ends at the first address still non-empty after trimming: with rows "  " and "abc"
    // the first is passed over and "abc" is returned. If all are blank or there are no rows, the
    // result is empty.
    for (scratch.First(); !scratch.Eof() && address.isEmpty(); scratch.Next())
        address = scratch.FieldByName(QStringLiteral("WES_URLU")).AsString().trimmed();
    scratch.Close();
    return address;
}

} // namespace

void TFrmCliAncestro::InicLanguage(ClientDataSet* pCdsTemporal, const QString& gStCodiUsua,
                                   const QString& gStNombProg) {
    if (!pCdsTemporal)
        return;
    pCdsTemporal->Close();
    pCdsTemporal->setCommandText(QStringLiteral("SELECT COD_LANG\r\n"
                                                "FROM GN_USUAR\r\n"
                                                "WHERE UPPER(COD_USUA) = :PST_COD_USUA"));
    pCdsTemporal->Params().ParamByName(QStringLiteral("PST_COD_USUA")).setAsString(gStCodiUsua);
    // languageCode has run and closed the dataset before the body of loadDictionary starts, which
    // lets the same dataset serve the address query.
    loadDictionary(*pCdsTemporal, languageCode(*pCdsTemporal), gStNombProg);
}

void TFrmCliAncestro::InicLanguage(ClientDataSet* pCdsTemporal, qint16 gSmCodEmpr,
                                   const QString& gStNombProg) {
    if (!pCdsTemporal)
        return;
    pCdsTemporal->Close();
    // The company code is a number: compared as it is (UPPER of a number fails on PostgreSQL).
    pCdsTemporal->setCommandText(QStringLiteral("SELECT COD_LANG\r\n"
                                                "FROM GN_EMPRE\r\n"
                                                "WHERE COD_EMPR = :PSM_COD_EMPR"));
    pCdsTemporal->Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(gSmCodEmpr);
    loadDictionary(*pCdsTemporal, languageCode(*pCdsTemporal), gStNombProg);
}

// Fetches the dictionary for a language and program and gives its text to the registry's
// translator and then to the form's own. It overwrites the query held in the scratch dataset.
void TFrmCliAncestro::loadDictionary(ClientDataSet& scratch, int language, const QString& program) {
    // This query runs even when the language turns out to be 0. It stands outside the try block,
    // so a dataset error reaches the caller instead of being swallowed.
    const QString address = translationServiceAddress(scratch);
    const auto code = static_cast<qint16>(language);
    // Code 0 is what languageCode gives for a missing language; with it, or without an address,
    // the service is not contacted.
    if (code <= 0 || address.isEmpty())
        return;
    // Without a dictionary the captions stay as designed, whatever went wrong.
    try {
        TBRELTClientObject service;
        service.URL = address;
        Variant dictionary;
        QString error;
        // Any result other than 0 counts as no dictionary, and the error text is dropped without
        // being shown.
        if (service.Especificacion(VarArrayOf({Variant::fromSmallint(code), program}), dictionary,
                                   error) != 0)
            return;
        // The dictionary text is the first element of the returned array. A std::exception raised
        // while reading it ends in the catch below, before any translator has been changed.
        const QString text = dictionary[0].toString();
        if (TZLngDefi* translator = registryTranslator())
            translator->setJsonText(text);
        for (TZLngDefi* translator : ownTranslators(*this))
            translator->setJsonText(text);
    } catch (const std::exception&) {
    }
}

void TFrmCliAncestro::Traducir(QWidget& aForm) {
    translateWithEveryTranslator(aForm);
}

void TFrmCliAncestro::Traducir(QObject& aDataModule) {
    translateWithEveryTranslator(aDataModule);
}

// Applies the translators in the order in which loadDictionary fills them, the registry's first.
// They are looked up on this form and not on owner, so a data module needs none of its own.
void TFrmCliAncestro::translateWithEveryTranslator(QObject& owner) {
    if (TZLngDefi* translator = registryTranslator())
        translator->Translate(owner);
    for (TZLngDefi* translator : ownTranslators(*this))
        translator->Translate(owner);
}

} // namespace cnm
