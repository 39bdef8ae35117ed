#pragma once

#include "server/access/ClientContext.h"

#include <QString>
#include <QStringList>

namespace cnm::server {

enum class WriteKind { Insert, Update, Delete };

// Who may write a table of the server, kind by kind. Both engines enforce these rules for
// client work, and the providers check them first for a clear message.
struct WriteRule {
    enum class Who { Nobody, Anyone, NotAuditor, Flag };
    struct Need {
        Who who = Who::Nobody;
        UserRights::Flag flag = UserRights::Edit; // for Who::Flag
    };
    Need insert;
    Need update;
    Need remove;
    // When set, a change may only touch rows whose column holds the user's own code.
    QString userColumn;

    const Need& need(WriteKind kind) const;
};

// The rule of a table by name (case-insensitive); Nobody writes a table without one.
const WriteRule& writeRuleOf(const QString& table);

bool mayWrite(const ClientContext& client, const QString& table, WriteKind kind);

// The tables clients may read and, for each, the columns they may not (secrets).
bool isClientReadable(const QString& table);
QStringList hiddenColumns(const QString& table);

// The tables whose rows belong to a company (they have COD_EMPR): each client sees and
// writes only the rows of its own companies.
bool belongsToCompany(const QString& table);

// Table + kind codes ("NM_RUVEL:I") of everything the client may write, as the engines read it.
QStringList writeGrants(const ClientContext& client);
QString writeGrant(const QString& table, WriteKind kind);

} // namespace cnm::server
