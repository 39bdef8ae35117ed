#pragma once

#include <QString>

namespace cnm {

// The name of this machine as the audit records give it: the COMPUTERNAME setting of the
// environment when set, else the host name.
QString localMachineName();

// The first address of this host that is not a loopback address, IPv4 before IPv6;
// "127.0.0.1" when the host has no other.
QString localMachineAddress();

} // namespace cnm
