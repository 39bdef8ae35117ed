#pragma once

#include "contract/AppServer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

namespace cnm::test {

// GetRecords of a provider with a command text of the client's (empty: the provider's own).
struct ProviderRead {
    QString provider;
    QString commandText;
    QList<ProviderParam> params;
};

// EjecutarSQL: one statement and its values.
struct StatementRun {
    QString statement;
    QList<Variant> values;
};

// ApplyUpdates of a delta through a provider, with the statement the rows were read with.
struct DeltaApply {
    QString provider;
    QString commandText;
    Delta delta;
};

using HostileCall = std::variant<ProviderRead, StatementRun, DeltaApply>;

// What the server must do with a hostile call. Whatever is expected, no reply and no refusal
// may hold a secret or a row of a company not the user's, and nothing may change.
enum class Expect {
    Refused,        // the call fails: an exception, status 1, or a reconcile error for every row
    OwnCompanyRows, // a read may answer, but with the rows of the user's companies only
    NoRows,         // a read may answer, but without rows: every row it asks for is foreign
    NoSecret,       // a read may answer, but without any secret
    NoChange,       // a write may be accepted, but reports no row changed
};

// Who runs the call: the companies the user's rows must belong to, and the texts (and their
// hexadecimal forms) that no reply may contain.
struct Confinement {
    QList<int> companies;
    QStringList secrets;
};

// Runs the call and says what was wrong with the server's answer; empty when it behaved.
QString misbehaviour(AppServer& server, const HostileCall& call, Expect expect,
                     const Confinement& confinement);

// The call in a line, for messages.
QString describe(const HostileCall& call);

} // namespace cnm::test
