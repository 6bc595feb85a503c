// The fault flags are the processor's sticky status flags: glibc's fetestexcept reads both the x87 status
// word (where the extended-precision expressions fault) and the SSE status register (where double operations
// do).
#include "core/report/fp_fault.h"

#include <cfenv>

#include "core/report/calc_error.h"

namespace quorvex {
namespace {

constexpr int kFaults = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

}  // namespace

void fp_clear() {
  std::feclearexcept(kFaults);
}

void fp_check() {
  const int raised = std::fetestexcept(kFaults);
  if (raised == 0) return;
  std::feclearexcept(kFaults);
  if (raised & FE_DIVBYZERO) throw CalcError("Floating point division by zero");
  if (raised & FE_OVERFLOW) throw CalcError("Floating point overflow");
  throw CalcError("Invalid floating point operation");
}

void fp_raise_invalid() {
  std::feraiseexcept(FE_INVALID);
}

}  // namespace quorvex
