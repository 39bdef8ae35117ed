#pragma once

#include "contract/SessionArguments.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace cnm {

// What the host hands the module, and how the host itself runs.
struct HostOptions {
    SessionArguments session;
    QString modulePath;     // libCNmRuvel.so; default beside the host
    QString screenshotPath; // save the window here once it is shown
    bool quitAfterStart = false;
};

// Parses the command line. The password comes from --password-stdin, else from the environment
// variable CNMRUVEL_PASSWORD, so that it need not stand in the process list; --password is
// accepted too. Returns nullopt after printing the error or the help text.
std::optional<HostOptions> ParseHostOptions(const QStringList& arguments);

} // namespace cnm
