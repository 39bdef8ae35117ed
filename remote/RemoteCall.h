#pragma once

#include "platform/Variant.h"

#include <QString>

namespace cnm {

class DCOMConnection;
class RecordSource;

// Calls the server function `FunctionName` through the server's Generic method with the
// request [FunctionName, pDataIn...]. Results come back in pDataOut (always an array, possibly
// empty) and the server's error text in pStError. Failures of the suite's exception class never
// escape: they give status 1 and, when the server said nothing, a text naming the function.
int ExecRemoteFunctionTS(DCOMConnection& DCOMConn, const QString& FunctionName,
                         const Variant& pDataIn, Variant& pDataOut, QString& pStError);
// The same call on the generic connection a client dataset names as its remote server. Only the
// suite's connections reach an application server: any other source, or none, gives status 1
// and the text naming the function, like any failure on this side.
int ExecRemoteFunctionTS(RecordSource* DCOMConn, const QString& FunctionName,
                         const Variant& pDataIn, Variant& pDataOut, QString& pStError);

// Element ValIndex of a variant array when it exists and is neither Empty nor Null; else the
// default (Null when the default itself is Empty or Null).
Variant ValOfVarArray(const Variant& Value, int ValIndex, const Variant& DefaultValue = Variant());

// Copies a file of the server into a local file. Communication failures propagate; a refusal
// of the server gives false and its text.
bool RecibirArchivo(const QString& serverFile, const QString& localFile, DCOMConnection& connection,
                    QString& error);

} // namespace cnm
