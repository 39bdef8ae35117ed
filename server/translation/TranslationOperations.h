#pragma once

#include "platform/Exceptions.h"
#include "server/Database.h"

#include <QByteArray>
#include <QString>

namespace cnm::server {

// A request the service cannot take: not a SOAP envelope, an unknown operation, a missing
// member. Answered with a fault of code "Client".
class BadTranslationRequest : public Exception {
    using Exception::Exception;
};

// Answers one SOAP request of the translation contract (BreltContract.h) from the dictionary
// ZV_DICCI and returns the response envelope. The operation is the one the SOAP action names
// (quoted or not) or, when the action is empty, the body's element; both must agree.
//
//   GetEspecificactionByLenguage(LangId, ProgramId): ExitCode 0 and the dictionary JSON of the
//     program in that language, one member per mode that has rows; ExitCode 1 and an empty
//     text when there are none or LangId is not a number.
//   Translate([language, program, text…]): result 0 and, for each text, its plain-text
//     translation of that program, or the item itself (also any item that is not a text);
//     result 1 and pStError for an array
//     without language and program or a language that is not a number.
//   Diccionario([language, program]): result 0 and [mode, original, translated, …] flat;
//     result 1 and pStError when there is no translation or the input is not such an array.
//   TranslateByAPI(Text, Source, Target): the plain-text translation of Text for the language
//     code Target from any program, or Text itself. Source is not read: the originals are the
//     forms' own texts.
//
// Raises BadTranslationRequest for a request it cannot read and EDatabaseError when the
// dictionary cannot be read.
QByteArray answerTranslationRequest(Database& database, const QString& soapAction,
                                    const QByteArray& request);

} // namespace cnm::server
