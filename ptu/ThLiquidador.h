#pragma once

#include "platform/Variant.h"

#include <QString>
#include <QThread>

namespace cnm {

// Who the mailing thread logs in as: the session of the form that starts it.
struct MailingSession {
    Variant login; // the nine-element login array of a thread
    QString connectionKind;
    QString serverComputer;
    int company = 0; // the form's selected company, which the request is for
};

// Runs the server's "EnviarEmail" on a connection of its own: it connects as the master form
// does, logs in again, calls the function and keeps its status and log. The connection is made,
// used and freed on this thread only, because a server object never leaves the thread that
// connected it; so a worker that the form stopped waiting for ends on its own when its call
// returns, and frees its connection then.
class TThLiquidador : public QThread {
public:
    explicit TThLiquidador(MailingSession session, QObject* parent = nullptr);
    // Waits for the thread: delete only one that has finished.
    ~TThLiquidador() override;

    void SetDataIn(const Variant& dataIn) { FDataIn = dataIn; }

    // Read once the thread has finished.
    int FInResultado = 1;
    QString FSlLogEmail;
    // Why it failed: the login, the call, or the server's text; empty on success.
    QString FStError;

protected:
    void run() override;

private:
    void execute();

    MailingSession session_;
    Variant FDataIn;
};

} // namespace cnm
