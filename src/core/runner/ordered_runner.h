// The one runner for work that repeats (rooms, years of rooms): items taken from a source in order, worked
// on several threads, and the results handed over in the order of the items, as soon as each one and all
// before it are done. It knows nothing of what an item means.
//
// Memory is bounded by a window of items, not by their number: a worker does not take an item more than
// `window` places ahead of the next result to be handed over, so at most `window` items and results are
// held at once, whatever the source holds.
#pragma once

#include <algorithm>
#include <atomic>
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
// - `next(In&)` fills the next item and returns true, or returns false at the end; one thread at a time
//   calls it, so it may read a shared source without a lock of its own. It is called under a lock of the
//   source's own, not the one the results are kept under: while one thread reads a row, the others hand
//   their results in and the calling thread hands them over.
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

  std::mutex m;                          // the results and the counts below, but `taken`
  std::condition_variable result_ready;  // the next result to hand over arrived, or the run ends or stops
  std::condition_variable slot_free;     // a result was handed over, or the run ends or stops
  std::vector<std::optional<Out>> pending(window);
  // Places in the window promised to a thread about to read an item: a thread reads one only when fewer
  // than `window` are promised beyond the results handed over, so that every item it gets has its place
  // free (the item `window` places before it was handed over).
  std::size_t promised = 0;
  std::size_t delivered = 0;  // results handed over
  bool source_done = false;
  bool stopping = false;
  std::exception_ptr error;

  std::mutex source;                  // `next`, `taken` and `source_closed`
  std::atomic<std::size_t> taken{0};  // items taken from the source; final once source_done is set
  bool source_closed = false;

  const auto fail = [&](std::exception_ptr e) {
    // Called with the lock held.
    if (!error) error = e;
    stopping = true;
    slot_free.notify_all();
    result_ready.notify_all();
  };

  // Takes the next item, when the source is free or `wait_for_source`, and works on it: `lock` (on m) held
  // on entry and on return, released while the source is read and while the item is worked on. False when
  // no item was taken: the end, an error that stopped the run, or a busy source not waited for.
  const auto take_and_work = [&](std::unique_lock<std::mutex>& lock, bool wait_for_source) {
    ++promised;
    lock.unlock();
    In item;
    bool more = false;
    bool read = false;
    std::size_t index = 0;
    std::exception_ptr source_error;
    {
      std::unique_lock s(source, std::defer_lock);
      if (wait_for_source) {
        s.lock();
      } else {
        static_cast<void>(s.try_lock());
      }
      if (s.owns_lock() && !source_closed) {
        read = true;
        try {
          more = next(item);
        } catch (...) {
          source_error = std::current_exception();
        }
        if (more) {
          index = taken.load(std::memory_order_relaxed);
          taken.store(index + 1, std::memory_order_relaxed);
        } else {
          source_closed = true;
        }
      }
    }
    if (!more) {
      lock.lock();
      --promised;
      if (source_error) {
        fail(source_error);
      } else if (read) {
        source_done = true;
        slot_free.notify_all();
        result_ready.notify_all();
      }
      return false;
    }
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
      slot_free.wait(lock, [&] { return stopping || source_done || promised - delivered < window; });
      if (stopping || source_done || !take_and_work(lock, true)) break;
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
        if (delivered == taken.load(std::memory_order_relaxed)) break;  // every result handed over
      } else if (promised - delivered + threads <= window) {
        // Nothing to hand over yet: an item of its own meanwhile, while every other job still finds a free
        // place for its next result. Once fewer are free, the calling thread waits to hand over instead:
        // an item of its own (a room's year takes milliseconds) would hold up the workers as the window
        // fills behind the result it has not handed over. With other jobs it does not wait for a source
        // another thread is reading: that thread may be set aside by the system, and results to hand over
        // would wait behind it.
        std::fesetenv(FE_DFL_ENV);
        const bool took = take_and_work(lock, threads == 1);
        std::fesetenv(&own);
        if (took || source_done || stopping) continue;
      }
      result_ready.wait(lock, [&] {
        return stopping || pending[delivered % window].has_value() ||
               (source_done && delivered == taken.load(std::memory_order_relaxed));
      });
    }
  }
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace quorvex
