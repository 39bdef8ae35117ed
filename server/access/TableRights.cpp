/*
 * Decides what a client may read and write, table by table. A write question goes from the table
 * name to its rule, from the rule to the need for that kind of write, and from the need to the
 * user's rights. Reading and company ownership come from the catalogue instead. A table with no
 * rule is closed to writes, so a new writable table needs an entry here.
 */
#include "server/access/TableRights.h"

#include "server/Catalogue.h"

#include <QHash>

namespace cnm::server {
namespace {

using Who = WriteRule::Who;

WriteRule::Need flag(UserRights::Flag needed) {
    return {Who::Flag, needed};
}

const QHash<QString, WriteRule>& rules() {
    // Built once, on the first call, and never changed afterwards, so references into it stay good
    // for callers to keep. Keys must be upper case because the lookup upper-cases the name it is
    // given.
    static const QHash<QString, WriteRule> byTable = [] {
        const WriteRule::Need nobody;
        const WriteRule::Need notAuditor{Who::NotAuditor};
        const WriteRule::Need print = flag(UserRights::Print);
        QHash<QString, WriteRule> result;
        // The PTU records, under the user's nine flags.
        result.insert(
            QStringLiteral("NM_RUVEL"),
            {flag(UserRights::Insert), flag(UserRights::Edit), flag(UserRights::Delete), {}});
        // Notes are every user's own business, except the auditors', who only read.
        for (const char* notes : {"GN_NOTAS", "GN_NFILE", "GN_CONOT"})
            result.insert(QString::fromLatin1(notes), {notAuditor, notAuditor, notAuditor, {}});
        // Word combinations and dynamic reports belong to the print right.
        for (const char* documents : {"GN_CWORD", "GN_DREPO"})
            result.insert(QString::fromLatin1(documents), {print, print, print, {}});
        // The change log takes new rows of the user's own, and keeps them.
        result.insert(QStringLiteral("GN_LOGBO"),
                      {notAuditor, nobody, nobody, QStringLiteral("LOG_USUA")});
        // A client clears the progress rows of its own processes; the server writes them.
        for (const char* progress : {"GN_RGPRO", "GN_TOTRG"})
            result.insert(QString::fromLatin1(progress),
                          {nobody, nobody, {Who::Anyone}, QStringLiteral("COD_USUA")});
        return result;
    }();
    return byTable;
}

bool satisfies(const WriteRule::Need& need, const UserRights& rights) {
    switch (need.who) {
    case Who::Nobody:
        return false;
    case Who::Anyone:
        return true;
    case Who::NotAuditor:
        return rights.type() != u'A';
    case Who::Flag:
        return rights.allows(need.flag);
    }
    return false;
}

} // namespace

const WriteRule::Need& WriteRule::need(WriteKind kind) const {
    switch (kind) {
    case WriteKind::Insert:
        return insert;
    case WriteKind::Update:
        return update;
    case WriteKind::Delete:
        break;
    }
    return remove;
}

// Case and surrounding spaces do not matter: " gn_notas " finds GN_NOTAS. An unknown name gets the
// shared empty rule, whose three needs are Nobody.
const WriteRule& writeRuleOf(const QString& table) {
    static const WriteRule none;
    const auto found = rules().constFind(table.trimmed().toUpper());
    return found == rules().constEnd() ? none : *found;
}

bool mayWrite(const ClientContext& client, const QString& table, WriteKind kind) {
    return satisfies(writeRuleOf(table).need(kind), client.rights);
}

// An unknown table and one kept in a store other than Shared both give false.
bool isClientReadable(const QString& table) {
    const TableDef* def = findTable(table);
    return def && def->store == TableStore::Shared;
}

QStringList hiddenColumns(const QString& table) {
    if (table.trimmed().compare(QStringLiteral("GN_USUAR"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("PAS_MBOX")};
    return {};
}

bool belongsToCompany(const QString& table) {
    const TableDef* def = findTable(table);
    return def && def->column(QStringLiteral("COD_EMPR"));
}

QString writeGrant(const QString& table, WriteKind kind) {
    // Indexed by the enum's value, so the letters must stay in the order Insert, Update, Delete;
    // Update is 1 and gives 'U'.
    static const char letters[] = {'I', 'U', 'D'};
    return table.trimmed().toUpper() + u':' + QLatin1Char(letters[static_cast<int>(kind)]);
}

QStringList writeGrants(const ClientContext& client) {
    QStringList grants;
    // A grant says nothing of userColumn: the limit to the user's own rows is not part of it.
    for (auto it = rules().constBegin(); it != rules().constEnd(); ++it)
        for (WriteKind kind : {WriteKind::Insert, WriteKind::Update, WriteKind::Delete})
            if (satisfies(it->need(kind), client.rights))
                grants.append(writeGrant(it.key(), kind));
    // Hash order can differ between runs; sorting gives the same rights the same list each time.
    grants.sort();
    return grants;
}

} // namespace cnm::server
