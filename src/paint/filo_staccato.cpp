/*
 * Runs a function on a new detached thread that begins away from the caller's processor, where the
 * mask allows another. The record made here passes to the thread, which frees it once the work
 * returns.
 */
#include "paint/filo_staccato.h"

#include <pthread.h>
#include <sched.h>

#include <memory>
#include <new>
#include <utility>

namespace quorvex {

namespace {

struct Avvio {
  std::function<void()> lavoro;
  cpu_set_t processori;  // those the process may run on
  bool spostato = false;
};

void* esegui(void* dato) {
  const std::unique_ptr<Avvio> avvio(static_cast<Avvio*>(dato));
  if (avvio->spostato) sched_setaffinity(0, sizeof avvio->processori, &avvio->processori);
  avvio->lavoro();
  return nullptr;
}

}  // namespace

bool avvia_filo_staccato(std::function<void()> lavoro) noexcept {
  std::unique_ptr<Avvio> avvio(new (std::nothrow) Avvio);
  if (!avvio) return false;
  avvio->lavoro = std::move(lavoro);
  pthread_attr_t attributi;
  if (pthread_attr_init(&attributi) != 0) return false;
  pthread_attr_setdetachstate(&attributi, PTHREAD_CREATE_DETACHED);
  const int qui = sched_getcpu();
  if (qui >= 0 && sched_getaffinity(0, sizeof avvio->processori, &avvio->processori) == 0) {
    cpu_set_t altri = avvio->processori;
    CPU_CLR(qui, &altri);
    // Set before the thread exists, since it reads this flag first; if it stays false, the thread
    // keeps the mask it was created with.
    avvio->spostato =
        CPU_COUNT(&altri) > 0 && pthread_attr_setaffinity_np(&attributi, sizeof altri, &altri) == 0;
  }
  pthread_t filo;
  const bool avviato = pthread_create(&filo, &attributi, esegui, avvio.get()) == 0;
  pthread_attr_destroy(&attributi);
  // Ownership is given up only after a successful start; on failure the pointer still frees the
  // record. The thread may already have deleted it, so nothing here may read it.
  if (avviato) static_cast<void>(avvio.release());  // the thread's now
  return avviato;
}

}  // namespace quorvex
