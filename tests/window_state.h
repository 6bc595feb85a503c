// The process state the window tests hand to the windows they open: one for the whole test program, as the
// program has one for its whole run, so that what outlives a window (the process-wide variables, the basis in
// use) carries over from one window to the next as it does there.
#pragma once

#include "comp_EP/process_state.h"

namespace quorvex_test {

inline quorvex::ProcessState& stato_processo() {
  static quorvex::ProcessState stato;
  return stato;
}

}  // namespace quorvex_test
