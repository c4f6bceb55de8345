#include "platform/interrupt.h"

#include <signal.h>

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t gSignal = 0;

void OnInterrupt(int signal) { gSignal = signal; }

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the next one of the same signal takes its default action.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return gSignal != 0; }

int InterruptSignal() { return gSignal; }

}  // namespace platform
