#include "core/chart/lettura.h"

#include "core/moist_air/moist_air.h"

namespace quorvex {

std::optional<StatoLetto> stato_sotto(const Telaio& g, double px, double py, double p_atm) {
  StatoLetto s;
  if (!stato_da_scr(g, px, py, s.x, s.h)) return std::nullopt;
  // h - 2501 x runs from -18 to 50 kJ/kg over the frame and x from 0 to 0.064 kg/kg, so t stays within
  // about -18 ... 49.7 °C, inside the range of ps.
  s.t = t_hx(s.h, s.x);
  s.ur = ur_tx(s.t, s.x, p_atm);
  s.oltre_saturazione = s.x > x_ur(s.t, 1, p_atm);
  return s;
}

}  // namespace quorvex
