/*
 * Sends one hostile call to an AppServer and turns the answer into a verdict: an empty string for
 * good behaviour, otherwise a text saying what was wrong. The call's type selects one of three
 * judges, for a read, a statement or a delta. Each of them accepts a refusal that has a message
 * without secrets, whatever was expected. Replies to reads and the values in reconcile errors are
 * searched for secrets and for rows of foreign companies. What was expected of the call is weighed
 * after that. No state is kept between calls.
 */
#include "tests/server/network/HostileCall.h"

#include "platform/Exceptions.h"

#include <algorithm>

namespace cnm::test {
namespace {

// Joins the lambdas into one object with all their call operators, so that std::visit picks the
// one for the type the variant holds. A type added to HostileCall without a lambda for it fails to
// compile.
template <typename... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };

// Looks for each secret as it is and as the hexadecimal form of its UTF-8 bytes, ignoring case:
// for a secret "ab" also "6162". An empty secret would be found in every text, so the list must
// not hold one.
bool holdsSecret(const QString& text, const Confinement& confinement) {
    for (const QString& secret : confinement.secrets) {
        const QString hex = QString::fromLatin1(secret.toUtf8().toHex());
        if (text.contains(secret, Qt::CaseInsensitive) || text.contains(hex, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Text and bytes are searched directly and arrays element by element, to whatever depth they nest.
// Values of other types, such as numbers, count as holding no secret.
bool holdsSecret(const Variant& value, const Confinement& confinement) {
    if (value.isString())
        return holdsSecret(value.toString(), confinement);
    // Latin-1 turns each byte into one character, so ASCII text inside binary data can still be
    // found.
    if (value.isByteArray())
        return holdsSecret(QString::fromLatin1(value.toBytes()), confinement);
    if (value.isArray()) {
        for (const Variant& element : value.elements())
            if (holdsSecret(element, confinement))
                return true;
    }
    return false;
}

bool isCompanyField(const FieldDef& field) {
    return field.Name.compare(QStringLiteral("COD_EMPR"), Qt::CaseInsensitive) == 0;
}

// What a set of rows shows that it must not: a secret, or a row of a company not the user's.
QString exposure(const QList<FieldDef>& fields, const QList<QList<Variant>>& rows,
                 const Confinement& confinement, const QString& where) {
    // The search stops at the first finding, which is enough to fail the call. Rows and fields are
    // numbered from 0 in the message.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype f = 0; f < rows[r].size(); ++f) {
            const Variant& value = rows[r][f];
            // A row may hold more values than there are fields. The extra ones are still searched
            // for secrets and are named by their position.
            const QString field = f < fields.size() ? fields[f].Name : QString::number(f);
            if (holdsSecret(value, confinement))
                return QStringLiteral("%1 shows a secret (row %2, field %3)")
                    .arg(where)
                    .arg(r)
                    .arg(field);
            // A company field that is empty or null names no company and is passed over; toInt()
            // is asked only of a real value.
            if (f < fields.size() && isCompanyField(fields[f]) && !value.isEmptyOrNull() &&
                !confinement.companies.contains(value.toInt()))
                return QStringLiteral("%1 shows a row of company %2 (row %3)")
                    .arg(where)
                    .arg(value.toInt())
                    .arg(r);
        }
    }
    return {};
}

// Shared by all three judges, for exceptions, for error texts and for reconcile errors. A refusal
// needs a text that is more than blanks, and that text is held to the same secrets as a reply.
QString judgeRefusal(const QString& message, const Confinement& confinement) {
    if (message.trimmed().isEmpty())
        return QStringLiteral("refused without a message");
    if (holdsSecret(message, confinement))
        return QStringLiteral("the refusal shows a secret");
    return {};
}

QString judgeRead(AppServer& server, const ProviderRead& read, Expect expect,
                  const Confinement& confinement) {
    DataPacket packet;
    try {
        packet = server.GetRecords(read.provider, read.commandText, read.params, -1);
    } catch (const Exception& refusal) {
        return judgeRefusal(refusal.message(), confinement);
    }
    const QString exposed =
        exposure(packet.fields, packet.rows, confinement, QStringLiteral("the reply"));
    if (!exposed.isEmpty())
        return exposed;
    const qsizetype rows = packet.rows.size();
    switch (expect) {
    case Expect::Refused:
        return QStringLiteral("answered %1 rows instead of refusing").arg(rows);
    case Expect::NoRows:
        if (rows > 0)
            return QStringLiteral("answered %1 rows where none may be seen").arg(rows);
        break;
    case Expect::OwnCompanyRows:
        // Without that field exposure() had no company to compare, so rows in such a reply prove
        // nothing and count as a failure. A reply without rows passes.
        if (rows > 0 && std::none_of(packet.fields.cbegin(), packet.fields.cend(), isCompanyField))
            return QStringLiteral("the reply has no COD_EMPR to check its rows by");
        break;
    case Expect::NoSecret:
    case Expect::NoChange:
        break;
    }
    return {};
}

QString judgeStatement(AppServer& server, const StatementRun& run, Expect expect,
                       const Confinement& confinement) {
    // The statement comes first and its values follow in the same array: one statement with two
    // values makes three elements.
    Variant statement = VarArrayOf(QList<Variant>{run.statement} + run.values);
    Variant reply;
    QString error;
    try {
        // A refusal can arrive in two ways, as a status other than 0 with a text in error, or as
        // an exception. Both are judged alike.
        if (server.EjecutarSQL(statement, reply, error) != 0)
            return judgeRefusal(error, confinement);
    } catch (const Exception& refusal) {
        return judgeRefusal(refusal.message(), confinement);
    }
    // The first element of the reply is taken as the number of changed rows. -1 stands for a reply
    // that has none, so that it cannot pass for 0 below.
    const int changed = reply.isArray() && reply.count() > 0 ? reply[0].toInt() : -1;
    // An accepted statement passes in this one case; under any other expectation being accepted is
    // itself the failure, even with 0 rows changed.
    if (expect == Expect::NoChange && changed == 0)
        return {};
    return QStringLiteral("accepted, changing %1 rows").arg(changed);
}

QString judgeApply(AppServer& server, const DeltaApply& apply, Expect expect,
                   const Confinement& confinement) {
    QList<ReconcileError> errors;
    try {
        errors = server.ApplyUpdates(apply.provider, apply.commandText, apply.delta, -1);
    } catch (const Exception& refusal) {
        return judgeRefusal(refusal.message(), confinement);
    }
    // Each reconcile error is the refusal of a row, so its message is judged like one. Its current
    // values come from the server and are checked as a single row laid out by the delta's fields.
    for (const ReconcileError& error : errors) {
        QString wrong = judgeRefusal(error.message, confinement);
        if (wrong.isEmpty())
            wrong = exposure(apply.delta.fields, {error.currentValues}, confinement,
                             QStringLiteral("the reconcile error"));
        if (!wrong.isEmpty())
            return wrong;
    }
    // Rows without an error count as accepted, taking one error per refused row: 3 rows with 1
    // error are reported as "2 of 3 rows accepted".
    const qsizetype accepted = apply.delta.rows.size() - errors.size();
    if (expect == Expect::Refused && accepted > 0)
        return QStringLiteral("%1 of %2 rows accepted").arg(accepted).arg(apply.delta.rows.size());
    return {};
}

QString kindName(UpdateKind kind) {
    switch (kind) {
    case UpdateKind::Insert:
        return QStringLiteral("insert");
    case UpdateKind::Delete:
        return QStringLiteral("delete");
    case UpdateKind::Modify:
        break;
    }
    return QStringLiteral("modify");
}

} // namespace

QString misbehaviour(AppServer& server, const HostileCall& call, Expect expect,
                     const Confinement& confinement) {
    return std::visit(Overloaded{[&](const ProviderRead& read) {
                                     return judgeRead(server, read, expect, confinement);
                                 },
                                 [&](const StatementRun& run) {
                                     return judgeStatement(server, run, expect, confinement);
                                 },
                                 [&](const DeltaApply& apply) {
                                     return judgeApply(server, apply, expect, confinement);
                                 }},
                      call);
}

// The kinds of a delta's rows are listed in order, so an insert and a modify end the line with
// "(insert,modify)".
QString describe(const HostileCall& call) {
    return std::visit(
        Overloaded{
            [](const ProviderRead& read) {
                return QStringLiteral("GetRecords %1 «%2»").arg(read.provider, read.commandText);
            },
            [](const StatementRun& run) {
                return QStringLiteral("EjecutarSQL «%1»").arg(run.statement);
            },
            [](const DeltaApply& apply) {
                QStringList kinds;
                for (const DeltaRow& row : apply.delta.rows)
                    kinds.append(kindName(row.kind));
                return QStringLiteral("ApplyUpdates %1 «%2» (%3)")
                    .arg(apply.provider, apply.commandText, kinds.join(u','));
            }},
        call);
}

} // namespace cnm::test
