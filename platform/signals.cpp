#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/keyboard.h"

namespace platform {
namespace {

volatile sig_atomic_t gStopSignal = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];
bool gInstalled = false;

void OnStopSignal(int sig) {
  if (gStopSignal == sig) {
    // Asked twice: give up at once, leaving the terminal as it was found.
    KeyboardRestoreFromSignal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  if (gStopSignal == 0) gStopSignal = sig;
}

}  // namespace

void StopSignalsBegin() {
  if (gInstalled) return;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // No restart: a read waiting on a pipe returns, and the stop is seen.
  sa.sa_flags = 0;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &sa, &gPrevious[i]);
  gInstalled = true;
}

void StopSignalsEnd() {
  if (!gInstalled) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &gPrevious[i], nullptr);
  gInstalled = false;
}

int StopSignal() { return gStopSignal; }

void ClearStopSignal() { gStopSignal = 0; }

}  // namespace platform
