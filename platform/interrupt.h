// Ctrl-C (SIGINT) and termination requests (SIGTERM) turned into a flag that
// a long-running program polls, so that it can stop at a safe point and
// leave its files consistent instead of dying in the middle of a write.
#pragma once

namespace platform {

// Installs the handlers. Each handler acts once: a second Ctrl-C ends the
// process the usual way, for a user who will not wait.
void CatchInterrupts();
// True once SIGINT or SIGTERM arrived after CatchInterrupts.
bool InterruptRequested();
// The signal that arrived (SIGINT or SIGTERM), or 0.
int InterruptSignal();

}  // namespace platform
