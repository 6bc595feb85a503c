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
//   worker starts from the default floating-point environment (round to nearest, no traps), as a program's
//   main thread does.
// - `deliver(Out&&)` runs on the calling thread only, one result at a time.
// An exception thrown by any of them stops the run: no new item is taken, the workers finish the items they
// hold, and the first exception is thrown again here once every thread has stopped. A thread that cannot be
// started stops the run the same way, as a ThreadsNotStarted naming how many were asked for.
template <class In, class Out, class Next, class Work, class Deliver>
void run_in_order(int jobs, std::size_t window, Next&& next, Work&& work, Deliver&& deliver) {
  const std::size_t threads = static_cast<std::size_t>(std::max(jobs, 1));
  window = std::max(window, threads);

  std::mutex m;
  std::condition_variable result_ready;  // a result arrived, or a worker ended
  std::condition_variable slot_free;     // a result was handed over, or the run stops
  std::vector<std::optional<Out>> pending(window);
  std::size_t taken = 0;      // items taken from the source
  std::size_t delivered = 0;  // results handed over
  bool source_done = false;
  bool stopping = false;
  std::size_t running = 0;
  std::exception_ptr error;

  const auto fail = [&](std::exception_ptr e) {
    // Called with the lock held.
    if (!error) error = e;
    stopping = true;
    slot_free.notify_all();
    result_ready.notify_all();
  };

  const auto worker = [&] {
    std::fesetenv(FE_DFL_ENV);
    std::unique_lock lock(m);
    for (;;) {
      slot_free.wait(lock, [&] { return stopping || source_done || taken - delivered < window; });
      if (stopping || source_done) break;
      In item;
      bool more = false;
      try {
        more = next(item);
      } catch (...) {
        fail(std::current_exception());
        break;
      }
      if (!more) {
        source_done = true;
        slot_free.notify_all();
        result_ready.notify_all();
        break;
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
        break;
      }
      pending[index % window] = std::move(result);
      result_ready.notify_all();
    }
    --running;
    result_ready.notify_all();
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  {
    std::unique_lock lock(m);
    for (std::size_t k = 0; k < threads; ++k) {
      try {
        pool.emplace_back(worker);
        ++running;
      } catch (const std::system_error& e) {
        fail(std::make_exception_ptr(ThreadsNotStarted(e, k, threads)));
        break;
      } catch (...) {
        fail(std::current_exception());
        break;
      }
    }
    for (;;) {
      result_ready.wait(lock, [&] {
        return stopping || pending[delivered % window].has_value() || (source_done && delivered == taken) ||
               running == 0;
      });
      std::optional<Out>& slot = pending[delivered % window];
      if (stopping || !slot) break;  // an error, or the end of the items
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
    }
  }
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace quorvex
