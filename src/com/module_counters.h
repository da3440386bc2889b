// The COM module's two counters, both 0 at load: the live objects of this
// server (class factories, clients, wrappers) and the locks taken with
// LockServer. Changed only atomically, so any thread may call these.
#pragma once

namespace klyra::com {

void CountObjectMade();
void CountObjectGone();
void LockModule();
void UnlockModule();
// True while an object of the server exists or a lock is held.
bool ModuleInUse();

}  // namespace klyra::com
