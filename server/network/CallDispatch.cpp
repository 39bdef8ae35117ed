/*
 * Turns a method name and a list of Variants into a call on an AppServer. A table maps each name
 * to an argument count and a lambda that converts the arguments, makes the call and wraps its
 * result. dispatchCall looks up the name, checks the count and only then runs the lambda, an order
 * the lambdas rely on because they index the list without checking its size.
 */
#include "server/network/CallDispatch.h"

#include <QHash>
#include <functional>

namespace cnm::server::network {
namespace {

// argumentCount has to cover the highest index that call uses.
struct Method {
    int argumentCount;
    std::function<Variant(AppServer&, QList<Variant>&)> call;
};

// Every by-reference QString goes through a local and back into its argument.
const QHash<QString, Method>& methods() {
    // Built on the first use, in an initialisation that C++ makes thread-safe, and const
    // afterwards, so concurrent calls read it without a lock.
    static const QHash<QString, Method> table{
        {QStringLiteral("Generic"),
         {2, [](AppServer& s, QList<Variant>& a) { return Variant(s.Generic(a[0], a[1])); }}},
        {QStringLiteral("Set_Appserver"),
         {2,
          [](AppServer& s, QList<Variant>& a) {
              s.Set_Appserver(a[0].toString(), a[1].toString());
              return Variant();
          }}},
        {QStringLiteral("ProgramLogin"),
         {3,
          [](AppServer& s, QList<Variant>& a) {
              QString error = a[2].toString();
              const int result = s.ProgramLogin(a[0], a[1], error);
              // Reached only when the call returns: after an exception the argument still holds
              // what the caller sent.
              a[2] = error;
              return Variant(result);
          }}},
        {QStringLiteral("EjecutarSQL"),
         {3,
          [](AppServer& s, QList<Variant>& a) {
              QString error = a[2].toString();
              const int result = s.EjecutarSQL(a[0], a[1], error);
              a[2] = error;
              return Variant(result);
          }}},
        {QStringLiteral("BuscarFechaServidor"),
         {0, [](AppServer& s, QList<Variant>&) { return s.BuscarFechaServidor(); }}},
        {QStringLiteral("AsignaEmpresa"),
         {1,
          [](AppServer& s, QList<Variant>& a) {
              s.AsignaEmpresa(a[0]);
              return Variant();
          }}},
        {QStringLiteral("ActualizarSalidas"),
         {1,
          [](AppServer& s, QList<Variant>& a) {
              s.ActualizarSalidas(a[0].toString());
              return Variant();
          }}},
        {QStringLiteral("GenerarReporteWeb"),
         {3,
          [](AppServer& s, QList<Variant>& a) {
              QString text = a[2].toString();
              const int result = s.GenerarReporteWeb(a[0], a[1], text);
              a[2] = text;
              return Variant(result);
          }}},
        {QStringLiteral("BuscarPathProgramaArreglo"),
         {5,
          [](AppServer& s, QList<Variant>& a) {
              QString first = a[2].toString();
              QString second = a[3].toString();
              s.BuscarPathProgramaArreglo(a[0], a[1].toString(), first, second, a[4]);
              a[2] = first;
              a[3] = second;
              return Variant();
          }}},
    };
    return table;
}

} // namespace

Variant dispatchCall(AppServer& server, const QString& method, QList<Variant>& arguments) {
    const auto found = methods().constFind(method);
    // The match is exact and case-sensitive, so "generic" does not find "Generic". The error
    // quotes at most 100 characters of a name that can be of any length.
    if (found == methods().constEnd())
        throw UnknownMethodError(QStringLiteral("Método desconocido: %1").arg(method.left(100)));
    // Extra arguments are refused as well as missing ones: ProgramLogin with two would otherwise
    // read a[2] past the end.
    if (arguments.size() != found->argumentCount)
        throw ArgumentCountError(QStringLiteral("%1 espera %2 argumentos y recibió %3")
                                     .arg(method)
                                     .arg(found->argumentCount)
                                     .arg(arguments.size()));
    return found->call(server, arguments);
}

} // namespace cnm::server::network
