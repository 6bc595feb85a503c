// The chart grid, drawn in a fixed order: frame (black), humidity-ratio scale, temperature scale with the
// isotherms, label diagonal, enthalpy lines with their labels, relative-humidity curves (all blue).
//
// Curves are traced in chart-relative coordinates (doubles, from the frame's mapping) and each family has its
// own clipping rule against the frame; only the drawn end points are rounded to window pixels. Every
// expression is evaluated in extended precision and rounded when stored, so positions match the cycles'
// points exactly.
//
// A value the picture needs more than once is computed once: the saturation pressure of each whole degree
// (ten relative-humidity curves and the isotherms share the same 68 temperatures), the mapping's constants,
// the humidity ratio and X of each 1 g/kg step (the isotherms and the enthalpy lines share them), the
// escapement of a slope, and the point where a step starts, which is where the step before it ended. Each is
// the very value the formula would give again, so the picture does not change.
//
// A curve's points are formed before its steps are drawn, its moist-air calls before its mapping: the points
// do not depend on each other, so the processor forms several at once, and no extended value has to live
// across a call (the x87 unit spills it in ten bytes, which it stores and loads slowly).
#include "core/chart/grid.h"

#include <cmath>
#include <limits>

#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"

namespace quorvex {

namespace {

using LD = long double;

// Radians in one degree, to the precision in which the label angles have always been computed: a rounder
// value would move the escapement of some aspect ratios by one tenth of a degree.
inline constexpr long double kRadPerDeg = 0.01745329252L;

inline constexpr char kTitoloTemperatura[] = "[\u00B0C]";  // "[°C]", in UTF-8 like every text of the canvas

// The relative-humidity curves run from -18 to 50 °C in steps of 1 K, all from the common point x = 0 at
// -18 °C: the grid needs the saturation pressures of -17 ... 50 °C (the isotherms' among them).
inline constexpr int kTInizio = -18;
inline constexpr int kTMax = 50;

class Grid {
 public:
  Grid(Telaio& g, Canvas& c, std::string_view sep, double p_atm)
      : g_(g),
        c_(c),
        sep_(sep),
        p_atm_(p_atm),
        mappa_(g),
        L_(g.larg_graf),
        A_(g.alt_graf),
        mx_(g.marg_x),
        my_(g.marg_y) {
    for (int t = kTInizio + 1; t <= kTMax; ++t) ps_[t - kTInizio - 1] = ps(t);
    for (int j = 0; j <= kPassi; ++j) {
      x_passo_[j] = j / 1000.0L;
      X_passo_[j] = mappa_.x(x_passo_[j]);
      X_colonna_[j] = j * (L() / 64.0L);
    }
  }

  void draw() {
    frame();
    humidity_scale();
    c_.text_out(arrotonda_px(mx() - 25.0L), arrotonda_px(my()), kTitoloTemperatura);
    isotherms();
    diagonal();
    enthalpy_lines();
    c_.text_out(arrotonda_px(mx() + L() - 10.0L), arrotonda_px(my() - 20.0L), "[kJ/kg]");
    humidity_curves();
    // The tracing scratch as the last point traced left it: the saturated end of the 100 % curve.
    g_.x_curva = x_ur_intera(kTMax, 1);
  }

 private:
  // The frame, widened: every use is inside an extended expression. Kept as the doubles they are, a load
  // of each is one cheap instruction instead of the ten-byte load the unit does slowly.
  LD L() const { return ampliato(L_); }
  LD A() const { return ampliato(A_); }
  LD mx() const { return ampliato(mx_); }
  LD my() const { return ampliato(my_); }

  // A segment between two chart-relative points of the curves, each end rounded to the window pixel. A
  // segment that starts where the one before it ended takes that end's pixel.
  void segment(double X1, double Y1, double X2, double Y2) {
    if (!(X1 == fine_X_ && Y1 == fine_Y_)) {
      fine_x_ = arrotonda_px(mx() + X1);
      fine_y_ = arrotonda_px(my() + Y1);
    }
    c_.move_to(fine_x_, fine_y_);
    fine_X_ = X2;
    fine_Y_ = Y2;
    fine_x_ = arrotonda_px(mx() + X2);
    fine_y_ = arrotonda_px(my() + Y2);
    c_.line_to(fine_x_, fine_y_);
  }

  // A straight line of the frame, the scales or the diagonal, between points given in extended precision,
  // each end rounded afresh.
  void line(LD X1, LD Y1, LD X2, LD Y2) {
    c_.move_to(arrotonda_px(mx() + X1), arrotonda_px(my() + Y1));
    fine_X_ = std::numeric_limits<double>::quiet_NaN();
    fine_x_ = arrotonda_px(mx() + X2);
    fine_y_ = arrotonda_px(my() + Y2);
    c_.line_to(fine_x_, fine_y_);
  }

  // The humidity ratio of air at the whole temperature t [°C] with relative humidity ur: x_ur with the
  // saturation pressure found once.
  double x_ur_intera(int t, double ur) const { return x_ur_ps(ps_[t - kTInizio - 1], ur, p_atm_); }

  void frame() {
    c_.pen_color(0, 0, 0);
    line(0, 0, L(), 0);
    line(0, A(), L(), A());
    line(0, 0, 0, A());
    line(L(), 0, L(), A());
  }

  // Labels 0 ... 0.06 kg/kg under the chart and a vertical line every 10 g/kg; none at 64 g/kg, where the
  // black right edge stays.
  void humidity_scale() {
    for (int i = 0; i <= 64; ++i) {
      if (i % 10 != 0) continue;
      c_.text_out(arrotonda_px(i * L() / 64.0L + mx()), arrotonda_px(my() + A() + 10.0L),
                  forma_reale_generale(i / 1000.0L, sep_));
      c_.pen_color(0, 0, 255);
      line(i * (L() / 64.0L), 0, i * (L() / 64.0L), A());
    }
  }

  // The 13 isotherms -15 ... 45 °C, each from x = 0 in steps of 1 g/kg up to saturation or 64 g/kg. A step
  // that leaves the frame is left out whole: the isotherms are nearly horizontal, so cutting would gain
  // almost nothing at the edges.
  void isotherms() {
    for (int i = 0; i <= 67; ++i) {
      if ((i - 3) % 5 != 0) continue;
      const double t = i - 18;
      c_.text_out(arrotonda_px(mx() - 25.0L), arrotonda_px(my() + A() - i * A() / 68.0L - 5.0L),
                  forma_intera(i - 18));
      const int T = arrotonda_px(my() + A() - i * A() / 68.0L);
      c_.move_to(arrotonda_px(mx() - 5.0L), T);
      c_.line_to(arrotonda_px(mx() - 10.0L), T);

      const double x_sat = x_ur_intera(i - 18, 1);
      // The ends of the steps up to saturation, before the steps are drawn: no end depends on another, so
      // the processor forms several at once.
      double X[kPassi + 1], Y[kPassi + 1];
      X[0] = X_passo_[0];
      Y[0] = mappa_.y(x_passo_[0], h_tx(t, x_passo_[0]));
      int ultimo = kPassi;
      for (int j = 1; j <= kPassi; ++j) {
        if (x_sat <= x_passo_[j]) {
          // The last step, to saturation.
          const double h = h_tx(t, x_sat);
          X[j] = mappa_.x(x_sat);
          Y[j] = mappa_.y(x_sat, h);
          ultimo = j;
          break;
        }
        const double h = h_tx(t, x_passo_[j]);
        X[j] = X_passo_[j];
        Y[j] = mappa_.y(x_passo_[j], h);
      }
      // Each step starts where the one before ended.
      for (int j = 1; j <= ultimo; ++j) {
        if (!(X[j] > L() || Y[j] > A() + 0.5L || Y[j - 1] > A() || Y[j - 1] < 0))
          segment(X[j - 1], Y[j - 1], X[j], Y[j]);
      }
    }
  }

  // The diagonal on which the enthalpy lines end and carry their labels: Y = m X + q.
  void diagonal() {
    line(L() / 9.0L, A(), L(), A() / 9.0L);
    m_ = -(A() * 8.0L / 9.0L) / (L() * 8.0L / 9.0L);
    q_ = A() - (L() / 9.0L) * static_cast<LD>(m_);
  }

  // The 21 enthalpy lines 0 ... 200 kJ/kg from the left edge, in steps of 1 g/kg, each ending on the label
  // diagonal; the lines that enter through the top edge carry a second label above it.
  void enthalpy_lines() {
    // The top labels' row and their ticks, the same for every label.
    const int y_etichetta_sup = arrotonda_px(my() - 20.0L);
    const int y_tacca_sup_1 = arrotonda_px(my() - 3.0L), y_tacca_sup_2 = arrotonda_px(my() - 8.0L);
    for (int i = 0; i <= 200; ++i) {
      if (i % 10 != 0) continue;
      const double h = i;
      const std::string label = forma_intera(i);
      const double y0 = mappa_.y_zero() - h * mappa_.y_unita();
      // The ends of the steps up to the one that meets the diagonal, before the steps are drawn: no end
      // depends on another, so the processor forms several at once.
      double Y[kPassi + 1];
      Y[0] = mappa_.y(x_passo_[0], h);
      int ultimo = kPassi;
      for (int j = 1; j <= kPassi; ++j) {
        Y[j] = mappa_.y(x_passo_[j], h);
        if (m_ * static_cast<LD>(X_colonna_[j]) + q_ < Y[j]) {
          ultimo = j;
          break;
        }
      }
      // Each step starts where the step before it ended, before any cut.
      for (int j = 1; j <= ultimo; ++j) {
        const double X1 = X_passo_[j - 1], Y1 = Y[j - 1];
        double X2 = X_colonna_[j];
        double Y2 = Y[j];
        const bool last = m_ * static_cast<LD>(X2) + q_ < Y2;

        if (last) {
          // The step reaches the diagonal: its slope is needed only here, for the crossing and the label.
          const double s = (static_cast<LD>(Y2) - Y1) / (static_cast<LD>(X2) - X1);
          const double Xi = (static_cast<LD>(q_) - y0) / (static_cast<LD>(s) - m_);
          const double Yi = s * static_cast<LD>(Xi) + y0;
          X2 = Xi;
          Y2 = Yi;
          rotated_label(arrotonda_px(mx() + Xi + 10.0L), arrotonda_px(my() + Yi + 8.0L), s, label);
        }

        if (Y1 < 1) {
          const double xc = x_etichetta_sup(X1, Y1, X2, Y2);
          const int Xt = arrotonda_px(xc + mx() - 5.0L);
          c_.text_out(Xt, y_etichetta_sup, label);
          c_.move_to(Xt + 5, y_tacca_sup_1);
          c_.line_to(Xt + 5, y_tacca_sup_2);
        }

        if (-0.8L < Y1 && Y1 < A()) {
          if (Y2 >= A()) {
            X2 = x_taglio_inf(g_, X1, Y1, X2, Y2);
            Y2 = A_;
          }
          segment(X1, Y1, X2, Y2);
        }
      }
    }
  }

  // A label written along an enthalpy line of slope s (chart pixels, y down), then the font made horizontal
  // again for every later text. The lines are parallel, so most labels have the slope of the label before
  // them: its escapement is the one already found.
  void rotated_label(int x, int y, double s, const std::string& text) {
    if (!(s == pendenza_)) {
      pendenza_ = s;
      escapement_ = -arrotonda_px(atanl(static_cast<LD>(s)) / kRadPerDeg * 10.0L);
    }
    c_.font_escapement(escapement_);
    c_.text_out(x, y, text);
    c_.font_escapement(0);
  }

  // The curves 10 ... 100 % from -18 to 50 °C in steps of 1 K, all from the common point x = 0, -18 °C; a
  // step is drawn only when it starts inside the chart, cut where it leaves through the top edge.
  void humidity_curves() {
    // The points of a curve: the common start, then one a degree.
    constexpr int kPunti = kTMax - kTInizio + 1;
    double X[kPunti], Y[kPunti];
    X[0] = X_passo_[0];
    Y[0] = mappa_.y(x_passo_[0], h_tx(kTInizio, x_passo_[0]));
    for (int i = 10; i <= 100; ++i) {
      if (i % 10 != 0) continue;
      const double ur = i / 100.0L;
      // All points first, then the steps: no point depends on another, so the processor forms several at once
      // instead of waiting for each before the drawing of its step.
      for (int j = kTInizio + 1; j <= kTMax; ++j) {
        // The calls first, then the mapping.
        const double x = x_ur_intera(j, ur);
        const double h = h_tx(j, x);
        X[j - kTInizio] = mappa_.x(x);
        Y[j - kTInizio] = mappa_.y(x, h);
      }
      // Each step starts where the one before ended, before any cut.
      for (int k = 1; k < kPunti; ++k) {
        if (!(Y[k - 1] > 0)) continue;
        if (Y[k] < 0) {
          segment(X[k - 1], Y[k - 1], x_taglio_sup(X[k - 1], Y[k - 1], X[k], Y[k]), 0);
        } else {
          segment(X[k - 1], Y[k - 1], X[k], Y[k]);
        }
      }
    }
  }

  // The steps of 1 g/kg of the isotherms and the enthalpy lines.
  static constexpr int kPassi = 64;

  Telaio& g_;
  Canvas& c_;
  std::string_view sep_;
  const double p_atm_;            // [Pa] the pressure of the relative-humidity curves
  const MappaGrafico mappa_;      // the frame's mapping
  const double L_, A_, mx_, my_;  // the frame (read widened, through L() ...)
  double m_ = 0, q_ = 0;          // the label diagonal
  double ps_[kTMax - kTInizio];   // [Pa] the saturation pressure of each whole degree from kTInizio + 1 on
  // Shared by the isotherms and the enthalpy lines: each step's humidity ratio j / 1000 [kg/kg], its X, and
  // the X of the chart's column j (where an enthalpy step ends unless it meets the diagonal) [px].
  double x_passo_[kPassi + 1], X_passo_[kPassi + 1], X_colonna_[kPassi + 1];
  // The slope of the last rotated label and its escapement.
  double pendenza_ = std::numeric_limits<double>::quiet_NaN();
  int escapement_ = 0;
  // The end of the last segment drawn, chart-relative and in window pixels.
  double fine_X_ = std::numeric_limits<double>::quiet_NaN(), fine_Y_ = 0;
  int fine_x_ = 0, fine_y_ = 0;
};

}  // namespace

void disegna_griglia(Telaio& g, Canvas& canvas, std::string_view decimal_separator, double p_atm) {
  // A frame without height or width has no chart: its slopes and crossings would divide by zero.
  if (!(g.alt_graf > 0 && g.larg_graf > 0)) return;
  Grid(g, canvas, decimal_separator, p_atm).draw();
}

}  // namespace quorvex
