/*
 * Turns a session's engine code into status text and a panel colour; both functions compare the
 * code exactly, so "ora" counts as an unknown engine.
 */
#include "forms/master/StatusLine.h"

namespace cnm {

using namespace Qt::Literals::StringLiterals;

QString statusLineText(const QString& engine, const QString& database, const QString& server,
                       const QString& connectionKind) {
    // With "ORA" and database "nomina" this gives "  Base :  Servidor : nomina": the base stays
    // blank and the server argument is not used.
    const QString place = engine == u"ORA"_s
                              ? u"  Base :"_s + u"  Servidor : "_s + database
                              : u"  Base :"_s + database + u"  Servidor : "_s + server;
    return u"    Motor :"_s + engine + place + u"     Protocolo: "_s + connectionKind;
}

QColor engineColor(const QString& engine, bool trace) {
    // The suite's clYellow, clRed, clBlue, clGreen and clSilver.
    if (trace)
        return QColor(255, 255, 0);
    if (engine == u"ORA"_s)
        return QColor(255, 0, 0);
    if (engine == u"MSSQL"_s)
        return QColor(0, 0, 255);
    if (engine == u"PG"_s)
        return QColor(0, 128, 0);
    return QColor(192, 192, 192);
}

} // namespace cnm
