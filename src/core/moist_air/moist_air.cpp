// Magnus-type saturation formula, ps = exp(b + a t / (c + t)), with one coefficient set over ice and one over
// liquid water. The switch at 0 °C is where frost replaces dew on a cold surface; the two sets differ there
// by about 0.06 Pa, which the chart and the cycles accept.
#include "core/moist_air/moist_air.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/report/output.h"

namespace quorvex {

namespace {

struct Coefficienti {
  double a;
  double c;  // [°C]
  double b;
};

// The doubles nearest to the published decimals.
inline constexpr Coefficienti ghiaccio{22.376, 271.68, 6.4146};  // -50 <= t < 0: over ice
inline constexpr Coefficienti acqua{17.438, 239.78, 6.4147};     // 0 <= t <= 50: over water

// The set that serves t, by the ranges of ps; beyond them the nearest set.
const Coefficienti& coefficienti(double t) {
  return t < 0 ? ghiaccio : acqua;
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
  const Coefficienti& k = coefficienti(t);
  const long double tl = t;
  return expl(static_cast<long double>(k.b) +
              static_cast<long double>(k.a) * tl / (static_cast<long double>(k.c) + tl));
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
  const Coefficienti& k = coefficienti(t);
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

double pv_x(double x) {
  return 101325.0L * x / (0.622L + x);
}

double pot_segno(double b, double e) {
  if (b > 0) return expl(static_cast<long double>(e) * logl(static_cast<long double>(b)));
  if (b == 0) return 0;
  return -expl(static_cast<long double>(e) * logl(-static_cast<long double>(b)));
}

}  // namespace quorvex
