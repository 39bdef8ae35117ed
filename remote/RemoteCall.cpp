/*
 * Packs every request into one variant array for the server's Generic method, with the operation's
 * name in element 0, and unpacks the reply, where element 0 holds text and the data starts at
 * element 1. The remote function calls catch the suite's exceptions and turn them into a status
 * and a text, while the file copy lets them through to its caller.
 */
#include "remote/RemoteCall.h"

#include "platform/Exceptions.h"
#include "remote/DCOMConnection.h"

#include <QFile>
#include <QSaveFile>

namespace cnm {
namespace {

// Both exceptions are raised inside the caller's try block, so they come out as status 1 with a
// text and not as exceptions.
AppServer& appServerOf(RecordSource* connection) {
    if (!connection)
        throw Exception(QStringLiteral("There is no connection to the application server"));
    auto* suiteConnection = dynamic_cast<DCOMConnection*>(connection);
    if (!suiteConnection)
        throw Exception(QStringLiteral("The connection reaches no application server"));
    return suiteConnection->appServer();
}

} // namespace

int ExecRemoteFunctionTS(DCOMConnection& DCOMConn, const QString& FunctionName,
                         const Variant& pDataIn, Variant& pDataOut, QString& pStError) {
    return ExecRemoteFunctionTS(static_cast<RecordSource*>(&DCOMConn), FunctionName, pDataIn,
                                pDataOut, pStError);
}

int ExecRemoteFunctionTS(RecordSource* DCOMConn, const QString& FunctionName,
                         const Variant& pDataIn, Variant& pDataOut, QString& pStError) {
    // Cleared before anything can fail: the handler below keeps a text it finds in pStError, so
    // one left from an earlier call would hide the new error.
    pDataOut = Variant();
    pStError.clear();
    try {
        // Only an array is spread over the request. [7, 8] has high bound 1, so n is 2 and three
        // elements go out; a single value that is not an array is not sent.
        const int n = pDataIn.isArray() ? pDataIn.highBound() + 1 : 0;
        QList<Variant> request;
        request.reserve(n + 1);
        request.append(Variant::fromString(FunctionName, varOleStr));
        for (int i = 0; i < n; ++i)
            request.append(pDataIn[i]);
        Variant requestArray = VarArrayOf(request);
        Variant reply;
        const int status = appServerOf(DCOMConn).Generic(requestArray, reply);
        // A reply of [text, 5, 6] has high bound 2 and gives [5, 6]; with the text alone, or no
        // array, the result stays an empty array.
        pDataOut = VarArrayOf({});
        if (reply.isArray()) {
            pStError = reply[0].toString();
            const int m = reply.highBound();
            if (m > 0)
                pDataOut = VarArrayOf(reply.elements().mid(1));
        }
        return status;
    } catch (const Exception& error) {
        // A text already taken from the reply wins over the local one. Quotes in the name are
        // doubled because the name is shown between quotes.
        if (pStError.trimmed().isEmpty())
            pStError = QStringLiteral("Error al llamar la función remota '") +
                       QString(FunctionName).replace(u'\'', QStringLiteral("''")) +
                       QStringLiteral("'\r\nError: ") + error.message();
        return 1;
    }
}

Variant ValOfVarArray(const Variant& Value, int ValIndex, const Variant& DefaultValue) {
    Variant result = DefaultValue.isEmptyOrNull() ? Variant::null() : DefaultValue;
    if (Value.isArray() && !Value.isByteArray() && ValIndex >= 0 && Value.highBound() >= ValIndex &&
        !Value[ValIndex].isEmptyOrNull())
        result = Value[ValIndex];
    return result;
}

bool RecibirArchivo(const QString& serverFile, const QString& localFile, DCOMConnection& connection,
                    QString& error) {
    error.clear();
    Variant request = VarArrayOf({QStringLiteral("GetFile"), serverFile});
    Variant reply;
    const int status = connection.appServer().Generic(request, reply);
    if (status != 0) {
        error = reply.isArray() && reply.count() > 0 ? VarToStr(reply[0]) : QString();
        return false;
    }
    // Status 0 is not enough: the content is element 1, so at least two elements are needed.
    if (!reply.isArray() || reply.count() < 2) {
        error = QStringLiteral("Error: Archivo no recuperado");
        return false;
    }
    const QByteArray bytes = reply[1].toBytes();
    // Written aside and renamed, so that a reader never sees half a file.
    QSaveFile file(localFile);
    // The order counts: commit runs only after a complete write. On a failure QSaveFile drops its
    // temporary file and an existing local file keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("No se pudo escribir el archivo %1: %2")
                            .arg(localFile, file.errorString()));
    return true;
}

} // namespace cnm
