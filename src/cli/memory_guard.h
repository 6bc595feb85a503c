// How quorvex-calc ends when the memory runs out, wherever that happens: in the core, in Qt or Qt Charts,
// on a worker thread, or while an exception is already unwinding. Every such end is the one message "not
// enough memory for this run" and exit 1, with the temporary files of the writes in progress removed, so
// that no output is left half written (a file already written whole stays).
#pragma once

namespace quorvex::cli {

// Called once at start-up, before any thread starts:
// - under a limit of the address space (ulimit -v), bounds the allocator's per-thread arenas, each of which
//   reserves 64 MiB, to a quarter of the limit: with a dozen jobs they alone took a 1 GB limit;
// - keeps an emergency reserve that the first failed allocation of `new` releases before it throws, so
//   that the unwinding that follows (a painter ending its device, the results' destructors) has memory;
// - ends an exception that escapes everything, or is thrown while another unwinds, by the message when it
//   is std::bad_alloc (or memory ran out before), as std::terminate would otherwise abort (exit 134);
// - ends a segmentation fault or bus error by the message when memory ran out or the address space is
//   within 64 MiB of its limit: a library that does not check its allocations dies so (Qt Charts).
// Any other fault ends as it would have. Under a sanitizer the fault handlers stay the sanitizer's.
void install_memory_guard();

// Writes the message, removes the temporary files and ends the process with exit 1, at once. Only system
// calls a signal handler may make.
[[noreturn]] void end_for_lack_of_memory();

}  // namespace quorvex::cli
