// Files processed in parallel on a fixed number of threads, their results
// handed back in input order. Each worker takes the next unstarted file, so
// long and short files share the threads evenly; the calling thread only
// delivers results (and ticks, for a progress line) while they work.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace rez {

// The number of online processors, at least 1.
unsigned OnlineProcessors();

template <typename Result>
class Jobs {
 public:
  using Work = std::function<Result(size_t index)>;
  using Deliver = std::function<void(size_t index, Result& result)>;
  using Tick = std::function<void()>;

  // Runs work(0) .. work(count - 1) on up to threads threads. deliver sees
  // each result in index order as soon as it and all before it are done;
  // tick runs about every interval while waiting. Returns when every
  // started job is done; stop() true makes the workers start no more jobs,
  // which are then never delivered.
  static void Run(size_t count, unsigned threads, const Work& work, const Deliver& deliver, const Tick& tick,
                  std::chrono::milliseconds interval, const std::function<bool()>& stop) {
    std::vector<std::optional<Result>> results(count);
    std::vector<char> done(count, 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<size_t> next{0};
    size_t finished = 0;  // jobs that ended, started or not
    const unsigned n = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, count)));
    auto worker = [&] {
      for (;;) {
        const size_t i = next.fetch_add(1);
        if (i >= count) return;
        if (stop()) {
          std::lock_guard<std::mutex> lock(mutex);
          ++finished;
          changed.notify_all();
          continue;
        }
        Result r = work(i);
        std::lock_guard<std::mutex> lock(mutex);
        results[i] = std::move(r);
        done[i] = 1;
        ++finished;
        changed.notify_all();
      }
    };
    std::vector<std::thread> pool;
    pool.reserve(n);
    for (unsigned t = 0; t < n; ++t) pool.emplace_back(worker);
    size_t delivered = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (delivered < count && finished < count) {
        if (done[delivered]) {
          std::optional<Result> r = std::move(results[delivered]);
          results[delivered].reset();
          lock.unlock();
          deliver(delivered, *r);
          lock.lock();
          ++delivered;
          continue;
        }
        changed.wait_for(lock, interval);
        lock.unlock();
        tick();
        lock.lock();
      }
      // Every job has ended: what a stop left undone is passed over.
      for (; delivered < count; ++delivered) {
        if (!done[delivered]) continue;
        std::optional<Result> r = std::move(results[delivered]);
        lock.unlock();
        deliver(delivered, *r);
        lock.lock();
      }
    }
    for (std::thread& t : pool) t.join();
  }
};

}  // namespace rez
