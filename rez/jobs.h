// Files processed in parallel on a fixed number of threads, their results
// handed back in input order. A job runs in parts (a file's next stretch),
// each on whichever thread is free, one part of a job after another: more
// jobs are under way than there are threads, and the threads take turns on
// them, starting a new job while fewer than the limit are under way and
// otherwise resuming the one that has waited longest. So the last jobs of a
// run share the threads to their end instead of leaving threads idle while
// the longest few finish alone, and long and short files mix evenly. The
// calling thread only delivers results (and ticks, for a progress line)
// while they work.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace rez {

// The number of online processors, at least 1.
unsigned OnlineProcessors();

// How many files threads threads keep under way at once: twice as many,
// fewer when the descriptors the process may open (each file under way
// holds a few) would not allow it, never fewer than threads.
size_t JobsUnderWay(unsigned threads);

template <typename Result>
class Jobs {
 public:
  using Work = std::function<Result(size_t index)>;
  // A job's next part: the job's result once this part ended it, nothing
  // while more is left.
  using Part = std::function<std::optional<Result>()>;
  // The job of an index, whose parts the returned function runs in turn
  // (the first call starts it).
  using Begin = std::function<Part(size_t index)>;
  using Deliver = std::function<void(size_t index, Result& result)>;
  using Tick = std::function<void()>;

  // Runs work(0) .. work(count - 1), each in one part, on up to threads
  // threads.
  static void Run(size_t count, unsigned threads, const Work& work, const Deliver& deliver, const Tick& tick,
                  std::chrono::milliseconds interval, const std::function<bool()>& stop) {
    RunInParts(
        count, threads, threads, [&work](size_t i) -> Part { return [&work, i] { return std::optional<Result>(work(i)); }; },
        deliver, tick, interval, stop);
  }

  // Runs the jobs of begin(0) .. begin(count - 1) on up to threads threads,
  // with up to underWay of them (at least threads) started and not ended.
  // deliver sees each result in index order as soon as it and all before it
  // are done; tick runs about every interval while waiting. Returns when
  // every started job is done; stop() true makes the workers start no more
  // jobs, which are then never delivered (the jobs under way go on to their
  // end, which a stop should make near).
  static void RunInParts(size_t count, unsigned threads, size_t underWay, const Begin& begin, const Deliver& deliver,
                         const Tick& tick, std::chrono::milliseconds interval, const std::function<bool()>& stop) {
    // A worker publishes its result with atomics alone and takes the lock
    // only to wake the delivering thread, and only when that thread waits
    // for this very result (or for the last job to end): with thousands of
    // short files, a lock taken by every worker for every file put the
    // workers to sleep on each other. A job that takes one part never
    // waits in the queue, so a set of short files takes no lock at all.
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
    struct Waiting {
      size_t index;
      Part part;
    };
    std::mutex queueMutex;
    std::deque<Waiting> queue;  // jobs under way between parts, the longest waiting first
    std::atomic<size_t> queued{0};
    std::atomic<size_t> started{0};  // jobs started and not ended
    const unsigned n = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, count)));
    const size_t limit = std::max<size_t>(underWay, n);
    auto worker = [&] {
      for (;;) {
        std::optional<Waiting> job;
        size_t a = started.load();
        while (a < limit && !started.compare_exchange_weak(a, a + 1)) {
        }
        if (a < limit) {
          const size_t i = next.fetch_add(1);
          if (i < count && !stop()) {
            job = Waiting{i, begin(i)};
          } else {
            started.fetch_sub(1);
            if (i < count) ended(i);
          }
        }
        if (!job && queued.load() > 0) {
          std::lock_guard<std::mutex> lock(queueMutex);
          if (!queue.empty()) {
            job = std::move(queue.front());
            queue.pop_front();
            queued.fetch_sub(1);
          }
        }
        if (!job) {
          // Nothing to start and nothing waiting: the jobs still under way
          // each have the thread that runs them, and no new one can come.
          if (next.load() >= count && queued.load() == 0) return;
          std::this_thread::yield();
          continue;
        }
        std::optional<Result> result = job->part();
        if (!result) {
          std::lock_guard<std::mutex> lock(queueMutex);
          queue.push_back(std::move(*job));
          queued.fetch_add(1);
          continue;
        }
        const size_t i = job->index;
        job.reset();  // the job's own state goes before the next is started
        results[i] = std::move(*result);
        done[i].store(true);
        started.fetch_sub(1);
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
