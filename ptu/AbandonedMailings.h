#pragma once

#include <memory>

namespace cnm {

class TThLiquidador;

// Mailing threads that the form stopped waiting for. Each frees its connection and is deleted
// when its call returns; until then the module must not go away under it.
void AdoptAbandonedMailing(std::unique_ptr<TThLiquidador> worker);

// For the module's unload: waits for the threads still in their call, all together at most as
// long as a call to the server may take. One that is still running then is left to end on its
// own, and the module's code stays loaded for it, so that unloading never crashes it.
void WaitForAbandonedMailings();

// Threads adopted and not yet ended.
int AbandonedMailingsRunning();

} // namespace cnm
