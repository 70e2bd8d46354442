/*
 * Gives fuzz targets a private scratch folder and runs the program's entry function in this
 * process. Begin makes the folder that the scratch functions share, so it must come before them. A
 * target then writes its input, runs the program and compares the lowest free descriptor from
 * before and after.
 */
#include "fuzz/inprocess.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "driver/operations.h"

namespace fuzz_support {
namespace {

// Empty until Begin has made the folder, which is how a second Begin knows to return at once.
std::string gFolder;

}  // namespace

void Begin() {
  if (!gFolder.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string pattern = std::string(base) + "/vctool-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  gFolder = pattern;
  // The fuzzer keeps the streams it was started with; only the program's
  // C streams change.
  std::FILE* nothing = std::fopen("/dev/null", "w");
  if (nothing == nullptr) std::abort();
  stdout = nothing;
  stderr = nothing;
  // Registered after gFolder was constructed, so it runs before that string is destroyed. The
  // files go first because rmdir removes only an empty folder.
  std::atexit([] {
    ClearScratch();
    rmdir(gFolder.c_str());
  });
}

std::string Scratch(const std::string& name) { return gFolder + "/" + name; }

std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Scratch(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  // One write may take fewer bytes than asked, so the rest is offered again.
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

std::map<std::string, std::string> ScratchFiles() {
  std::map<std::string, std::string> files;
  DIR* dir = opendir(gFolder.c_str());
  if (dir == nullptr) return files;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::ifstream in(Scratch(name), std::ios::binary);
    files[name].assign(std::istreambuf_iterator<char>(in), {});
  }
  closedir(dir);
  return files;
}

void ClearScratch() {
  DIR* dir = opendir(gFolder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") unlink(Scratch(name).c_str());
  }
  closedir(dir);
}

int RunProgram(const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  // The pointers lead into copies, which must neither grow nor go away before the program returns.
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  return VctoolMain(static_cast<int>(copies.size()), argv.data(), FilterVariant::kLong);
}

int LowestFreeDescriptor() {
  // POSIX open returns the lowest unused number, so opening and closing again reveals it.
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}

void CheckNothingLeftOpen(int free) {
  const int now = LowestFreeDescriptor();
  if (now == free) return;
  // readlink adds no terminator; the zeroed array and the byte held back supply it.
  char target[512] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(free);
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  dprintf(STDERR_FILENO, "descriptor %d left open on %s\n", free, n > 0 ? target : "?");
  __builtin_trap();
}

}  // namespace fuzz_support
