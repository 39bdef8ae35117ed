#pragma once

#include "platform/Variant.h"
#include "server/RemoteFunctions.h"

#include <QList>
#include <QString>
#include <optional>

namespace cnm::server {

// What the client asks to mail: the statement of its PTU grid, its company, the company's
// currency text, its user, the process its progress window follows, and whether the employees'
// institutional address is used instead of their own.
struct MailingRequest {
    QString statement;
    int company = 0;
    QString currency;
    QString user;
    int processId = 0;
    bool institutional = false;

    // The six arguments in that order; the reason in Spanish when they do not fit.
    static MailingRequest fromArguments(const QList<Variant>& arguments);
};

// Runs the client's statement as every client statement runs, renders the settlement
// statement of each PTU record it returns and mails it to the employee, writing the progress
// as it goes. Returns the mailing log, one line per record: sent, skipped as sent before, or
// why not. Raises Exception only for what stops the whole request before any record (another
// company or user, no print right, a statement that fails or returns no PTU records' keys).
QString mailStatements(ServerSession& session, const MailingRequest& request);

// "EnviarEmail" [statement, company, currency, user, process, institutional] -> [log].
void registerMailFunctions(RemoteFunctions& functions);

} // namespace cnm::server
