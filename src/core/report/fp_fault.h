// Floating-point faults as errors. Division by zero, invalid operation and overflow stop a calculation with
// the run-time library's message; underflow and precision loss pass silently.
//
// The mechanism: the calculation runs with the processor's sticky status flags, cleared at its start, and
// fp_check() is called before every observable effect (each report line, each drawing operation, each pass
// of a loop). A fault therefore stops the run before anything built on a NaN or an infinity is shown, on
// the same line where a trapping processor would have stopped it.
#pragma once

#include <cstdint>

namespace quorvex {

// Clears the three fault flags (division by zero, invalid operation, overflow).
void fp_clear();

// Throws CalcError with "Floating point division by zero", "Floating point overflow" or "Invalid floating
// point operation" when the matching flag is set (in that order of precedence, the order in which one fault
// usually leads to the next: x/0 or an overflow gives an infinity that a later operation turns invalid),
// after clearing the flags. Does nothing when no fault flag is set.
void fp_check();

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
