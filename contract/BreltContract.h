#pragma once

#include <QString>
#include <QStringView>

// The SOAP contract of the caption translation service IZWsBrelt, shared by the client
// (TBRELTClientObject) and the service of the application server.
//
// Document/literal, SOAP 1.1, UTF-8. A request body holds one element named after the
// operation, in the service namespace, whose children are the operation's members (same
// namespace). The response body holds "<operation>Response" with the result members. The SOAP
// action is the service namespace, "/", the interface name, "/" and the operation name:
//   urn:cnmruvel:zwsbrelt/IZWsBrelt/GetEspecificactionByLenguage
// (the separating "/" is ours: a URN namespace does not end in one).
//
// Operations and members:
//   GetEspecificactionByLenguage(LangId, ProgramId)
//       -> GetEspecificactionByLenguageResult: TServiceResponse {Especification, ExitCode}
//          whose members are in the data-contract namespace
//   Translate(pDataIN)    -> TranslateResult (int), pDataOUT, pStError
//   Diccionario(pDataIN)  -> DiccionarioResult (int), pDataOUT, pStError
//   TranslateByAPI(Text, Source, Target) -> TranslateByAPIResult (string)
//
// Arrays (pDataIN, pDataOUT) are sequences of "anyType" items in the arrays namespace, each
// with an xsi:type naming its XML Schema type, so that a variant keeps its type on the trip:
// the schemaType of its code in the variant type table (platform/VariantTypes.cpp; dates in
// local time without an offset, currency as xsd:decimal), and ArrayOfanyType of the arrays
// namespace for a nested array. A Null value is an item with
// xsi:nil="true"; an Empty (unassigned) value is an item with neither type nor content.
namespace cnm::brelt {

inline constexpr QStringView ServiceNamespace = u"urn:cnmruvel:zwsbrelt";
inline constexpr QStringView DataContractNamespace = u"urn:cnmruvel:zwsbrelt:data";
inline constexpr QStringView ArraysNamespace = u"urn:cnmruvel:zwsbrelt:arrays";
inline constexpr QStringView InterfaceName = u"IZWsBrelt";

// The one HTTP path the application server answers the service on.
inline constexpr QStringView EndpointPath = u"/ZWsBrelt";

inline constexpr QStringView GetEspecificactionByLenguage = u"GetEspecificactionByLenguage";
inline constexpr QStringView Translate = u"Translate";
inline constexpr QStringView Diccionario = u"Diccionario";
inline constexpr QStringView TranslateByAPI = u"TranslateByAPI";

inline constexpr QStringView LangId = u"LangId";
inline constexpr QStringView ProgramId = u"ProgramId";
inline constexpr QStringView ServiceResponseType = u"TServiceResponse";
inline constexpr QStringView Especification = u"Especification";
inline constexpr QStringView ExitCode = u"ExitCode";
inline constexpr QStringView DataIn = u"pDataIN";
inline constexpr QStringView DataOut = u"pDataOUT";
inline constexpr QStringView ErrorText = u"pStError";
inline constexpr QStringView Text = u"Text";
inline constexpr QStringView Source = u"Source";
inline constexpr QStringView Target = u"Target";

inline constexpr QStringView ArrayItem = u"anyType";
inline constexpr QStringView ArrayType = u"ArrayOfanyType";

inline QString soapAction(QStringView operation) {
    return ServiceNamespace.toString() + u'/' + InterfaceName.toString() + u'/' +
           operation.toString();
}
inline QString responseElement(QStringView operation) {
    return operation.toString() + QStringLiteral("Response");
}
inline QString resultMember(QStringView operation) {
    return operation.toString() + QStringLiteral("Result");
}

// The dictionary: per program and language, each translation belongs to one mode, stored as
// ZV_DICCI.MOD_TRAD and named in the dictionary JSON
//   {"texto": {"traducciones": [{"original": "...", "traducido": "..."}, ...]},
//    "etiqueta": {...}, "campo": {...}}
enum class DictionaryMode : int {
    Texto = 0,    // plain texts: captions, hints, items
    Etiqueta = 1, // labels of configured controls
    Campo = 2,    // field names
};
inline constexpr DictionaryMode DictionaryModes[] = {
    DictionaryMode::Texto, DictionaryMode::Etiqueta, DictionaryMode::Campo};

inline QString dictionaryModeName(DictionaryMode mode) {
    switch (mode) {
    case DictionaryMode::Texto:
        return QStringLiteral("texto");
    case DictionaryMode::Etiqueta:
        return QStringLiteral("etiqueta");
    case DictionaryMode::Campo:
        break;
    }
    return QStringLiteral("campo");
}

inline constexpr QStringView TranslationsMember = u"traducciones";
inline constexpr QStringView OriginalMember = u"original";
inline constexpr QStringView TranslatedMember = u"traducido";

} // namespace cnm::brelt
