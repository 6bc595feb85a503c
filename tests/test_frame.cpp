// The chart frame and the mapping from an air state to pixels.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/chart/fault_checking_canvas.h"
#include "core/chart/frame.h"
#include "core/chart/lettura.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"

namespace quorvex {
namespace {

// The frame at the window's design size, 748 x 761 px of client area.
class DesignFrame : public ::testing::Test {
 protected:
  void SetUp() override { imposta_graf(g, 748, 761); }
  Telaio g;
};

TEST_F(DesignFrame, FillsNinetyPercentOfTheAreaAboveTheFieldsCentred) {
  // 748 x 0.9, (761 - 200) x 0.9, and half of the remaining 10 % on each side; double rounding only.
  EXPECT_DOUBLE_EQ(0.9, g.fatt_graf);
  EXPECT_NEAR(673.2, g.larg_graf, 1e-12);
  EXPECT_NEAR(504.9, g.alt_graf, 1e-12);
  EXPECT_NEAR(37.4, g.marg_x, 1e-12);
  EXPECT_NEAR(28.05, g.marg_y, 1e-12);
  // Equal margins: the chart ends as far from the right and from the fields as it starts from the left/top.
  EXPECT_NEAR(748 - g.marg_x, g.marg_x + g.larg_graf, 1e-9);
  EXPECT_NEAR(561 - g.marg_y, g.marg_y + g.alt_graf, 1e-9);
}

struct MappingCase {
  const char* what;
  double x;  // [kg/kg]
  double h;  // [kJ/kg]
  int x_scr, y_scr;
};

TEST_F(DesignFrame, MapsStatesToTheirWindowPixels) {
  // The corners and the axis crossing: the chart's ranges are x 0 ... 0.064 and h - 2501 x from 50 down to
  // -18, so these land exactly on the frame's rounded edges.
  const MappingCase cases[] = {
      {"top-left corner: x 0, h 50", 0, 50, 37, 28},
      {"bottom-right corner: x 0.064, h - 2501 x = -18", 0.064, -18 + 2501 * 0.064, 711, 533},
      {"x 0, h 0: y_graf 371.25", 0, 0, 37, 399},
      {"beyond the right and lower ranges: not clamped", 0.128, -86 + 2501 * 0.128, 1384, 1038},
      {"above the top: not clamped", 0, 118, 37, -477},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.x_scr, x_scr(g, c.x));
    EXPECT_EQ(c.y_scr, y_scr(g, c.x, c.h));
  }
  EXPECT_NEAR(371.25, y_graf(g, 0, 0), 1e-12);
}

TEST_F(DesignFrame, MapsRoomAirOntoTheChart) {
  // 20 °C and 50 %: x and h from the property functions, positions as the grid and the cycles see them.
  const double x = x_ur(20, 0.5, p_atm_standard);
  const double h = h_tx(20, x);
  EXPECT_NEAR(76.378, x_graf(g, x), 5e-4);
  EXPECT_NEAR(219.837, y_graf(g, x, h), 5e-4);
  EXPECT_EQ(114, x_scr(g, x));
  EXPECT_EQ(248, y_scr(g, x, h));
}

TEST(Frame, RelativePositionDoesNotDependOnTheWindowSize) {
  const double x = x_ur(30, 0.6, p_atm_standard);
  const double h = h_tx(30, x);
  Telaio design;
  imposta_graf(design, 748, 761);
  const double rx = x_graf(design, x) / design.larg_graf;
  const double ry = y_graf(design, x, h) / design.alt_graf;
  const int sizes[][2] = {{320, 260}, {1024, 900}, {3840, 2160}, {748, 1500}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    Telaio g;
    imposta_graf(g, s[0], s[1]);
    EXPECT_NEAR(rx, x_graf(g, x) / g.larg_graf, 1e-13);
    EXPECT_NEAR(ry, y_graf(g, x, h) / g.alt_graf, 1e-13);
  }
}

TEST(Frame, MappingKeepsItsConstantsToTheLastBit) {
  // x_graf and y_graf are each one extended expression of the frame, rounded once, whatever form the mapping
  // keeps its constants in: the frame's ratios in extended precision, exactly. The table reaches states
  // where constants rounded to double would move the result, so a mapping that lost their last bits fails.
  const int sizes[][2] = {{748, 761},   {749, 762}, {1, 201},          {1000, 202},
                          {3840, 2160}, {33, 4000}, {INT_MAX, INT_MAX}};
  const double states[][2] = {{0, 0},          {0, -18},      {0.001, 50}, {0.0137, 38.2}, {0.064, 200},
                              {0.0329, 112.5}, {0.005, -7.3}, {0.1, 1e3},  {1e-7, 0.1},    {0.0421, -40}};
  int lost_bits_would_show = 0;
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    Telaio g;
    imposta_graf(g, size[0], size[1]);
    const long double L = g.larg_graf, A = g.alt_graf;
    for (const auto& st : states) {
      const double x = st[0], h = st[1];
      SCOPED_TRACE(testing::Message() << "x " << x << ", h " << h);
      EXPECT_EQ(static_cast<double>(1000.0L * x * (L / 64.0L)), x_graf(g, x));
      const double y = A * 50.0L / 68.0L - (static_cast<long double>(h) - 2501.0L * x) * (A / 68.0L);
      EXPECT_EQ(y, y_graf(g, x, h));
      const double y_rounded_constants = static_cast<long double>(static_cast<double>(A * 50.0L / 68.0L)) -
                                         (static_cast<long double>(h) - 2501.0L * x) *
                                             static_cast<long double>(static_cast<double>(A / 68.0L));
      if (y_rounded_constants != y) ++lost_bits_would_show;
    }
  }
  EXPECT_GT(lost_bits_would_show, 0);
}

TEST(Frame, NoHeightAtTwoHundredPixelsOrLess) {
  // The lowest 200 px hold the fields: a client area that low leaves the chart no height (the grid then
  // draws nothing), and a lower one a negative height.
  Telaio g;
  imposta_graf(g, 748, 200);
  EXPECT_EQ(0, g.alt_graf);
  EXPECT_EQ(0, g.marg_y);
  imposta_graf(g, 748, 150);
  EXPECT_LT(g.alt_graf, 0);
  EXPECT_NEAR(673.2, g.larg_graf, 1e-12);
}

TEST(Frame, WindowPositionsRoundHalfToEven) {
  // Display rounding: an exact half goes to the even neighbour, in both directions.
  const struct {
    long double v;
    int expected;
  } cases[] = {{0.5L, 0},
               {1.5L, 2},
               {2.5L, 2},
               {-0.5L, 0},
               {-1.5L, -2},
               {37.4L, 37},
               {532.95L, 533},
               {2.5000000001L, 3},
               {2147483647.0L, INT_MAX},
               {-2147483648.0L, INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.v));
    EXPECT_EQ(c.expected, arrotonda_px(c.v));
  }
}

TEST(Frame, WindowPositionsInlineRoundAsTheGeneralRounding) {
  // The inline rounding takes the positions within +-2^30, the general one the rest: on both sides of that
  // bound, at halves and next to them, both give the same pixel.
  const long double m = 0x1p30L;
  const long double valori[] = {0,        -0.0L,     0.5L,  1.5L,          -2.5L,     0.49999999999999999997L,
                                532.95L,  1e-4000L,  m - 1, m - 0.5L,      m - 0.25L, m,
                                m + 0.5L, -m + 0.5L, -m,    -m - 0.5L,     4.5e9L,    -4.5e9L,
                                12345.5L, -12345.5L, -0.5L, 0x1p62L + 0.5L};
  for (const long double v : valori) {
    SCOPED_TRACE(static_cast<double>(v));
    EXPECT_EQ(arrotonda_px_generale(v), arrotonda_px(v));
  }
}

TEST(Frame, PositionBeyondTheIntegerRangeIsHeldAtItsNearestEnd) {
  // A wild state is drawn far outside the window on its own side, never at a wrapped position, and the run
  // goes on; only a NaN, which has no side, stops it at its next fault check.
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Caso {
    long double v;
    int atteso;
  };
  const Caso casi[] = {
      {2147483647.5L, INT_MAX},  {2147483647.5L + 1, INT_MAX}, {1e30L, INT_MAX}, {-2147483648.5L, INT_MIN},
      {-2147483649.0L, INT_MIN}, {-1e4000L, INT_MIN},          {inf, INT_MAX},   {-inf, INT_MIN}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(static_cast<double>(c.v));
    fp_clear();
    EXPECT_EQ(c.atteso, arrotonda_px(c.v));
    EXPECT_FALSE(std::fetestexcept(FE_INVALID));
  }
  fp_clear();
  arrotonda_px(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_TRUE(std::fetestexcept(FE_INVALID));
  EXPECT_THROW(fp_check(), CalcError);
  fp_clear();
}

TEST(Frame, CornersFormedIn64BitsAreHeld) {
  const struct {
    std::int64_t v;
    int atteso;
  } casi[] = {{std::int64_t{INT_MAX} + 5, INT_MAX},
              {std::int64_t{INT_MIN} - 20, INT_MIN},
              {-7, -7},
              {INT_MAX, INT_MAX}};
  for (const auto& c : casi) EXPECT_EQ(c.atteso, tieni_px(c.v)) << c.v;
}

struct CrossingCase {
  const char* what;
  double X1, Y1, X2, Y2;
  double top;     // abscissa where the line meets Y = 0
  double bottom;  // abscissa where it meets Y = alt_graf (10 here)
};

TEST(Frame, CrossingsOfALineWithTheTopAndBottomEdges) {
  Telaio g;
  g.alt_graf = 10;
  const CrossingCase cases[] = {
      {"segment crossing the top edge", 2, 4, 6, -4, 4, -1},
      {"crossing beyond P2: extrapolated", 0, 8, 1, 6, 4, -1},
      {"crossing before P1: extrapolated", 0, 2, 2, 6, -1, 4},
      {"segment crossing the bottom edge", 10, 5, 20, 15, 5, 15},
      {"falling to the left", 10, -1, 0, 9, 9, -1},
  };
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.top, x_taglio_sup(c.X1, c.Y1, c.X2, c.Y2), 1e-12);
    EXPECT_NEAR(c.top, x_etichetta_sup(c.X1, c.Y1, c.X2, c.Y2), 1e-12);
    EXPECT_NEAR(c.bottom, x_taglio_inf(g, c.X1, c.Y1, c.X2, c.Y2), 1e-12);
  }
}

// The inverse of the mapping over every pixel of the window and a margin around it, at several sizes: a
// pixel is read exactly when it lies in the frame, and the state read there maps back to that pixel and
// lies in the chart's ranges.
TEST(Frame, InverseMappingReturnsEveryPixelOfTheFrameToItself) {
  const int sizes[][2] = {{748, 761}, {749, 762}, {400, 300}, {1920, 1200}, {300, 900}, {20, 205}};
  for (const auto& [W, H] : sizes) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    Telaio g;
    imposta_graf(g, W, H);
    long read = 0;
    for (int py = -3; py < H + 3; ++py) {
      for (int px = -3; px < W + 3; ++px) {
        double x = -1, h = -1;
        const bool inside = stato_da_scr(g, px, py, x, h);
        const bool in_frame =
            px >= g.marg_x && px <= g.marg_x + g.larg_graf && py >= g.marg_y && py <= g.marg_y + g.alt_graf;
        ASSERT_EQ(in_frame, inside) << px << ", " << py;
        if (!inside) {
          ASSERT_EQ(-1, x);  // left alone outside
          continue;
        }
        ++read;
        ASSERT_EQ(px, x_scr(g, x)) << py;
        ASSERT_EQ(py, y_scr(g, x, h)) << px;
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 0.064 + 1e-15);
        ASSERT_GE(h - 2501 * x, -18 - 1e-9);
        ASSERT_LE(h - 2501 * x, 50 + 1e-9);
      }
    }
    EXPECT_GT(read, 0) << "no pixel of the frame was read";
  }
}

// Between pixels too: the chart-relative coordinates of the state read are those of the position.
TEST(Frame, InverseMappingInvertsTheChartCoordinates) {
  Telaio g;
  imposta_graf(g, 748, 761);
  for (double fx : {0.0, 0.013, 0.5, 0.77, 1.0}) {
    for (double fy : {0.0, 0.25, 0.61, 1.0}) {
      SCOPED_TRACE(std::to_string(fx) + " " + std::to_string(fy));
      const double px = g.marg_x + fx * g.larg_graf, py = g.marg_y + fy * g.alt_graf;
      double x, h;
      ASSERT_TRUE(stato_da_scr(g, px, py, x, h));
      EXPECT_NEAR(px - g.marg_x, x_graf(g, x), 1e-9);
      EXPECT_NEAR(py - g.marg_y, y_graf(g, x, h), 1e-9);
    }
  }
  // The corners are the ranges' ends: x 0 and 50 kJ/kg at the top left, 0.064 kg/kg and -18 at the bottom
  // right.
  double x, h;
  ASSERT_TRUE(stato_da_scr(g, g.marg_x, g.marg_y, x, h));
  EXPECT_NEAR(0, x, 1e-15);
  EXPECT_NEAR(50, h, 1e-12);
  ASSERT_TRUE(stato_da_scr(g, g.marg_x + g.larg_graf, g.marg_y + g.alt_graf, x, h));
  EXPECT_NEAR(0.064, x, 1e-15);
  EXPECT_NEAR(-18, h - 2501 * x, 1e-12);
}

TEST(Frame, NoFrameNothingToRead) {
  for (const auto& [W, H] : {std::pair{748, 200}, std::pair{748, 100}, std::pair{0, 761}}) {
    Telaio g;
    imposta_graf(g, W, H);
    double x = -1, h = -1;
    EXPECT_FALSE(stato_da_scr(g, g.marg_x, g.marg_y, x, h));
    EXPECT_FALSE(stato_da_scr(g, W / 2.0, H / 2.0, x, h));
  }
}

// The readout under the pixel of a known state gives that state back within the pixel's resolution (about
// 0.1 g/kg across, 0.14 kJ/kg down at the design size).
TEST_F(DesignFrame, ReadoutGivesTheStateUnderAPixel) {
  struct Caso {
    double t, ur;
  };
  const Caso casi[] = {{20, 0.5}, {26, 0.5}, {-10, 0.8}, {35, 0.3}, {5, 0.95}, {44, 0.1}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::to_string(c.t) + " " + std::to_string(c.ur));
    const double x = x_ur(c.t, c.ur, p_atm_standard), h = h_tx(c.t, x);
    const std::optional<StatoLetto> s = stato_sotto(g, x_scr(g, x), y_scr(g, x, h), p_atm_standard);
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(c.t, s->t, 0.2);
    EXPECT_NEAR(x, s->x, 0.0001);
    EXPECT_NEAR(h, s->h, 0.4);
    EXPECT_NEAR(c.ur, s->ur, 0.02);
    EXPECT_FALSE(s->oltre_saturazione);
  }
  // Right of the saturation curve: fog, not an air state.
  const double nebbia_x = 0.03, nebbia_h = h_tx(10, nebbia_x);
  const std::optional<StatoLetto> nebbia =
      stato_sotto(g, x_scr(g, nebbia_x), y_scr(g, nebbia_x, nebbia_h), p_atm_standard);
  ASSERT_TRUE(nebbia.has_value());
  EXPECT_TRUE(nebbia->oltre_saturazione);
  EXPECT_GT(nebbia->ur, 1);
  // Nothing outside the frame: the temperature scale, the labels above, the fields below.
  for (const auto& [px, py] :
       {std::pair{12, 300}, std::pair{400, 8}, std::pair{400, 600}, std::pair{740, 300}}) {
    EXPECT_FALSE(stato_sotto(g, px, py, p_atm_standard).has_value()) << px << ", " << py;
  }
}

// Over the whole frame the readout agrees with the moist-air functions: its enthalpy is that of its
// temperature and humidity ratio, its humidity gives back its humidity ratio, and saturation is where the
// humidity reaches 1.
TEST_F(DesignFrame, ReadoutAgreesWithTheMoistAirFunctionsOverTheWholeFrame) {
  int oltre = 0, aria = 0;
  for (int py = 0; py < 561; ++py) {
    for (int px = 0; px < 748; ++px) {
      const std::optional<StatoLetto> s = stato_sotto(g, px, py, p_atm_standard);
      if (!s) continue;
      ASSERT_NEAR(s->h, h_tx(s->t, s->x), 1e-9) << px << ", " << py;
      ASSERT_GE(s->t, -18.5);
      ASSERT_LE(s->t, 50);
      if (s->oltre_saturazione) {
        ++oltre;
        ASSERT_GT(s->ur, 1 - 1e-12) << px << ", " << py;
      } else {
        ++aria;
        ASSERT_LE(s->ur, 1 + 1e-12) << px << ", " << py;
        ASSERT_NEAR(s->x, x_ur(s->t, s->ur, p_atm_standard), 1e-15 + 1e-12 * s->x) << px << ", " << py;
      }
    }
  }
  EXPECT_GT(oltre, 0);
  EXPECT_GT(aria, 0);
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// The canvas the calculation draws through: with a fault pending, no operation reaches the chart and the run
// stops with that fault's message; with none, each operation arrives unchanged.
TEST(FaultCheckingCanvas, StopsEveryOperationOnAPendingFaultAndPassesTheRest) {
  struct Caso {
    const char* nome;
    void (*disegna)(Canvas&);
    CanvasOp::Kind tipo;
  };
  const Caso casi[] = {
      {"pen", [](Canvas& c) { c.pen_color(1, 2, 3); }, CanvasOp::Kind::pen_color},
      {"style", [](Canvas& c) { c.pen_style(PenStyle::dot); }, CanvasOp::Kind::pen_style},
      {"move", [](Canvas& c) { c.move_to(4, 5); }, CanvasOp::Kind::move_to},
      {"line", [](Canvas& c) { c.line_to(4, 5); }, CanvasOp::Kind::line_to},
      {"ellipse", [](Canvas& c) { c.ellipse(1, 2, 3, 4); }, CanvasOp::Kind::ellipse},
      {"text", [](Canvas& c) { c.text_out(6, 7, "E"); }, CanvasOp::Kind::text_out},
      {"escapement", [](Canvas& c) { c.font_escapement(-605); }, CanvasOp::Kind::font_escapement},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    RecordingCanvas registrata;
    FaultCheckingCanvas controllata;
    controllata.decorate(registrata);
    fp_clear();
    fp_raise_invalid();
    try {
      caso.disegna(controllata);
      ADD_FAILURE() << "drew with a fault pending";
    } catch (const CalcError& e) {
      EXPECT_STREQ("Invalid floating point operation", e.what());
    }
    EXPECT_TRUE(registrata.empty());
    caso.disegna(controllata);  // the check cleared the flag
    ASSERT_EQ(1u, registrata.ops().size());
    EXPECT_EQ(caso.tipo, registrata.ops()[0].kind);
  }
}

}  // namespace
}  // namespace quorvex
