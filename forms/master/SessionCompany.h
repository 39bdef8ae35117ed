#pragma once

namespace cnm {

// The company the user works on, chosen in the master form and read by every query of the
// module (0 stands for all the user's companies).
int SessionCompany();
void setSessionCompany(int company);

} // namespace cnm
