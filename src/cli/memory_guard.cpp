// The guard's state is a few atomics and values read at start-up, so that a signal handler may read it.
#include "cli/memory_guard.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

#include "files/file_write.h"

// Under a sanitizer or a fuzzer the fault handlers are theirs: a report of the fault is worth more there.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEX_FAULT_HANDLERS_TAKEN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVEX_FAULT_HANDLERS_TAKEN 1
#endif
#endif

namespace quorvex::cli {
namespace {

inline constexpr std::size_t byte_riserva = std::size_t{16} << 20;
inline constexpr unsigned long long byte_arena = 64ULL << 20;  // glibc's reservation for one arena
inline constexpr unsigned long long margine_limite = 64ULL << 20;

std::atomic<void*> riserva{nullptr};
std::atomic<bool> esaurita{false};   // an allocation failed
unsigned long long limite_byte = 0;  // of the address space; 0 without a limit
long byte_pagina = 4096;
std::terminate_handler terminazione_prima = nullptr;

void senza_memoria() {
  esaurita.store(true);
  if (void* r = riserva.exchange(nullptr)) std::free(r);
  throw std::bad_alloc();
}

// Whether the address space in use is within the margin of its limit, from /proc/self/statm (its first
// number: the pages of the whole address space).
[[maybe_unused]] bool vicino_al_limite() {
  if (limite_byte == 0) return false;
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char testo[64];
  const ssize_t n = ::read(fd, testo, sizeof testo - 1);
  ::close(fd);
  if (n <= 0) return false;
  unsigned long long pagine = 0;
  for (ssize_t i = 0; i < n && testo[i] >= '0' && testo[i] <= '9'; ++i)
    pagine = pagine * 10 + static_cast<unsigned>(testo[i] - '0');
  return pagine * static_cast<unsigned long long>(byte_pagina) + margine_limite >= limite_byte;
}

[[maybe_unused]] void al_guasto(int segnale) {
  if (esaurita.load() || vicino_al_limite()) end_for_lack_of_memory();
  // Any other fault: the default action, when the faulting instruction runs again on return.
  ::signal(segnale, SIG_DFL);
}

void al_termine() {
  if (esaurita.load()) end_for_lack_of_memory();
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      end_for_lack_of_memory();
    } catch (...) {
    }
  }
  if (terminazione_prima) terminazione_prima();
  std::abort();
}

}  // namespace

void end_for_lack_of_memory() {
  static constexpr char messaggio[] = "quorvex-calc: not enough memory for this run\n";
  remove_temporaries_now();
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, messaggio, sizeof messaggio - 1);
  ::_exit(1);
}

void install_memory_guard() {
  static bool installata = false;  // the fuzz target runs main again and again
  if (installata) return;
  installata = true;
  byte_pagina = ::sysconf(_SC_PAGESIZE);
  struct rlimit limite {};
  if (::getrlimit(RLIMIT_AS, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY) {
    limite_byte = limite.rlim_cur;
    const unsigned long long arene = limite_byte / 4 / byte_arena;
    ::mallopt(M_ARENA_MAX, static_cast<int>(arene < 1 ? 1 : arene > 64 ? 64 : arene));
  }
  riserva.store(std::malloc(byte_riserva));
  std::set_new_handler(senza_memoria);
  terminazione_prima = std::set_terminate(al_termine);

#ifndef QUORVEX_FAULT_HANDLERS_TAKEN
  // A stack of its own for the handler: a fault may come from a thread whose stack is spent.
  static char pila[64 * 1024];
  stack_t altra{};
  altra.ss_sp = pila;
  altra.ss_size = sizeof pila;
  ::sigaltstack(&altra, nullptr);
  struct sigaction azione {};
  azione.sa_handler = al_guasto;
  sigemptyset(&azione.sa_mask);
  azione.sa_flags = SA_ONSTACK;
  for (const int s : {SIGSEGV, SIGBUS}) ::sigaction(s, &azione, nullptr);
#endif
}

}  // namespace quorvex::cli
