#pragma once

#include "platform/DateTime.h"

#include <QString>

namespace cnm {

class DCOMConnection;

// Elapsed time as days, hours, minutes and whole seconds: "1D:2H:3M:4S.".
QString FormatearTiempoTranscurrido(DateTime Ahora, DateTime Inicio);

// Deletes a process's progress rows (GN_RGPRO, then GN_TOTRG) through the server's EjecutarSQL.
// A refusal raises "Error al Borrar el Registro del Proceso: " + the server's text, and the
// second table is then left alone. The server deletes only rows of the session's own user.
void BorrarRegistroProceso(DCOMConnection& connection, qint16 CodEmpr, const QString& CodProg,
                           const QString& CodUsua, int IdProc);

} // namespace cnm
