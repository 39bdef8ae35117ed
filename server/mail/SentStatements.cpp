#include "server/mail/SentStatements.h"

#include "server/SqlQuery.h"
#include "server/mail/MailProgress.h"

namespace cnm::server {
namespace {

const QString keyCondition =
    QStringLiteral("COD_EMPR = ? AND ANO_PROC = ? AND COD_EMPL = ? AND NRO_CONT = ? AND "
                   "TIP_LIQU = ? AND SEC_LIQU = ? AND DIG_ESTA = ? AND EML_DEST = ?");

QVariantList keyValues(const SentStatement& sent) {
    return {sent.company,         sent.year,     sent.employee, sent.contract,
            sent.liquidationType, sent.sequence, sent.digest,   sent.address.toLower()};
}

} // namespace

std::optional<QDateTime> SentStatements::sentAt(const QSqlDatabase& db, const SentStatement& sent) {
    QSqlQuery query =
        runQuery(db, QStringLiteral("SELECT FEC_ENVI FROM ZV_CORRE WHERE %1").arg(keyCondition),
                 keyValues(sent));
    if (!query.next())
        return std::nullopt;
    const QVariant when = query.value(0);
    return when.typeId() == QMetaType::QDateTime
               ? when.toDateTime()
               : QDateTime::fromString(when.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void SentStatements::record(const QSqlDatabase& db, const SentStatement& sent, const QString& user,
                            const QString& messageId) {
    runQuery(db,
             QStringLiteral("INSERT INTO ZV_CORRE (COD_EMPR, ANO_PROC, COD_EMPL, NRO_CONT, "
                            "TIP_LIQU, SEC_LIQU, DIG_ESTA, EML_DEST, FEC_ENVI, COD_USUA, MSG_IDEN) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             keyValues(sent) + QVariantList{storedNow(), user, messageId.left(255)});
}

} // namespace cnm::server
