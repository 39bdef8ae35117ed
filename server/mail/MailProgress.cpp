#include "server/mail/MailProgress.h"

#include "server/SqlQuery.h"

#include <QDateTime>

namespace cnm::server {

const QString MailProgress::program = QStringLiteral("ZNmRuvel");

QString storedNow() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

MailProgress::MailProgress(Database& database, int company, int processId, QString user, int total)
    : company_(company), processId_(processId), user_(std::move(user)), total_(total) {
    inTransaction(database, [&](QSqlDatabase& db) {
        for (const char* table : {"GN_RGPRO", "GN_TOTRG"})
            runQuery(db,
                     QStringLiteral("DELETE FROM %1 WHERE RMT_IPRO = ? AND COD_EMPR = ? AND "
                                    "UPPER(COD_USUA) = UPPER(?) AND UPPER(COD_PROG) = UPPER(?)")
                         .arg(QLatin1String(table)),
                     {processId_, company_, user_, program});
        runQuery(db,
                 QStringLiteral("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_USUA, COD_PROG, "
                                "NRO_REGI, NUM_RGPR, DES_RGPR, FEC_RGPR) "
                                "VALUES (?, ?, ?, ?, 0, ?, ?, ?)"),
                 {processId_, company_, user_, program, total_,
                  QStringLiteral("Envío de liquidaciones por correo"), storedNow()});
        runQuery(db,
                 QStringLiteral("INSERT INTO GN_TOTRG (RMT_IPRO, COD_EMPR, COD_USUA, COD_PROG, "
                                "NRO_REGI, NUM_RGPR, FEC_RGPR) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                 {processId_, company_, user_, program, total_, storedNow()});
    });
}

void MailProgress::advance(QSqlDatabase& db, double employee, const QString& name) {
    const int done = done_ + 1;
    const QString now = storedNow();
    const QVariantList key{processId_, company_, user_, program};
    runQuery(db,
             QStringLiteral("UPDATE GN_RGPRO SET COD_EMPL = ?, NOM_EMPL = ?, NRO_REGI = ?, "
                            "FEC_RGPR = ? WHERE RMT_IPRO = ? AND COD_EMPR = ? AND COD_USUA = ? "
                            "AND COD_PROG = ?"),
             QVariantList{employee, name.left(128), done, now} + key);
    runQuery(db,
             QStringLiteral("UPDATE GN_TOTRG SET NRO_REGI = ?, FEC_RGPR = ? WHERE RMT_IPRO = ? "
                            "AND COD_EMPR = ? AND COD_USUA = ? AND COD_PROG = ?"),
             QVariantList{done, now} + key);
    done_ = done;
}

} // namespace cnm::server
