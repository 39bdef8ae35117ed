#pragma once

#include "contract/SessionArguments.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace cnm {

// What the host hands the module, and how the host itself runs.
struct HostOptions {
    SessionArguments session;
    QString modulePath;     // libCNmRuvel.so; default beside the host, else where installed
    QString screenshotPath; // save the first window here once it is shown
    bool quitAfterStart = false;
    // Enter the module at once, without the login dialog, when the user and the password are
    // given.
    bool skipLoginDialog = false;
};

// The options to run with, or none once the help text (exit code 0) or an error (exit code 2)
// has been printed.
struct HostCommandLine {
    std::optional<HostOptions> options;
    int exitCode = 0;
};

// Parses the command line. The password comes from --password-stdin, else from the environment
// variable CNMRUVEL_PASSWORD, so that it need not stand in the process list; --password is
// accepted too.
HostCommandLine ParseHostOptions(const QStringList& arguments);

} // namespace cnm
