#include "rez/stopsignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace rez {

namespace {

// Written by the handler, read by every job: a lock-free atomic is safe in
// both places.
std::atomic<int> gStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

// One slot per temporary file open at once: the jobs keep at most twice as
// many files under way as there are threads (jobs.h), and -j allows 4096.
constexpr int kSlots = 2 * 4096;
constexpr size_t kPathRoom = 4096;
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> ready{false};  // the path is complete
  char path[kPathRoom];
};
constinit Slot gSlots[kSlots];  // in zeroed memory: no page is touched until used

void OnSignal(int signal) {
  int none = 0;
  if (gStop.compare_exchange_strong(none, signal)) return;
  for (Slot& slot : gSlots) {
    if (slot.ready.load()) ::unlink(slot.path);
  }
  ::_exit(128 + signal);
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
  // A closed pipe, or a file past the size limit, shows as a failed write
  // (whose output is then removed), not as the end of the process.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal() { return gStop.load(); }

int RegisterTemporary(const std::string& path) {
  if (path.size() >= kPathRoom) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!gSlots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].ready.store(true);
    return i;
  }
  return -1;
}

void UnregisterTemporary(int slot) {
  if (slot < 0) return;
  gSlots[slot].ready.store(false);
  gSlots[slot].taken.store(false);
}

}  // namespace rez
