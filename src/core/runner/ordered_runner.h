// The one runner for work that repeats (rooms, years of rooms): items taken from a source in order, worked
// on several threads, and the results handed over in the order of the items, as soon as each one and all
// before it are done. It knows nothing of what an item means.
//
// Memory is bounded by a window of items, not by their number: a worker does not take an item more than
// `window` places ahead of the next result to be handed over, so at most `window` items and results are
// held at once, whatever the source holds.
#pragma once

#include <algorithm>
#include <cfenv>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex {

// The system refused to start one of the threads a run asked for (a process or memory limit): the caller
// can tell the user to ask for fewer.
class ThreadsNotStarted : public std::system_error {
 public:
  ThreadsNotStarted(const std::system_error& e, std::size_t started, std::size_t asked)
      : std::system_error(e), started_(started), asked_(asked) {}
  std::size_t started() const { return started_; }
  std::size_t asked() const { return asked_; }

 private:
  std::size_t started_;
  std::size_t asked_;
};

// Runs every item of `next` through `work` on `jobs` threads (at least one) and hands each result to
// `deliver` on the calling thread, in the order `next` gave the items.
// - `next(In&)` fills the next item and returns true, or returns false at the end; it is called under the
//   runner's lock, so it may read a shared source without a lock of its own.
// - `work(In&&)` returns the item's result; several threads call it at once, each for another item. Each
//   call runs in the default floating-point environment (round to nearest, no traps), as a program's main
//   thread starts.
// - `deliver(Out&&)` runs on the calling thread only, one result at a time.
// The calling thread is one of the `jobs`: between handing results over it works on items too, so one job
// runs without a second thread and without handing items between threads, and `jobs` threads compute at
// once, not `jobs` workers beside a waiting caller.
// An exception thrown by any of them stops the run: no new item is taken, the workers finish the items they
// hold, and the first exception is thrown again here once every thread has stopped. A thread that cannot be
// started stops the run the same way, before any item is taken, as a ThreadsNotStarted naming how many were
// asked for.
template <class In, class Out, class Next, class Work, class Deliver>
void run_in_order(int jobs, std::size_t window, Next&& next, Work&& work, Deliver&& deliver) {
  const std::size_t threads = static_cast<std::size_t>(std::max(jobs, 1));
  window = std::max(window, threads);

  std::mutex m;
  std::condition_variable result_ready;  // the next result to hand over arrived, or the run ends or stops
  std::condition_variable slot_free;     // a result was handed over, or the run stops
  std::vector<std::optional<Out>> pending(window);
  std::size_t taken = 0;      // items taken from the source
  std::size_t delivered = 0;  // results handed over
  bool source_done = false;
  bool stopping = false;
  std::exception_ptr error;

  const auto fail = [&](std::exception_ptr e) {
    // Called with the lock held.
    if (!error) error = e;
    stopping = true;
    slot_free.notify_all();
    result_ready.notify_all();
  };

  // Takes the next item and works on it, the lock held on entry and on return (released while working);
  // false when there was none (the end, or an error that stopped the run).
  const auto take_and_work = [&](std::unique_lock<std::mutex>& lock) {
    In item;
    bool more = false;
    try {
      more = next(item);
    } catch (...) {
      fail(std::current_exception());
      return false;
    }
    if (!more) {
      source_done = true;
      slot_free.notify_all();
      result_ready.notify_all();
      return false;
    }
    const std::size_t index = taken++;
    lock.unlock();
    std::optional<Out> result;
    std::exception_ptr work_error;
    try {
      result.emplace(work(std::move(item)));
    } catch (...) {
      work_error = std::current_exception();
    }
    lock.lock();
    if (work_error) {
      fail(work_error);
      return false;
    }
    pending[index % window] = std::move(result);
    // The calling thread waits for one result only: the next to hand over.
    if (index == delivered) result_ready.notify_one();
    return true;
  };

  const auto worker = [&] {
    std::fesetenv(FE_DFL_ENV);
    std::unique_lock lock(m);
    for (;;) {
      slot_free.wait(lock, [&] { return stopping || source_done || taken - delivered < window; });
      if (stopping || source_done || !take_and_work(lock)) break;
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  {
    std::unique_lock lock(m);
    for (std::size_t k = 0; k + 1 < threads; ++k) {
      try {
        pool.emplace_back(worker);
      } catch (const std::system_error& e) {
        // The calling thread is one of the threads the run has.
        fail(std::make_exception_ptr(ThreadsNotStarted(e, k + 1, threads)));
        break;
      } catch (...) {
        fail(std::current_exception());
        break;
      }
    }
    // The calling thread's own items run in the default environment; its own is back for `deliver` and
    // for whatever follows the run.
    std::fenv_t own;
    std::fegetenv(&own);
    for (;;) {
      if (stopping) break;
      std::optional<Out>& slot = pending[delivered % window];
      if (slot) {
        Out result = std::move(*slot);
        slot.reset();
        lock.unlock();
        try {
          deliver(std::move(result));
        } catch (...) {
          lock.lock();
          fail(std::current_exception());
          break;
        }
        lock.lock();
        ++delivered;
        // One slot is free: one waiting worker can take it. Waking them all would have every one of them
        // take the lock only to find the window full again.
        slot_free.notify_one();
        continue;
      }
      if (source_done) {
        if (delivered == taken) break;  // every result handed over
      } else if (taken - delivered + threads <= window) {
        // Nothing to hand over yet: an item of its own meanwhile, while every other job still finds a free
        // place for its next result. Once fewer are free, the calling thread waits to hand over instead:
        // an item of its own (a room's year takes milliseconds) would hold up the workers as the window
        // fills behind the result it has not handed over.
        std::fesetenv(FE_DFL_ENV);
        take_and_work(lock);
        std::fesetenv(&own);
        continue;
      }
      result_ready.wait(lock, [&] { return stopping || pending[delivered % window].has_value(); });
    }
  }
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace quorvex
