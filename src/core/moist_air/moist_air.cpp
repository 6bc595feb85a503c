// Magnus-type saturation formula, ps = exp(b + a t / (c + t)), with one coefficient set over ice and one over
// liquid water. The switch at 0 °C is where frost replaces dew on a cold surface; the two sets differ there
// by about 0.06 Pa, which the chart and the cycles accept.
#include "core/moist_air/moist_air.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/report/output.h"

namespace quorvex {

namespace {

// The set that serves t, by the ranges of ps; beyond them the nearest set.
const CoefficientiPs& coefficienti(double t) {
  return t < 0 ? ps_ghiaccio : ps_acqua;
}

}  // namespace

double ps(double t) {
  if (!(t >= -50 && t <= 50)) {
    fp_check();  // a NaN from an earlier fault is that fault, not a range error
    throw CalcError("Temperature " + forma_reale_generale(t, ".") +
                    " \xC2\xB0"
                    "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
                    "C)");
  }
  const CoefficientiPs& k = coefficienti(t);
  const long double tl = t;
  return expl(static_cast<long double>(k.b) +
              static_cast<long double>(k.a) * tl / (static_cast<long double>(k.c) + tl));
}

double p_atm_altitudine(double z) {
  return static_cast<long double>(p_atm_standard) * powl(1.0L - 2.25577e-5L * z, 5.2559L);
}

double x_ur(double t, double ur, double p_atm) {
  return x_ur_ps(ps(t), ur, p_atm);
}

double x_ur_ps(double p, double ur, double p_atm) {
  const long double urp = static_cast<long double>(ur) * p;
  return 0.622L * ur * p / (static_cast<long double>(p_atm) - urp);
}

double h_tx(double t, double x) {
  const long double tl = t;
  return 1.006L * tl + static_cast<long double>(x) * (2501.0L + 1.875L * tl);
}

double t_hx(double h, double x) {
  return (static_cast<long double>(h) - 2501.0L * x) / (1.006L + 1.875L * x);
}

double t_ps(Output& out, double t, double pv) {
  out.writeln("t: ", t, " ps: ", pv);
  return t_rugiada(t, pv);
}

double t_rugiada(double t, double pv) {
  const CoefficientiPs& k = coefficienti(t);
  const double L = logl(static_cast<long double>(pv)) - static_cast<long double>(k.b);
  return static_cast<long double>(k.c) * L / (static_cast<long double>(k.a) - L);
}

namespace {

// Vapour pressure [Pa] of air with humidity ratio x [kg/kg] at p_atm.
long double pv_p_atm(double x, double p_atm) {
  return static_cast<long double>(p_atm) * x / (0.622L + x);
}

}  // namespace

double ur_tx(double t, double x, double p_atm) {
  if (!(t >= -50 && t <= 50)) return std::numeric_limits<double>::quiet_NaN();
  return pv_p_atm(x, p_atm) / ps(t);
}

double t_rug_x(double x, double p_atm) {
  if (!(x > 0)) return std::numeric_limits<double>::quiet_NaN();
  const double pv = pv_p_atm(x, p_atm);
  // The inverse of ps in one set: the water set unless that puts the point below 0 °C, where ice serves.
  const double su_acqua = t_rugiada(0, pv);
  return su_acqua >= 0 ? su_acqua : t_rugiada(-1, pv);
}

double v_tx(double t, double x, double p_atm) {
  return 287.042L * (static_cast<long double>(t) + 273.15L) * (1 + 1.607858L * x) / p_atm;
}

double t_bu_tx(double t, double x, double p_atm) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (!(t >= -50 && t <= 50) || std::isnan(x)) return nan;
  const long double tl = t;
  // The humidity ratio that a wet bulb at t_w gives, less x: it grows with t_w.
  const auto scarto = [&](double t_w) {
    const long double tw = t_w;
    const long double x_s = x_ur(t_w, 1, p_atm);
    return ((2501.0L - 2.326L * tw) * x_s - 1.006L * (tl - tw)) / (2501.0L + 1.86L * tl - 4.186L * tw) - x;
  };
  // The dew point t_d and t bracket the root: at t_w = t the right-hand side is x_s(t), at t_w = t_d it is
  // (A x - 1.006 (t - t_d)) / (A + 1.86 (t - t_d)) with A = 2501 - 2.326 t_d, so x lies between the two
  // (t_d below t for air short of saturation, above it beyond). 0.01 K more on each side covers the
  // roundings of a saturated state, whose two ends meet; dry air (no dew point) starts from -50 °C.
  const double t_d = t_rug_x(x, p_atm);
  double basso = std::isnan(t_d) ? -50 : std::max(-50.0, std::min(t, t_d) - 0.01);
  double alto = std::min(50.0, std::max(t, std::isnan(t_d) ? t : t_d) + 0.01);
  long double f_basso = scarto(basso), f_alto = scarto(alto);
  if (!(f_basso <= 0 && f_alto >= 0)) return nan;
  while (alto - basso > 0.001) {
    const double medio = (static_cast<long double>(basso) + alto) / 2;
    const long double f = scarto(medio);
    if (f < 0) {
      basso = medio;
      f_basso = f;
    } else {
      alto = medio;
      f_alto = f;
    }
  }
  // The straight line through the bracket's ends, which stays within it: over 0.001 K the curve is a line
  // to some 1e-7 K.
  if (!(f_alto > f_basso)) return (static_cast<long double>(basso) + alto) / 2;
  return basso + (static_cast<long double>(alto) - basso) * -f_basso / (f_alto - f_basso);
}

double ur_bulbo_umido(double t, double t_w, double p_atm) {
  using LD = long double;
  const double x_s = x_ur(t_w, 1, p_atm);
  const double x = ((2501 - 2.326L * t_w) * x_s - 1.006L * (LD{t} - t_w)) / (2501 + 1.86L * t - 4.186L * t_w);
  return LD{p_atm} * x / (0.622L + x) / ps(t);
}

double pv_x(double x, double p_atm) {
  return pv_p_atm(x, p_atm);
}

double pot_segno(double b, double e) {
  if (b > 0) return expl(static_cast<long double>(e) * logl(static_cast<long double>(b)));
  if (b == 0) return 0;
  return -expl(static_cast<long double>(e) * logl(-static_cast<long double>(b)));
}

}  // namespace quorvex
