#include "platform/signals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/keyboard.h"

namespace platform {
namespace {

// The first stop and when it came, on the monotonic clock. The handler
// runs with every stop signal blocked, so it never interrupts itself.
volatile sig_atomic_t gStopSignal = 0;
volatile sig_atomic_t gStopSeconds = 0;
volatile sig_atomic_t gStopNanoseconds = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];
bool gInstalled = false;

// A stop signal this long after the first gives up on the stop.
constexpr long kGiveUpNanoseconds = 1000000000L;

void OnStopSignal(int sig) {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  if (gStopSignal == 0) {
    gStopSeconds = static_cast<sig_atomic_t>(now.tv_sec);
    gStopNanoseconds = static_cast<sig_atomic_t>(now.tv_nsec);
    gStopSignal = sig;
    return;
  }
  const long long since = (static_cast<long long>(now.tv_sec) - gStopSeconds) * 1000000000LL +
                          (now.tv_nsec - gStopNanoseconds);
  if (since < kGiveUpNanoseconds) return;
  // Asked again while still stopping: give up at once, leaving the terminal
  // as it was found.
  KeyboardRestoreFromSignal();
  ::signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

}  // namespace

void StopSignalsBegin() {
  if (gInstalled) return;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : kStopSignals) sigaddset(&sa.sa_mask, s);
  // No restart: a read or an open waiting on a pipe returns, and the stop is
  // seen.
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
