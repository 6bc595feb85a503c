// The chart grid, drawn in a fixed order: frame (black), humidity-ratio scale, temperature scale with the
// isotherms, label diagonal, enthalpy lines with their labels, relative-humidity curves (all blue).
//
// Curves are traced in chart-relative coordinates (doubles, from x_graf/y_graf) and each family has its own
// clipping rule against the frame; only the drawn end points are rounded to window pixels. Every expression
// is evaluated in extended precision and rounded when stored, so positions match the cycles' points exactly.
#include "core/chart/grid.h"

#include <cmath>

#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"

namespace quorvex {

namespace {

using LD = long double;

// Radians in one degree, to the precision in which the label angles have always been computed: a rounder
// value would move the escapement of some aspect ratios by one tenth of a degree.
inline constexpr long double kRadPerDeg = 0.01745329252L;

inline constexpr char kTitoloTemperatura[] = "[\u00B0C]";  // "[°C]", in UTF-8 like every text of the canvas

class Grid {
 public:
  Grid(Telaio& g, Canvas& c, std::string_view sep, double p_atm)
      : g_(g),
        c_(c),
        sep_(sep),
        p_atm_(p_atm),
        L_(g.larg_graf),
        A_(g.alt_graf),
        mx_(g.marg_x),
        my_(g.marg_y) {}

  void draw() {
    frame();
    humidity_scale();
    c_.text_out(arrotonda_px(mx_ - 25.0L), arrotonda_px(my_), kTitoloTemperatura);
    isotherms();
    diagonal();
    enthalpy_lines();
    c_.text_out(arrotonda_px(mx_ + L_ - 10.0L), arrotonda_px(my_ - 20.0L), "[kJ/kg]");
    humidity_curves();
  }

 private:
  // A segment between two chart-relative points, each end rounded to the window pixel.
  void segment(LD X1, LD Y1, LD X2, LD Y2) {
    c_.move_to(arrotonda_px(mx_ + X1), arrotonda_px(my_ + Y1));
    c_.line_to(arrotonda_px(mx_ + X2), arrotonda_px(my_ + Y2));
  }

  void frame() {
    c_.pen_color(0, 0, 0);
    segment(0, 0, L_, 0);
    segment(0, A_, L_, A_);
    segment(0, 0, 0, A_);
    segment(L_, 0, L_, A_);
  }

  // Labels 0 ... 0.06 kg/kg under the chart and a vertical line every 10 g/kg; none at 64 g/kg, where the
  // black right edge stays.
  void humidity_scale() {
    for (int i = 0; i <= 64; ++i) {
      if (i % 10 != 0) continue;
      c_.text_out(arrotonda_px(i * L_ / 64.0L + mx_), arrotonda_px(my_ + A_ + 10.0L),
                  forma_reale_generale(i / 1000.0L, sep_));
      c_.pen_color(0, 0, 255);
      segment(i * (L_ / 64.0L), 0, i * (L_ / 64.0L), A_);
    }
  }

  // The 13 isotherms -15 ... 45 °C, each from x = 0 in steps of 1 g/kg up to saturation or 64 g/kg. A step
  // that leaves the frame is left out whole: the isotherms are nearly horizontal, so cutting would gain
  // almost nothing at the edges.
  void isotherms() {
    for (int i = 0; i <= 67; ++i) {
      if ((i - 3) % 5 != 0) continue;
      const double t = i - 18;
      g_.x_curva = 0;
      c_.text_out(arrotonda_px(mx_ - 25.0L), arrotonda_px(my_ + A_ - i * A_ / 68.0L - 5.0L),
                  forma_intera(i - 18));
      const int T = arrotonda_px(my_ + A_ - i * A_ / 68.0L);
      c_.move_to(arrotonda_px(mx_ - 5.0L), T);
      c_.line_to(arrotonda_px(mx_ - 10.0L), T);

      const double x_sat = x_ur(t, 1, p_atm_);
      for (int j = 1; j <= 64; ++j) {
        const double X1 = x_graf(g_, g_.x_curva);
        const double Y1 = y_graf(g_, g_.x_curva, h_tx(t, g_.x_curva));
        g_.x_curva = j / 1000.0L;
        bool last = false;
        if (x_sat <= g_.x_curva) {
          g_.x_curva = x_sat;
          last = true;
        }
        const double X2 = x_graf(g_, g_.x_curva);
        const double Y2 = y_graf(g_, g_.x_curva, h_tx(t, g_.x_curva));
        if (!(X2 > L_ || Y2 > A_ + 0.5L || Y1 > A_ || Y1 < 0)) segment(X1, Y1, X2, Y2);
        if (last) break;
      }
    }
  }

  // The diagonal on which the enthalpy lines end and carry their labels: Y = m X + q.
  void diagonal() {
    segment(L_ / 9.0L, A_, L_, A_ / 9.0L);
    m_ = -(A_ * 8.0L / 9.0L) / (L_ * 8.0L / 9.0L);
    q_ = A_ - (L_ / 9.0L) * static_cast<LD>(m_);
  }

  // The 21 enthalpy lines 0 ... 200 kJ/kg from the left edge, in steps of 1 g/kg, each ending on the label
  // diagonal; the lines that enter through the top edge carry a second label above it.
  void enthalpy_lines() {
    for (int i = 0; i <= 200; ++i) {
      if (i % 10 != 0) continue;
      const double h = i;
      const std::string label = forma_intera(i);
      g_.x_curva = 0;
      for (int j = 1; j <= 64; ++j) {
        const double X1 = x_graf(g_, g_.x_curva);
        const double Y1 = A_ * 50.0L / 68.0L - (h - 2501.0L * g_.x_curva) * (A_ / 68.0L);
        g_.x_curva = j / 1000.0L;
        double X2 = j * (L_ / 64.0L);
        double Y2 = A_ * 50.0L / 68.0L - (h - 2501.0L * g_.x_curva) * (A_ / 68.0L);
        const double s = (static_cast<LD>(Y2) - Y1) / (static_cast<LD>(X2) - X1);
        const double y0 = A_ * 50.0L / 68.0L - h * (A_ / 68.0L);
        bool last = false;

        if (m_ * static_cast<LD>(X2) + q_ < Y2) {
          const double Xi = (static_cast<LD>(q_) - y0) / (static_cast<LD>(s) - m_);
          const double Yi = s * static_cast<LD>(Xi) + y0;
          X2 = Xi;
          Y2 = Yi;
          rotated_label(arrotonda_px(mx_ + Xi + 10.0L), arrotonda_px(my_ + Yi + 8.0L), s, label);
          last = true;
        }

        if (Y1 < 1) {
          const double xc = x_etichetta_sup(X1, Y1, X2, Y2);
          const int Xt = arrotonda_px(xc + mx_ - 5.0L);
          c_.text_out(Xt, arrotonda_px(my_ - 20.0L), label);
          c_.move_to(Xt + 5, arrotonda_px(my_ - 3.0L));
          c_.line_to(Xt + 5, arrotonda_px(my_ - 8.0L));
        }

        if (-0.8L < Y1 && Y1 < A_) {
          if (Y2 >= A_) {
            X2 = x_taglio_inf(g_, X1, Y1, X2, Y2);
            Y2 = A_;
          }
          segment(X1, Y1, X2, Y2);
        }
        if (last) break;
      }
    }
  }

  // A label written along an enthalpy line of slope s (chart pixels, y down), then the font made horizontal
  // again for every later text.
  void rotated_label(int x, int y, double s, const std::string& text) {
    const int E = -arrotonda_px(atanl(static_cast<LD>(s)) / kRadPerDeg * 10.0L);
    c_.font_escapement(E);
    c_.text_out(x, y, text);
    c_.font_escapement(0);
  }

  // The curves 10 ... 100 % from -18 to 50 °C in steps of 1 K, all from the common point x = 0, -18 °C; a
  // step is drawn only when it starts inside the chart, cut where it leaves through the top edge.
  void humidity_curves() {
    for (int i = 10; i <= 100; ++i) {
      if (i % 10 != 0) continue;
      const double ur = i / 100.0L;
      g_.x_curva = 0;
      double t = -18;
      for (int j = -17; j <= 50; ++j) {
        const double X1 = x_graf(g_, g_.x_curva);
        const double Y1 = y_graf(g_, g_.x_curva, h_tx(t, g_.x_curva));
        t = j;
        g_.x_curva = x_ur(t, ur, p_atm_);
        double X2 = x_graf(g_, g_.x_curva);
        double Y2 = y_graf(g_, g_.x_curva, h_tx(t, g_.x_curva));
        if (!(Y1 > 0)) continue;
        if (Y2 < 0) {
          X2 = x_taglio_sup(X1, Y1, X2, Y2);
          Y2 = 0;
        }
        segment(X1, Y1, X2, Y2);
      }
    }
  }

  Telaio& g_;
  Canvas& c_;
  std::string_view sep_;
  const double p_atm_;        // [Pa] the pressure of the relative-humidity curves
  const LD L_, A_, mx_, my_;  // the frame, widened once: every use is inside an extended expression
  double m_ = 0, q_ = 0;      // the label diagonal
};

}  // namespace

void FormPaint(Telaio& g, Canvas& canvas, int W, int H, std::string_view decimal_separator) {
  imposta_graf(g, W, H);
  // A frame without height or width has no chart: its slopes and crossings would divide by zero.
  if (!(g.alt_graf > 0 && g.larg_graf > 0)) return;
  Grid(g, canvas, decimal_separator, p_atm_standard).draw();
}

}  // namespace quorvex
