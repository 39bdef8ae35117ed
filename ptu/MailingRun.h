#pragma once

#include "ptu/ThLiquidador.h"

#include <QString>
#include <chrono>

class QWidget;

namespace cnm {

class DCOMConnection;

// What the PTU form hands to the e-mailing of its statements.
struct StatementMailing {
    DCOMConnection* connection = nullptr; // the form's, for the progress and its registration
    MailingSession session;               // the mailing thread's own
    QString userCode;
    QString statement;          // the form's PTU query
    QString currency;           // the company's currency text
    int processId = 0;          // the form's session process, keying the progress
    bool institutional = false; // the employees' institutional addresses
    int recordCount = 0;        // records in the form's grid
};

// Has the server mail every statement of the form's query while the form waits with the
// server's progress on screen, then shows the server's mailing log. Every error, the server's
// refusal too, is shown to the user as the e-mailing's; the progress registration is deleted
// however the run ends.
void EnviarCorreoPdf(QWidget& owner, const StatementMailing& mailing);

// How often the wait checks the server's progress: every 10 s, shorter in tests.
void SetMailingCheckInterval(std::chrono::milliseconds interval);

} // namespace cnm
