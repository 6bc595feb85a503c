// The chart frame and the mapping. Every formula is one extended-precision expression whose result is
// rounded once: to double for the chart-relative coordinates, to the nearest integer (halves to even) for
// window positions. The cycles and the grid must agree to the pixel, so x_scr/y_scr keep the exact grouping
// of the terms in which the cycles form their points.
#include "core/chart/frame.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"

namespace quorvex {

void imposta_graf(Telaio& g, int W, int H) {
  g.fatt_graf = 0.9L;
  const long double fatt = g.fatt_graf;
  g.larg_graf = static_cast<long double>(W) * fatt;
  g.alt_graf = (static_cast<long double>(H) - 200.0L) * fatt;
  g.marg_x = static_cast<long double>(W) * (1.0L - fatt) / 2.0L;
  g.marg_y = (static_cast<long double>(H) - 200.0L) * (1.0L - fatt) / 2.0L;
}

int x_scr(const Telaio& g, double x) {
  return arrotonda_px(1000.0L * x * (static_cast<long double>(g.larg_graf) / 64.0L) +
                      static_cast<long double>(g.marg_x));
}

int y_scr(const Telaio& g, double x, double h) {
  const long double A = g.alt_graf;
  return arrotonda_px((A * 50.0L / 68.0L + static_cast<long double>(g.marg_y)) -
                      (static_cast<long double>(h) - 2501.0L * x) * (A / 68.0L));
}

bool stato_da_scr(const Telaio& g, double px, double py, double& x, double& h) {
  // The frame's edges as sums in double, so that a pixel on an edge the sum rounds to is in the frame.
  const bool dentro = g.larg_graf > 0 && g.alt_graf > 0 && px >= g.marg_x && px <= g.marg_x + g.larg_graf &&
                      py >= g.marg_y && py <= g.marg_y + g.alt_graf;
  if (!dentro) return false;
  const long double L = g.larg_graf, A = g.alt_graf;
  const long double X = static_cast<long double>(px) - static_cast<long double>(g.marg_x);
  const long double Y = static_cast<long double>(py) - static_cast<long double>(g.marg_y);
  // x_graf = 1000 x L / 64 and y_graf = A 50 / 68 - (h - 2501 x) A / 68, solved for x and h.
  x = X * 64.0L / (1000.0L * L);
  h = (50.0L - Y * 68.0L / A) + 2501.0L * static_cast<long double>(x);
  return true;
}

// Rounded as every integer the program shows (arrotonda_pari).
// A position beyond the range of int is held at the nearest end of it: the point is drawn far outside the
// window, on the side where it lies, instead of at a wrapped position. Only a NaN, which has no side, is
// refused as the processor's 32-bit integer store would refuse it: the invalid-operation flag is raised and
// the "integer indefinite" value returned, so the run stops at its next fault check.
int arrotonda_px_generale(long double v) {
  const long double r = arrotonda_pari(v);
  // Through double, which holds every int exactly: the x87 integer store would first switch the control
  // word to truncation and back, which costs more than the rounding itself.
  if (r >= INT_MIN && r <= INT_MAX) return static_cast<int>(static_cast<double>(r));
  if (std::isnan(r)) {
    fp_raise_invalid();
    return INT_MIN;
  }
  return r < 0 ? INT_MIN : INT_MAX;
}

int tieni_px(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace quorvex
