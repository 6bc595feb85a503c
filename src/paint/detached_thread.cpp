/*
 * Starts a detached thread through pthreads, with a first CPU mask that leaves out the caller's
 * processor. A heap record carries the work and the full mask across, and the new thread restores
 * that mask before it runs the work.
 */
#include "paint/detached_thread.h"

#include <pthread.h>
#include <sched.h>

#include <memory>
#include <new>
#include <utility>

namespace quorvex {

namespace {

struct Launch {
  std::function<void()> work;
  cpu_set_t cpus;  // those the process may run on
  bool moved = false;
};

void* run(void* arg) {
  const std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
  // Zero means the calling thread, so this widens only the new thread's mask, not its creator's.
  if (launch->moved) sched_setaffinity(0, sizeof launch->cpus, &launch->cpus);
  launch->work();
  return nullptr;
}

}  // namespace

bool start_detached_thread(std::function<void()> work) noexcept {
  std::unique_ptr<Launch> launch(new (std::nothrow) Launch);
  if (!launch) return false;
  launch->work = std::move(work);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  const int this_cpu = sched_getcpu();
  if (this_cpu >= 0 && sched_getaffinity(0, sizeof launch->cpus, &launch->cpus) == 0) {
    // With processors 0-3 allowed and the caller on 2, the thread starts on 0, 1 or 3; with only 2
    // allowed nothing is left and the default placement stays.
    cpu_set_t others = launch->cpus;
    CPU_CLR(this_cpu, &others);
    launch->moved =
        CPU_COUNT(&others) > 0 && pthread_attr_setaffinity_np(&attributes, sizeof others, &others) == 0;
  }
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, run, launch.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (started) static_cast<void>(launch.release());  // the thread's now
  return started;
}

}  // namespace quorvex
