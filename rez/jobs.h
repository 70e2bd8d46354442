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
#include <cstdint>
#include <functional>
#include <memory>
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
    // A worker publishes its result with atomics alone and takes the lock
    // only to wake the delivering thread, and only when that thread waits
    // for this very result (or for the last job to end): with thousands of
    // short files, a lock taken by every worker for every file put the
    // workers to sleep on each other.
    std::vector<std::optional<Result>> results(count);
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
    for (size_t i = 0; i < count; ++i) done[i].store(false, std::memory_order_relaxed);
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};  // jobs that ended, started or not
    std::atomic<size_t> awaited{SIZE_MAX};  // the job the delivering thread sleeps for
    std::mutex mutex;
    std::condition_variable changed;
    auto ended = [&](size_t i) {
      const bool last = finished.fetch_add(1) + 1 == count;
      if (last || awaited.load() == i) {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_one();
      }
    };
    const unsigned n = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, count)));
    auto worker = [&] {
      for (;;) {
        const size_t i = next.fetch_add(1);
        if (i >= count) return;
        if (!stop()) {
          results[i] = work(i);
          done[i].store(true);
        }
        ended(i);
      }
    };
    std::vector<std::thread> pool;
    pool.reserve(n);
    for (unsigned t = 0; t < n; ++t) pool.emplace_back(worker);
    size_t delivered = 0;
    auto deliverNext = [&] {
      deliver(delivered, *results[delivered]);
      results[delivered].reset();
      ++delivered;
    };
    while (delivered < count) {
      if (done[delivered].load()) {
        deliverNext();
        continue;
      }
      if (finished.load() == count) break;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // Set before looking again, so that a worker finishing this job
        // either is seen done here or sees it awaited and wakes us.
        awaited.store(delivered);
        if (!done[delivered].load() && finished.load() < count) changed.wait_for(lock, interval);
        awaited.store(SIZE_MAX);
      }
      tick();
    }
    // Every job has ended: what a stop left undone is passed over.
    for (; delivered < count;) {
      if (done[delivered].load()) {
        deliverNext();
      } else {
        ++delivered;
      }
    }
    for (std::thread& t : pool) t.join();
  }
};

}  // namespace rez
