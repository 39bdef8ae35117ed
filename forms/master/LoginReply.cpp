/*
 * Turns the login's reply array into a typed record and works out whether the user may go on.
 * Elements are found by position alone, so the indexes used here must match the order in which the
 * server fills the array. The refusal check reads the raw reply by the same indexes and needs no
 * LoginReply built first.
 */
#include "forms/master/LoginReply.h"

#include "platform/Exceptions.h"
#include "remote/RemoteCall.h"

#include <limits>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

QString textAt(const Variant& reply, int index) {
    return VarToStr(ValOfVarArray(reply, index));
}

bool flagAt(const Variant& reply, int index) {
    return ValOfVarArray(reply, index, false).toBool();
}

// A comma list; an empty text is an empty list, so that codes and names stay aligned.
QStringList listAt(const Variant& reply, int index) {
    const QString text = textAt(reply, index);
    QStringList items;
    // Splitting an empty text would give one empty item, which would pass for a company without a
    // code. Blank items inside a list are kept: "1,,3" gives three items.
    if (text.isEmpty())
        return items;
    for (const QString& item : text.split(u','))
        items.append(item.trimmed());
    return items;
}

} // namespace

LoginReply LoginReply::fromVariant(const Variant& reply) {
    LoginReply result;
    result.engine = textAt(reply, 0);
    result.database = textAt(reply, 1);
    result.server = textAt(reply, 2);
    result.blockedText = textAt(reply, 3);
    result.blocked = flagAt(reply, 4);
    result.reserved = flagAt(reply, 5);
    result.hasCompanies = flagAt(reply, 6);
    result.companyCodes = listAt(reply, 7);
    result.companyNames = listAt(reply, 8);
    result.serverVersion = textAt(reply, 9);
    result.serverDate = textAt(reply, 10);
    result.rights = textAt(reply, 11);
    result.processId = ValOfVarArray(reply, 12, 0).toInt();
    result.dateFormat = textAt(reply, 13);
    // A 16-bit count of the server's; without one the module works with a single thread.
    result.threads =
        qBound(1, ValOfVarArray(reply, 14, 1).toInt(), int(std::numeric_limits<qint16>::max()));
    result.trace = flagAt(reply, 15);
    return result;
}

void checkLoginResult(int result, const QString& serverText) {
    // Result 2 passes whatever the text says and 1 fails even without one. Other values depend on
    // the text: 0 with a blank text passes, 0 with "x" raises.
    const bool accepted = result == 2 || (result != 1 && serverText.trimmed().isEmpty());
    if (!accepted)
        throw Exception(u"Error al iniciar sesión: "_s + serverText);
}

QString accessRefusal(const QString& userCode, const Variant& reply) {
    // Tested before the reply is read, so a blank user code is refused even when the reply blocks
    // nobody.
    if (userCode.trimmed().isEmpty())
        return u"ZuverA"_s + u'\r' + u"No Existe Usuario de Conexión a ZuverA!!"_s;
    if (!flagAt(reply, 4))
        return {};
    const Variant text = ValOfVarArray(reply, 3);
    // A blocked user must get some message, since an empty return means access is allowed; the
    // general text covers a missing or blank element 3.
    if (!text.isString() || text.toString().trimmed().isEmpty())
        return u"ZuverA\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"_s;
    return u"ZuverA\r"_s + text.toString();
}

QString noCompaniesMessage(const QString& userCode) {
    return u"El Usuario "_s + u'"' + userCode + u'"' +
           u" no tiene permisos para la(s) empresa(s) del sistema."_s;
}

} // namespace cnm
