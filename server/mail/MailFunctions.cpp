#include "contract/LongServerProcesses.h"
#include "server/mail/StatementMailing.h"

namespace cnm::server {

void registerMailFunctions(RemoteFunctions& functions) {
    functions.add(EnviarEmailFunction, [](ServerSession& session, const QList<Variant>& arguments) {
        const QString log = mailStatements(session, MailingRequest::fromArguments(arguments));
        return RemoteResult{0, {}, {Variant(log)}};
    });
}

} // namespace cnm::server
