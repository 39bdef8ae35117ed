#pragma once

#include "remote/SDCOMConnection.h"
#include "tests/support/DemoHome.h"

#include <memory>

namespace cnm::test {

// Sets up a connection as the module does, to the in-process server, and logs in; element 12
// of the reply (the process identifier) is returned. Raises when the login is refused.
int connectAndLogIn(SDCOMConnection& connection, const QString& user, const QString& password);

// A logged-in connection to the in-process server on a fresh demo database of its own (a
// temporary base folder), as the module gets it, or on a database the test prepared.
class EmbeddedSession {
public:
    // Logs in as the demo administrator unless another user is named.
    explicit EmbeddedSession(const QString& user = {}, const QString& password = {},
                             const QString& databaseUrl = {});
    ~EmbeddedSession();

    SDCOMConnection& connection() { return *connection_; }
    // Sets up another connection of the module (a form's) and logs it in as this session's user.
    void logIn(SDCOMConnection& other) const;
    QString baseFolder() const { return home_.path(); }
    // Element 12 of the login reply.
    int processId() const { return processId_; }

private:
    DemoHome home_; // first made, last gone: after the connection
    QString user_;
    QString password_;
    std::unique_ptr<SDCOMConnection> connection_;
    int processId_ = 0;
};

} // namespace cnm::test
