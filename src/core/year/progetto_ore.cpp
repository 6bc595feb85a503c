/*
 * Selects both design dry bulbs by partial ordering of a copy of the temperatures, leaving the
 * records in place, then passes over the hours again to average the humidity of the warm ones.
 */
#include "core/year/progetto_ore.h"

#include <algorithm>
#include <functional>

#include "core/year/anno.h"

namespace quorvex {

std::optional<ProgettoDalleOre> progetto_dalle_ore(const std::vector<OraMeteo>& ore) {
  if (ore.empty()) return std::nullopt;
  ProgettoDalleOre p;
  p.ore = static_cast<std::int32_t>(ore.size());
  p.rango = static_cast<std::int32_t>(static_cast<std::int64_t>(p.ore) * millesimi_oltre_progetto / 1000);
  std::vector<double> t;
  t.reserve(ore.size());
  for (const OraMeteo& o : ore) t.push_back(o.t_bs);
  const auto k = t.begin() + p.rango;
  std::nth_element(t.begin(), k, t.end());
  p.t_inv = *k;
  std::nth_element(t.begin(), k, t.end(), std::greater<>());
  p.t_est = *k;

  long double somma = 0;
  for (const OraMeteo& o : ore) {
    if (!(o.t_bs >= p.t_est)) continue;
    somma += condizione_dell_ora(o, 0).urE;
    ++p.ore_calde;
  }
  // At least rango + 1 hours reach t_est, so the divisor is never zero.
  p.ur_est = somma / p.ore_calde;
  return p;
}

}  // namespace quorvex
