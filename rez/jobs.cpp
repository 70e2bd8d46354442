#include "rez/jobs.h"

#include <sys/resource.h>
#include <unistd.h>

namespace rez {

unsigned OnlineProcessors() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

size_t JobsUnderWay(unsigned threads) {
  // A file under way holds its input twice (the recording layer's
  // descriptor and libsndfile's) and its temporary output; a few more
  // descriptors for good measure, and some for the process itself.
  constexpr size_t kPerFile = 4;
  constexpr size_t kReserved = 64;
  size_t most = static_cast<size_t>(threads) * 2;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const size_t room = limit.rlim_cur > kReserved ? (static_cast<size_t>(limit.rlim_cur) - kReserved) / kPerFile : 0;
    most = std::min(most, room);
  }
  return std::max<size_t>(most, threads);
}

}  // namespace rez
