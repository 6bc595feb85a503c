// Design conditions taken from the hours of a weather year, for a file whose header gives none (PVGIS and
// many TMY exports write no DESIGN CONDITIONS): the winter and summer design dry bulbs as the values that
// 0.4 % of the year's hours lie below and above, and the summer design humidity as the mean of the hours at
// or above the summer one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/year/meteo.h"

namespace quorvex {

// The share of the hours beyond a design dry bulb, in thousandths: 0.4 %.
inline constexpr std::int32_t millesimi_oltre_progetto = 4;

struct ProgettoDalleOre {
  double t_inv = 0;            // [°C] the dry bulb of 0-based rank k of the hours sorted up
  double t_est = 0;            // [°C] the dry bulb of rank k of the hours sorted down
  double ur_est = 0;           // [fraction] mean relative humidity of the hours at or above t_est
  std::int32_t ore = 0;        // N, the hours of the year
  std::int32_t rango = 0;      // k = floor(0.004 N): 35 for 8760 and for 8784 hours
  std::int32_t ore_calde = 0;  // the hours at or above t_est, whose humidity ur_est is the mean of (> k)
};

// The design conditions of the hours `ore` (the dry bulbs finite, the humidities 0 ... 100 %, as the
// weather reader gives them): k = floor(0.004 N) in integers, so that no rounding of 0.004 moves the rank.
// An hour's relative humidity is the fraction the year takes (the file's percentage / 100, rounded once, as
// condizione_dell_ora reads it); their sum is kept in extended precision and divided once. None for no
// hours.
std::optional<ProgettoDalleOre> progetto_dalle_ore(const std::vector<OraMeteo>& ore);

}  // namespace quorvex
