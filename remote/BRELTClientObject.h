#pragma once

#include "platform/Variant.h"

#include <QString>

namespace cnm {

// The client of the caption translation web service IZWsBrelt (contract in BreltContract.h).
// Every call posts one SOAP request to URL; an empty URL means the development address of the
// setting CNMRUVEL_TRANSLATION_DEV_URL. Other settings: CNMRUVEL_TRANSLATION_TIMEOUT_MS (the
// whole call, default 4000; connecting gets half of it) and CNMRUVEL_TRANSLATION_CA (a PEM file
// of the authority of the service's certificate, when it is not a system one).
//
// The calls never raise: every failure (no address, no connection, a certificate refused, the
// time-out, an HTTP error, a SOAP fault, an answer that does not follow the contract) gives
// status 1 and its message in pStError.
class TBRELTClientObject {
public:
    QString URL;

    // pDataIN = [language code, program name]. Status 0 with pDataOUT[0] = the dictionary JSON;
    // status 2 (pDataOUT[0] left Empty, pStError naming the code) when the service answers
    // with a non-zero exit code, meaning it has no dictionary for them.
    int Especificacion(const Variant& pDataIN, Variant& pDataOUT, QString& pStError);
    // Operation Translate: pDataIN = [language code, program, text…] → the translated texts.
    int Traducir(const Variant& pDataIN, Variant& pDataOUT, QString& pStError);
    // Operation Diccionario: pDataIN = [language code, program] → [mode, original, translated…].
    int Diccionario(const Variant& pDataIN, Variant& pDataOUT, QString& pStError);

private:
    int arrayOperation(QStringView operation, const Variant& pDataIN, Variant& pDataOUT,
                       QString& pStError);
};

} // namespace cnm
