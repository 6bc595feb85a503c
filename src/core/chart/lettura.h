// The chart's readout: the air state under a window position, from the inverse of the mapping and the
// moist-air functions.
#pragma once

#include <optional>

#include "core/chart/frame.h"

namespace quorvex {

struct StatoLetto {
  double t = 0;                    // [°C]
  double x = 0;                    // [kg/kg]
  double h = 0;                    // [kJ/kg]
  double ur = 0;                   // [fraction] relative humidity; above 1 beyond saturation
  bool oltre_saturazione = false;  // x above the saturation humidity ratio at t: fog, no air state
};

// The state at window position (px, py) [px] of the chart in frame `g`, at the atmospheric pressure p_atm
// [Pa]; nothing outside the frame. Never throws: every state of the frame lies within the range of the
// property functions.
std::optional<StatoLetto> stato_sotto(const Telaio& g, double px, double py, double p_atm);

}  // namespace quorvex
