#include "recording/audiolibraries.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

// The build reads both sonames from the libraries it found.
#if !defined(VCTOOL_SNDFILE_SONAME) || !defined(VCTOOL_SOXR_SONAME)
#error "VCTOOL_SNDFILE_SONAME and VCTOOL_SOXR_SONAME name the libraries to load"
#endif

namespace {

struct Loader {
  std::mutex mutex;
  const char* sndfileFile = VCTOOL_SNDFILE_SONAME;
  const char* soxrFile = VCTOOL_SOXR_SONAME;
  bool tried = false;
  bool loaded = false;
  AudioLibraries table{};
  std::string error;  // why the load failed
  // The table once loaded, read without the lock: every file a job opens
  // asks for it, from every thread.
  std::atomic<const AudioLibraries*> ready{nullptr};
};

Loader& TheLoader() {
  static Loader loader;
  return loader;
}

std::string LoaderError() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error of the dynamic loader";
}

template <typename Function>
bool Resolve(void* library, const char* name, Function* function, std::string* error) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) {
    *error = LoaderError();
    return false;
  }
  *function = reinterpret_cast<Function>(symbol);
  return true;
}

// The member and the symbol share their name, written once.
#define VCTOOL_RESOLVE(library, function) Resolve(library, #function, &table->function, error)
#define VCTOOL_RESOLVE_SOXR(function) Resolve(soxr, #function, &table->soxr.function, error)

bool Load(const char* sndfileFile, const char* soxrFile, AudioLibraries* table, std::string* error) {
  // Every symbol now, so that a library lacking one fails here and not in
  // the middle of a run. The handles are never closed: the functions are in
  // use until the process ends.
  void* sndfile = ::dlopen(sndfileFile, RTLD_NOW | RTLD_LOCAL);
  if (sndfile == nullptr) {
    *error = LoaderError();
    return false;
  }
  void* soxr = ::dlopen(soxrFile, RTLD_NOW | RTLD_LOCAL);
  if (soxr == nullptr) {
    *error = LoaderError();
    return false;
  }
  return VCTOOL_RESOLVE(sndfile, sf_open_fd) && VCTOOL_RESOLVE(sndfile, sf_close) &&
         VCTOOL_RESOLVE(sndfile, sf_command) && VCTOOL_RESOLVE(sndfile, sf_error) &&
         VCTOOL_RESOLVE(sndfile, sf_strerror) && VCTOOL_RESOLVE(sndfile, sf_readf_float) &&
         VCTOOL_RESOLVE(sndfile, sf_readf_short) && VCTOOL_RESOLVE_SOXR(soxr_io_spec) &&
         VCTOOL_RESOLVE_SOXR(soxr_quality_spec) && VCTOOL_RESOLVE_SOXR(soxr_runtime_spec) &&
         VCTOOL_RESOLVE_SOXR(soxr_create) && VCTOOL_RESOLVE_SOXR(soxr_process) && VCTOOL_RESOLVE_SOXR(soxr_delete);
}

#undef VCTOOL_RESOLVE
#undef VCTOOL_RESOLVE_SOXR

}  // namespace

// The one open at a time. An open holds it for tens of microseconds
// (libsndfile allocates and clears a large record and parses the header
// in a few dozen small reads and seeks), and a prompt set's jobs open a
// file every millisecond or so each: on every core the lock is held about
// half the time, and an open that finds it taken queues behind two or
// three others. Behind a mutex, every such open put its thread to sleep,
// and waking it again took longer than the open itself. A waiting thread
// keeps looking for as long as a few opens take, and sleeps only then (as
// it must when the holder has lost its processor to other work). Between
// looks it tells the processor that it only waits: looks at full speed
// kept the lock's line busy for the holder and the thread that took it
// next, and took the core's shared resources from whatever shares it (on
// a virtual machine, perhaps another of its processors).
class OpeningLock {
 public:
  OpeningLock() {
    if (TryTake()) return;
    const auto until = std::chrono::steady_clock::now() + kLooking;
    do {
      for (int looks = 0; looks < 16; ++looks) {
        WaitAMoment();
        if (TryTake()) return;
      }
    } while (std::chrono::steady_clock::now() < until);
    while (state_.exchange(kHeldAndAwaited, std::memory_order_acquire) != kFree) state_.wait(kHeldAndAwaited);
  }
  ~OpeningLock() {
    if (state_.exchange(kFree, std::memory_order_release) == kHeldAndAwaited) state_.notify_one();
  }
  OpeningLock(const OpeningLock&) = delete;
  OpeningLock& operator=(const OpeningLock&) = delete;

 private:
  static bool TryTake() {
    int free = kFree;
    return state_.load(std::memory_order_relaxed) == kFree &&
           state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire);
  }
  // The processor's spin-wait hint, where it has one.
  static void WaitAMoment() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || (defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH >= 7)
    __asm__ __volatile__("yield");
#endif
  }

  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kHeldAndAwaited = 2;  // someone may sleep on it
  static constexpr std::chrono::microseconds kLooking{200};
  static inline std::atomic<int> state_{kFree};
};

const AudioLibraries* LoadAudioLibraries(std::string* error) {
  Loader& loader = TheLoader();
  if (const AudioLibraries* table = loader.ready.load(std::memory_order_acquire)) return table;
  const std::lock_guard<std::mutex> lock(loader.mutex);
  if (!loader.tried) {
    loader.tried = true;
    loader.loaded = Load(loader.sndfileFile, loader.soxrFile, &loader.table, &loader.error);
    if (loader.loaded) loader.ready.store(&loader.table, std::memory_order_release);
  }
  if (!loader.loaded) {
    *error = loader.error;
    return nullptr;
  }
  return &loader.table;
}

SNDFILE* OpenSoundFile(const AudioLibraries& audio, int fd, int mode, SF_INFO* info, std::string* why) {
  // libsndfile closes the duplicate: on a failed open, or at sf_close.
  const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  const OpeningLock lock;
  SNDFILE* file = audio.sf_open_fd(duplicate, mode, info, SF_TRUE);
  if (file == nullptr) *why = audio.sf_strerror(nullptr);
  return file;
}

void SetAudioLibraryFilesForTesting(const char* sndfile, const char* soxr) {
  Loader& loader = TheLoader();
  const std::lock_guard<std::mutex> lock(loader.mutex);
  loader.sndfileFile = sndfile != nullptr ? sndfile : VCTOOL_SNDFILE_SONAME;
  loader.soxrFile = soxr != nullptr ? soxr : VCTOOL_SOXR_SONAME;
  loader.ready.store(nullptr);
  loader.tried = false;
  loader.loaded = false;
  loader.table = {};
  loader.error.clear();
}
