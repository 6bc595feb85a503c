// The chart frame and the one mapping from an air state to window pixels.
//
// The chart fills 90 % of the client area above its lowest 200 px, centred. Across: humidity ratio x from 0
// (left edge) to 0.064 kg/kg (right edge). Down: h - 2501 x from 50 kJ/kg (top) to -18 (bottom), so the
// vertical scale reads nearly as temperature and lines of equal enthalpy run obliquely. Nothing is clamped:
// a state outside those ranges maps outside the frame.
#pragma once

#include <cstdint>

namespace quorvex {

// Shared by the paint and the calculation; recomputed by both from the client size before each use.
struct Telaio {
  double fatt_graf = 0;  // fraction of the usable area the chart fills
  double larg_graf = 0;  // [px] chart width
  double alt_graf = 0;   // [px] chart height
  double marg_x = 0;     // [px] window x of the left edge
  double marg_y = 0;     // [px] window y of the top edge
  double x_curva = 0;    // [kg/kg] humidity ratio of the point being traced (grid, summer cycle)
};

// Sets the frame from the client width W and height H [px]. A height of 200 px or less gives a chart with no
// height (alt_graf <= 0), which the grid does not draw.
void imposta_graf(Telaio& g, int W, int H);

// A double widened to extended precision, loaded from its memory at each use. A compiler keeps a widened
// value that a loop reuses in a ten-byte spill slot, which the x87 unit loads several times slower than the
// double; the double's own load gives the same value. The sum of two doubles likewise, for an extended
// constant kept as its nearest double and the rest (exact in extended precision).
inline long double ampliato(const double& d) {
  long double r;
  __asm__ volatile("fldl %1" : "=t"(r) : "m"(d));
  return r;
}
inline long double ampliato(const double& alto, const double& basso) {
  long double r;
  __asm__ volatile("fldl %1\n\tfaddl %2" : "=t"(r) : "m"(alto), "m"(basso));
  return r;
}

// The mapping of a frame to chart-relative coordinates [px] with its constants formed once, in extended
// precision, for code that maps many states (the grid). x_graf and y_graf are written with it.
//
// Each extended constant is kept as the sum of two doubles, which holds its 64 bits exactly: the x87 unit
// loads a double in one cheap instruction but a ten-byte value slowly, and the grid maps thousands of
// states. The sum, in extended precision, is exact, so every expression gets the very constant.
struct MappaGrafico {
  explicit MappaGrafico(const Telaio& g)
      : x_unita_(static_cast<long double>(g.larg_graf) / 64.0L),
        y_zero_(static_cast<long double>(g.alt_graf) * 50.0L / 68.0L),
        y_unita_(static_cast<long double>(g.alt_graf) / 68.0L) {}
  double x(double x) const { return 1000.0L * x * x_unita(); }
  double y(double x, double h) const {
    return y_zero() - (static_cast<long double>(h) - 2501.0L * x) * y_unita();
  }

  // [px per g/kg] larg_graf / 64: a double divided by a power of two, a double itself.
  long double x_unita() const { return ampliato(x_unita_); }
  // [px] the Y of h - 2501 x = 0: alt_graf 50 / 68
  long double y_zero() const { return y_zero_.valore(); }
  // [px per kJ/kg] alt_graf / 68
  long double y_unita() const { return y_unita_.valore(); }

 private:
  // An extended value as its nearest double and the rest, which has at most 11 significant bits.
  struct Esteso {
    explicit Esteso(long double v) : alto(static_cast<double>(v)), basso(static_cast<double>(v - alto)) {}
    long double valore() const { return ampliato(alto, basso); }
    double alto, basso;
  };
  double x_unita_;
  Esteso y_zero_, y_unita_;
};

// Chart-relative coordinates [px] of the state (x [kg/kg], h [kJ/kg]), as doubles.
inline double x_graf(const Telaio& g, double x) {
  return MappaGrafico(g).x(x);
}
inline double y_graf(const Telaio& g, double x, double h) {
  return MappaGrafico(g).y(x, h);
}

// Window coordinates of the state, rounded half to even, each formed in one extended-precision expression.
int x_scr(const Telaio& g, double x);
int y_scr(const Telaio& g, double x, double h);

// The inverse of the mapping, for the chart's readout: the state (x [kg/kg], h [kJ/kg]) that maps to the
// window position (px, py) [px]. True when the position lies in the frame, edges included, of a chart with
// a width and a height; only then are `x` and `h` set. Every state set so maps back, by x_scr and y_scr, to
// the pixel (px, py) rounded.
bool stato_da_scr(const Telaio& g, double px, double py, double& x, double& h);

// Rounds a window position given in extended precision (halves to even), as every drawn point is rounded.
// A position beyond the range of int is held at its nearest end; a NaN raises the invalid-operation fault.
int arrotonda_px_generale(long double v);

// The same, inline for the positions of a window: a paint rounds thousands. Within +-2^30 the sum with 1.5 x
// 2^63 has a unit of 1, so the x87 unit, at the extended precision every expression of the program needs and
// to nearest (the mode the program never leaves), rounds v to the nearest integer, a half to the even one,
// as its rounding instruction would; taking 1.5 x 2^63 off again is exact. The sum costs a fraction of that
// instruction, and the argument stays in a register. Everything else, a NaN too, takes
// arrotonda_px_generale.
inline int arrotonda_px(long double v) {
  if (v > -0x1p30L && v < 0x1p30L) {
    constexpr long double kUnita = 0x1.8p63L;
    const long double r = (v + kUnita) - kUnita;
    return static_cast<int>(static_cast<double>(r));
  }
  return arrotonda_px_generale(v);
}

// A drawn corner or offset point formed in 64 bits from a position (x - 5, y - 20 ...), held at the nearest
// end of the range of int.
int tieni_px(std::int64_t v);

// Crossings of the line through P1 = (X1, Y1) and P2 = (X2, Y2), chart-relative, with Y1 != Y2:
// the top edge (Y = 0) interpolated from P2, the same from P1, and the bottom edge (Y = alt_graf).
// Inline: the grid cuts and labels some thousand steps.
inline double x_taglio_sup(double X1, double Y1, double X2, double Y2) {
  const long double x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  return x2 - (x2 - x1) * y2 / (y2 - y1);
}
inline double x_etichetta_sup(double X1, double Y1, double X2, double Y2) {
  const long double x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  return x1 - (x1 - x2) * y1 / (y1 - y2);
}
inline double x_taglio_inf(const Telaio& g, double X1, double Y1, double X2, double Y2) {
  const long double x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  return x1 - (y1 - static_cast<long double>(g.alt_graf)) * (x1 - x2) / (y1 - y2);
}

}  // namespace quorvex
