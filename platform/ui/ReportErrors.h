#pragma once

#include <functional>

namespace cnm {

// Runs what the user asked for from a control's event handler, where nothing may raise: an
// error is shown through the dialogs (a silent abort shows nothing). False when it raised.
bool reportErrors(const std::function<void()>& action);

} // namespace cnm
