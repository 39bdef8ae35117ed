#include "remote/ProcessRegistration.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "remote/DCOMConnection.h"

#include <cmath>

namespace cnm {
namespace {

constexpr qint64 MsPerSecond = 1000;
constexpr qint64 MsPerMinute = 60 * MsPerSecond;
constexpr qint64 MsPerHour = 60 * MsPerMinute;
constexpr qint64 MsPerDay = 24 * MsPerHour;

QString deleteStatement(const char* table) {
    return QStringLiteral(" DELETE FROM %1  WHERE (UPPER(COD_PROG) = UPPER(:PST_COD_PROG))    AND "
                          "(UPPER(COD_USUA) = UPPER(:PST_COD_USUA))    AND (RMT_IPRO = "
                          ":PIN_RMT_IPRO)    AND (COD_EMPR = :PSM_COD_EMPR) ")
        .arg(QLatin1String(table));
}

} // namespace

QString FormatearTiempoTranscurrido(DateTime Ahora, DateTime Inicio) {
    // Rounded to the millisecond first: a whole hour between two stored times is a fraction of
    // a millisecond short of it in floating point, and must not read as 59 minutes.
    qint64 rest = std::llround((Ahora.days() - Inicio.days()) * DateTime::MillisecondsPerDay);
    const qint64 days = rest / MsPerDay;
    rest -= days * MsPerDay;
    const qint64 hours = rest / MsPerHour;
    rest -= hours * MsPerHour;
    const qint64 minutes = rest / MsPerMinute;
    rest -= minutes * MsPerMinute;
    const qint64 seconds = rest / MsPerSecond;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(days).arg(hours).arg(minutes).arg(seconds);
}

void BorrarRegistroProceso(DCOMConnection& connection, qint16 CodEmpr, const QString& CodProg,
                           const QString& CodUsua, int IdProc) {
    for (const char* table : {"GN_RGPRO", "GN_TOTRG"}) {
        Variant request = VarArrayOf(
            {deleteStatement(table), CodProg, CodUsua, IdProc, Variant::fromSmallint(CodEmpr)});
        Variant reply;
        QString error;
        if (connection.appServer().EjecutarSQL(request, reply, error) != 0)
            throw Exception(QStringLiteral("Error al Borrar el Registro del Proceso: ") + error);
    }
}

} // namespace cnm
