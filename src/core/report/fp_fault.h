// Floating-point faults as errors. Division by zero, invalid operation and overflow stop a calculation with
// the run-time library's message; underflow and precision loss pass silently.
//
// The mechanism: the calculation runs with the processor's sticky status flags, cleared at its start, and
// fp_check() is called before every observable effect (each report line, each drawing operation, each pass
// of a loop). A fault therefore stops the run before anything built on a NaN or an infinity is shown, on
// the same line where a trapping processor would have stopped it.
//
// The flags being sticky, a run may also defer the checks of its report lines and drawing operations
// (FaultsDeferred, see core/calculation/rinvio.h): flags that are clear at a later check mean that no
// statement since the last clearing faulted, so the skipped checks would all have passed.
#pragma once

#include <cstdint>

namespace quorvex {

namespace detail {
// True while the current thread runs with the statement checks deferred.
inline constinit thread_local bool faults_deferred = false;
}  // namespace detail

// Clears the three fault flags (division by zero, invalid operation, overflow).
void fp_clear();

// Throws CalcError with "Floating point division by zero", "Floating point overflow" or "Invalid floating
// point operation" when the matching flag is set (in that order of precedence, the order in which one fault
// usually leads to the next: x/0 or an overflow gives an infinity that a later operation turns invalid),
// after clearing the flags. Does nothing when no fault flag is set.
void fp_check();

// True when a fault flag is set; changes nothing.
bool fp_faults_raised();

// The check before a report line or a drawing operation: fp_check(), except while the statement checks are
// deferred, when it does nothing.
inline void fp_check_statement() {
  if (!detail::faults_deferred) fp_check();
}

// What fp_check() throws, instead of the fault's CalcError, when it finds a flag set while the statement
// checks are deferred: a skipped statement check may have stopped the run earlier, so the run is abandoned
// (and run again with every check; see core/calculation/rinvio.h). Deliberately no std::exception, so that
// no handler of a run's errors takes it for one.
struct DeferredRunAbandoned {};

// Defers the statement checks of the current thread while it lives.
class FaultsDeferred {
 public:
  FaultsDeferred() : before_(detail::faults_deferred) { detail::faults_deferred = true; }
  ~FaultsDeferred() { detail::faults_deferred = before_; }
  FaultsDeferred(const FaultsDeferred&) = delete;
  FaultsDeferred& operator=(const FaultsDeferred&) = delete;

 private:
  bool before_;
};

// The floating-point state every entry into the calculation runs in, set by the entry itself whatever its
// caller left behind: a file dialog, a plugin or a library may leave a fault flag raised (which the first
// check would take for a fault of the calculation) or the control words changed (a rounding mode, the x87
// unit's precision cut to double, denormals flushed to zero), which would change the report's digits. While
// it lives: the fault flags clear; the x87 unit at extended precision and rounding to nearest; the SSE unit
// rounding to nearest and keeping denormals; every exception masked (faults are found by their sticky flags).
// When it ends the caller's control words come back; the flags stay as the calculation left them, since the
// caller's stale ones were no result of it. Entries may nest: an inner one finds the state already set.
class FloatingPointScope {
 public:
  FloatingPointScope();
  ~FloatingPointScope();
  FloatingPointScope(const FloatingPointScope&) = delete;
  FloatingPointScope& operator=(const FloatingPointScope&) = delete;

 private:
  std::uint16_t x87_control_;  // the caller's x87 control word
  std::uint32_t sse_control_;  // the caller's SSE control and status register
};

// The x87 control word and the SSE control register (its status flags cleared) that the calculation runs
// with, for the tests that check an entry sets them.
inline constexpr std::uint16_t x87_control_calcolo = 0x037F;
inline constexpr std::uint32_t sse_control_calcolo = 0x1F80;

// Raises the invalid-operation flag, for operations that the x87 unit would refuse (an integer conversion
// out of range).
void fp_raise_invalid();

// Keeps the status flags of a piece of work that must leave no trace in them (an input conversion, the
// values derived for a results record): what the work raises is gone when the guard ends, and the flags
// raised before it stay. Every flag is kept, of the x87 unit and of the SSE unit alike.
class StatusFlagsKept {
 public:
  StatusFlagsKept();
  ~StatusFlagsKept();
  StatusFlagsKept(const StatusFlagsKept&) = delete;
  StatusFlagsKept& operator=(const StatusFlagsKept&) = delete;

 private:
  std::uint16_t x87_;  // the x87 status word
  std::uint32_t sse_;  // the SSE control and status register
};

}  // namespace quorvex
