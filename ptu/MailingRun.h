#pragma once

#include "ptu/ThLiquidador.h"

#include <QString>

class QWidget;

namespace cnm {

class DCOMConnection;

// What the PTU form hands to the e-mailing of its statements.
struct StatementMailing {
    DCOMConnection* connection = nullptr; // the form's, for the progress and its registration
    MailingLogin login;                   // the mailing thread's own session
    QString statement;                    // the form's PTU query
    QString currency;                     // the company's currency text
    int processId = 0;                    // the form's session process, keying the progress
    bool institutional = false;           // the employees' institutional addresses
    int recordCount = 0;                  // records in the form's grid
};

// Has the server mail every statement of the form's query while the form waits with the
// server's progress on screen, then shows the server's mailing log. Every error is shown to the
// user as the e-mailing's; the progress registration is deleted however the run ends.
void EnviarCorreoPdf(QWidget& owner, const StatementMailing& mailing);

} // namespace cnm
