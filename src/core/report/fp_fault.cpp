// The fault flags are the processor's sticky status flags, in two places: the x87 status word, where the
// extended-precision expressions fault, and the SSE status register, where double operations do. Both are
// read directly: a flag test runs before every report line and every drawing operation, and the C library's
// fetestexcept costs several times the two reads, its feclearexcept (which rewrites the whole x87
// environment) some forty times. The library does the rare work: clearing flags that are set.
#include "core/report/fp_fault.h"

#include <xmmintrin.h>

#include <cfenv>

#include "core/report/calc_error.h"

namespace quorvex {
namespace {

// The fault flags, at the same bits of both registers (and of the FE_ macros).
constexpr unsigned kFaults = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
// Every exception flag: invalid, denormal, division by zero, overflow, underflow, precision.
constexpr unsigned kAllFlags = 0x3F;

std::uint16_t x87_status() {
  std::uint16_t status;
  __asm__ volatile("fnstsw %0" : "=am"(status));
  return status;
}

unsigned raised_faults() {
  return (x87_status() | _mm_getcsr()) & kFaults;
}

// Sets the x87 exception flags to `flags`: the unit has no instruction for one flag, so its environment is
// stored, changed and loaded again.
void set_x87_flags(unsigned flags) {
  struct {
    std::uint16_t control, r1, status, r2, tags, r3;
    std::uint32_t ip;
    std::uint16_t cs, opcode;
    std::uint32_t dp;
    std::uint16_t ds, r4;
  } env;
  __asm__ volatile("fnstenv %0" : "=m"(env));
  env.status = static_cast<std::uint16_t>((env.status & ~kAllFlags) | (flags & kAllFlags));
  __asm__ volatile("fldenv %0" : : "m"(env));
}

std::uint16_t x87_control() {
  std::uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

void set_x87_control(std::uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control));
}

}  // namespace

FloatingPointScope::FloatingPointScope() : x87_control_(x87_control()), sse_control_(_mm_getcsr()) {
  // The flags before the controls, so that no unmasked exception is left pending when the masks change.
  if ((x87_status() & kAllFlags) != 0) set_x87_flags(0);
  if (x87_control_ != x87_control_calcolo) set_x87_control(x87_control_calcolo);
  // The SSE register holds its flags beside its controls: one write sets both.
  if (sse_control_ != sse_control_calcolo) _mm_setcsr(sse_control_calcolo);
}

FloatingPointScope::~FloatingPointScope() {
  if (x87_control() != x87_control_) set_x87_control(x87_control_);
  // The caller's controls with the calculation's flags.
  const std::uint32_t sse = _mm_getcsr();
  const std::uint32_t caller = (sse_control_ & ~kAllFlags) | (sse & kAllFlags);
  if (sse != caller) _mm_setcsr(caller);
}

void fp_clear() {
  if (raised_faults() != 0) std::feclearexcept(kFaults);
}

bool fp_faults_raised() {
  return raised_faults() != 0;
}

void fp_check() {
  const unsigned raised = raised_faults();
  if (raised == 0) return;
  if (detail::faults_deferred) throw DeferredRunAbandoned{};
  std::feclearexcept(kFaults);
  if (raised & FE_DIVBYZERO) throw CalcError("Floating point division by zero");
  if (raised & FE_OVERFLOW) throw CalcError("Floating point overflow");
  throw CalcError("Invalid floating point operation");
}

void fp_raise_invalid() {
  std::feraiseexcept(FE_INVALID);
}

StatusFlagsKept::StatusFlagsKept() : x87_(x87_status()), sse_(_mm_getcsr()) {}

StatusFlagsKept::~StatusFlagsKept() {
  // Most work raises nothing new, or only what was already raised: then nothing is written.
  const std::uint32_t sse = _mm_getcsr();
  if ((sse & kAllFlags) != (sse_ & kAllFlags)) _mm_setcsr((sse & ~kAllFlags) | (sse_ & kAllFlags));
  if ((x87_status() & kAllFlags) != (x87_ & kAllFlags)) set_x87_flags(x87_);
}

}  // namespace quorvex
