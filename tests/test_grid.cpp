// The chart grid on a recording canvas: the positions of its lines and labels at the design size, its
// clipping rules, the frame without height, and the recording canvas's own listing and replay.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "paint/client_area.h"

namespace quorvex {
namespace {

// ---------------------------------------------------------------------------------------------------------
// The recording canvas.

TEST(RecordingCanvas, ListsOperationsOnePerLineWithTheEscapementInForce) {
  RecordingCanvas rec;
  rec.pen_color(0, 0, 255);
  rec.pen_style(PenStyle::dot);
  rec.move_to(-3, 7);
  rec.line_to(120, 45);
  rec.ellipse(109, 253, 119, 243);
  rec.text_out(37, 543, "0,01");
  rec.font_escapement(-605);
  rec.text_out(123, 540, "0");
  rec.font_escapement(0);
  rec.pen_style(PenStyle::solid);
  rec.text_out(470, 700, "EP per BC [W]: ");

  std::string out = "# paint\n";
  int escapement = 0;
  rec.append_text(out, escapement);
  EXPECT_EQ(
      "# paint\n"
      "pen 0 0 255\n"
      "style dot\n"
      "move -3 7\n"
      "line 120 45\n"
      "ellipse 109 253 119 243\n"
      "text 37 543 0 0,01\n"
      "text 123 540 -605 0\n"
      "style solid\n"
      "text 470 700 0 EP per BC [W]: \n",
      out);
  EXPECT_EQ(0, escapement);
}

TEST(RecordingCanvas, EscapementCarriesAcrossListings) {
  // The paint and the calculation are listed one after the other: a rotation left by the first applies to
  // the texts of the second until changed.
  RecordingCanvas first, second;
  first.font_escapement(-605);
  second.text_out(1, 2, "E");
  std::string out;
  int escapement = 0;
  first.append_text(out, escapement);
  EXPECT_EQ(-605, escapement);
  second.append_text(out, escapement);
  EXPECT_EQ("text 1 2 -605 E\n", out);
}

TEST(RecordingCanvas, ReplayIssuesTheSameOperationsInOrder) {
  RecordingCanvas rec;
  rec.pen_color(1, 2, 3);
  rec.pen_style(PenStyle::dot);
  rec.move_to(4, 5);
  rec.line_to(6, 7);
  rec.ellipse(8, 9, 10, 11);
  rec.font_escapement(-605);
  rec.text_out(12, 13, "t \u00B0C");
  rec.font_escapement(0);
  rec.pen_style(PenStyle::solid);

  RecordingCanvas copy;
  rec.replay(copy);
  std::string expected, actual;
  int e1 = 0, e2 = 0;
  rec.append_text(expected, e1);
  copy.append_text(actual, e2);
  EXPECT_EQ(expected, actual);
  ASSERT_EQ(rec.ops().size(), copy.ops().size());
  EXPECT_EQ(CanvasOp::Kind::font_escapement, copy.ops()[5].kind);
  EXPECT_EQ(-605, copy.ops()[5].a);
  EXPECT_FALSE(copy.empty());
  copy.clear();
  EXPECT_TRUE(copy.empty());
}

// ---------------------------------------------------------------------------------------------------------
// The grid, read back from the recording as segments and texts.

struct Seg {
  int x1, y1, x2, y2;
  size_t at;  // index of the move operation
};
struct Text {
  int x, y, esc;
  std::string s;
  size_t at;
};

struct Paint {
  Telaio g;
  RecordingCanvas rec;
  std::vector<Seg> segs;
  std::vector<Text> texts;

  Paint(int W, int H, std::string_view sep = ".", double p_atm = p_atm_standard) {
    FormPaint(g, rec, W, H, sep, p_atm);
    const auto& ops = rec.ops();
    int esc = 0;
    for (size_t k = 0; k < ops.size(); ++k) {
      const CanvasOp& op = ops[k];
      if (op.kind == CanvasOp::Kind::font_escapement) esc = op.a;
      if (op.kind == CanvasOp::Kind::text_out) texts.push_back({op.a, op.b, esc, op.text, k});
      if (op.kind == CanvasOp::Kind::move_to) {
        // The grid draws every segment as a move followed by one line.
        EXPECT_TRUE(k + 1 < ops.size() && ops[k + 1].kind == CanvasOp::Kind::line_to) << "op " << k;
        if (k + 1 < ops.size()) segs.push_back({op.a, op.b, ops[k + 1].a, ops[k + 1].b, k});
      }
    }
  }

  const Text* text(std::string_view s, int esc = 0) const {
    for (const Text& t : texts)
      if (t.s == s && t.esc == esc) return &t;
    return nullptr;
  }
  // Operation index of the first text `s` written at x (the temperature scale's labels stand at x 12).
  size_t text_at_x(std::string_view s, int x) const {
    for (const Text& t : texts)
      if (t.s == s && t.x == x) return t.at;
    ADD_FAILURE() << "no text " << s << " at x " << x;
    return 0;
  }
  std::vector<Seg> segs_between(size_t from, size_t to) const {
    std::vector<Seg> out;
    for (const Seg& s : segs)
      if (s.at > from && s.at < to) out.push_back(s);
    return out;
  }
  // The diagonal's move: the isotherms end before it, the enthalpy lines start after it.
  size_t diagonal_at() const {
    for (const Seg& s : segs)
      if (s.x1 == x_scr_px(g.larg_graf / 9) && s.y2 == y_scr_px(g.alt_graf / 9) &&
          s.x2 == x_scr_px(g.larg_graf))
        return s.at;
    ADD_FAILURE() << "no label diagonal";
    return 0;
  }
  int x_scr_px(double X) const { return static_cast<int>(std::nearbyint(g.marg_x + X)); }
  int y_scr_px(double Y) const { return static_cast<int>(std::nearbyint(g.marg_y + Y)); }
};

// One paint at the design size, shared by the tests that read its positions.
class DesignPaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { paint_ = new Paint(748, 761); }
  static void TearDownTestSuite() {
    delete paint_;
    paint_ = nullptr;
  }
  const Paint& p() const { return *paint_; }
  static Paint* paint_;
};
Paint* DesignPaint::paint_ = nullptr;

TEST_F(DesignPaint, FrameIsDrawnFirstInBlackThenEverythingInBlue) {
  const auto& ops = p().rec.ops();
  ASSERT_GE(p().segs.size(), 4u);
  EXPECT_EQ(CanvasOp::Kind::pen_color, ops[0].kind);
  EXPECT_EQ(0, ops[0].a + ops[0].b + ops[0].c);
  // Top, bottom, left, right, in that order, on the corners (37, 28) and (711, 533).
  const int edges[4][4] = {{37, 28, 711, 28}, {37, 533, 711, 533}, {37, 28, 37, 533}, {711, 28, 711, 533}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Seg& s = p().segs[k];
    EXPECT_EQ(edges[k][0], s.x1);
    EXPECT_EQ(edges[k][1], s.y1);
    EXPECT_EQ(edges[k][2], s.x2);
    EXPECT_EQ(edges[k][3], s.y2);
  }
  for (size_t k = 1; k < ops.size(); ++k) {
    if (ops[k].kind != CanvasOp::Kind::pen_color) continue;
    EXPECT_EQ(0, ops[k].a);
    EXPECT_EQ(0, ops[k].b);
    EXPECT_EQ(255, ops[k].c);
  }
  // Nothing else of the grid is black: the first blue pen follows the first humidity label.
  EXPECT_EQ(CanvasOp::Kind::text_out, ops[9].kind);
  EXPECT_EQ(CanvasOp::Kind::pen_color, ops[10].kind);
}

TEST_F(DesignPaint, AxisTitles) {
  const Text* c = p().text("[\u00B0C]");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(12, c->x);
  EXPECT_EQ(28, c->y);
  const Text* kj = p().text("[kJ/kg]");
  ASSERT_NE(nullptr, kj);
  EXPECT_EQ(701, kj->x);
  EXPECT_EQ(8, kj->y);
}

struct TemperatureRow {
  const char* label;
  int y_label, y_tick;
};

TEST_F(DesignPaint, TemperatureScaleLabelsAndTicks) {
  // Labels 5 px above their tick; ticks from x 32 to 27, left of the frame.
  const TemperatureRow rows[] = {{"-15", 506, 511}, {"0", 394, 399}, {"45", 60, 65}};
  for (const TemperatureRow& r : rows) {
    SCOPED_TRACE(r.label);
    const size_t at = p().text_at_x(r.label, 12);
    const auto& ops = p().rec.ops();
    EXPECT_EQ(r.y_label, ops[at].b);
    ASSERT_EQ(CanvasOp::Kind::move_to, ops[at + 1].kind);
    EXPECT_EQ(32, ops[at + 1].a);
    EXPECT_EQ(r.y_tick, ops[at + 1].b);
    EXPECT_EQ(27, ops[at + 2].a);
    EXPECT_EQ(r.y_tick, ops[at + 2].b);
  }
  // 13 isotherms, -15 ... 45 °C in steps of 5, top to bottom order reversed (increasing t, decreasing y).
  std::vector<int> labels;
  int last_y = 10000;
  for (const Text& t : p().texts) {
    if (t.x != 12 || t.s == "[\u00B0C]") continue;
    labels.push_back(std::atoi(t.s.c_str()));
    EXPECT_LT(t.y, last_y) << t.s;
    last_y = t.y;
  }
  const std::vector<int> expected = {-15, -10, -5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45};
  EXPECT_EQ(expected, labels);
}

struct IsothermRow {
  const char* label;
  const char* next;  // the next label, or "" for the last isotherm (ends at the diagonal)
  double t;
  size_t drawn;  // segments drawn
  double x_end;  // [kg/kg] where the last drawn segment ends
  const char* why;
};

TEST_F(DesignPaint, IsothermsStepToSaturationAndLeaveOutWholeSegments) {
  const IsothermRow rows[] = {
      {"-15", "-10", -15, 2, x_ur(-15, 1, p_atm_standard), "saturates (0.001016) in its second step"},
      {"40", "45", 40, 49, x_ur(40, 1, p_atm_standard), "saturates after 49 steps"},
      // Never saturates within 0.064 kg/kg: all 64 steps run, but from x 0.057 on they start above the top
      // edge and are left out; the last drawn one ends just above the edge.
      {"45", "", 45, 57, 0.057, "runs 64 steps, the last 7 above the chart"},
  };
  for (const IsothermRow& r : rows) {
    SCOPED_TRACE(r.why);
    const size_t from = p().text_at_x(r.label, 12);
    const size_t to = *r.next ? p().text_at_x(r.next, 12) : p().diagonal_at();
    std::vector<Seg> segs = p().segs_between(from, to);
    ASSERT_FALSE(segs.empty());
    segs.erase(segs.begin());  // the tick
    ASSERT_EQ(r.drawn, segs.size());
    EXPECT_EQ(37, segs.front().x1);
    EXPECT_EQ(y_scr(p().g, 0, h_tx(r.t, 0)), segs.front().y1);
    for (size_t k = 1; k < segs.size(); ++k) {
      EXPECT_EQ(segs[k - 1].x2, segs[k].x1) << k;
      EXPECT_EQ(segs[k - 1].y2, segs[k].y1) << k;
    }
    EXPECT_EQ(x_scr(p().g, r.x_end), segs.back().x2);
    EXPECT_EQ(y_scr(p().g, r.x_end, h_tx(r.t, r.x_end)), segs.back().y2);
  }
}

TEST_F(DesignPaint, IsothermsStayInsideTheFrame) {
  // Segments leaving the frame are omitted, never cut, so no end lies right of or below the frame (the 45 °C
  // line may rise half a pixel above the top edge before it is left out).
  const auto segs = p().segs_between(p().text_at_x("-15", 12), p().diagonal_at());
  for (const Seg& s : segs) {
    EXPECT_LE(s.x2, 711);
    EXPECT_LE(s.y2, 533);
    EXPECT_GE(s.y1, 28);
  }
}

TEST_F(DesignPaint, LabelDiagonal) {
  const size_t at = p().diagonal_at();
  const auto& ops = p().rec.ops();
  EXPECT_EQ(112, ops[at].a);
  EXPECT_EQ(533, ops[at].b);
  EXPECT_EQ(711, ops[at + 1].a);
  EXPECT_EQ(84, ops[at + 1].b);
}

TEST_F(DesignPaint, EnthalpyLabelsAreRotatedAlongTheDiagonal) {
  const auto& ops = p().rec.ops();
  std::vector<const Text*> rotated;
  for (const Text& t : p().texts)
    if (t.esc != 0) rotated.push_back(&t);
  ASSERT_EQ(21u, rotated.size());
  for (size_t k = 0; k < rotated.size(); ++k) {
    const Text& t = *rotated[k];
    SCOPED_TRACE(t.s);
    EXPECT_EQ(std::to_string(10 * k), t.s);
    // The slope of every enthalpy line at this aspect ratio is 1.76541: 60.5 degrees below the horizontal.
    EXPECT_EQ(-605, t.esc);
    // The rotation is set just for the label and taken back at once, so later texts are horizontal.
    ASSERT_GT(t.at, 0u);
    EXPECT_EQ(CanvasOp::Kind::font_escapement, ops[t.at - 1].kind);
    ASSERT_LT(t.at + 1, ops.size());
    EXPECT_EQ(CanvasOp::Kind::font_escapement, ops[t.at + 1].kind);
    EXPECT_EQ(0, ops[t.at + 1].a);
    // The line's last segment follows its label and ends on the diagonal from (112, 533) to (711, 84),
    // within the rounding of both.
    ASSERT_EQ(CanvasOp::Kind::move_to, ops[t.at + 2].kind);
    const int x = ops[t.at + 3].a, y = ops[t.at + 3].b;
    const double on_diagonal = 533 + (x - 112) * (84.0 - 533.0) / (711.0 - 112.0);
    EXPECT_NEAR(on_diagonal, y, 1.5);
    EXPECT_LT(y, 533) << "ends on the diagonal before it could reach the bottom edge";
  }
  EXPECT_EQ(123, rotated.front()->x);
  EXPECT_EQ(540, rotated.front()->y);
  EXPECT_EQ(713, rotated.back()->x);
  EXPECT_EQ(98, rotated.back()->y);
}

TEST_F(DesignPaint, LinesEnteringThroughTheTopCarryASecondLabel) {
  // 50 kJ/kg starts at the top-left corner; 60 ... 200 enter through the top edge; 0 ... 40 start on the
  // left edge and have only their diagonal label.
  const auto& ops = p().rec.ops();
  for (int h = 0; h <= 200; h += 10) {
    SCOPED_TRACE(h);
    std::vector<const Text*> top;
    for (const Text& t : p().texts)
      if (t.esc == 0 && t.y == 8 && t.s == std::to_string(h)) top.push_back(&t);
    if (h < 50) {
      EXPECT_TRUE(top.empty());
      continue;
    }
    ASSERT_FALSE(top.empty());
    if (h == 50) {
      EXPECT_EQ(32, top.front()->x);
    }
    for (const Text* t : top) {
      EXPECT_EQ(top.front()->x, t->x) << "every repetition at the same place";
      ASSERT_EQ(CanvasOp::Kind::move_to, ops[t->at + 1].kind);
      EXPECT_EQ(t->x + 5, ops[t->at + 1].a);
      EXPECT_EQ(25, ops[t->at + 1].b);
      EXPECT_EQ(t->x + 5, ops[t->at + 2].a);
      EXPECT_EQ(20, ops[t->at + 2].b);
    }
    // The first segment drawn after the last repetition starts less than half a pixel below the top edge.
    const Seg* first = nullptr;
    for (const Seg& s : p().segs)
      if (s.at > top.back()->at + 1) {
        first = &s;
        break;
      }
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(28, first->y1);
  }
}

TEST_F(DesignPaint, EnthalpyLinesAreDrawnOnlyFromInsideTheChart) {
  // A step is drawn only when it starts between 0.8 px above the top edge and the bottom edge; the steps of
  // an entering line above that band carry the top label but draw nothing. Ticks (x fixed, y 25 to 20) aside.
  const auto segs = p().segs_between(p().diagonal_at() + 1, p().text("[kJ/kg]")->at);
  ASSERT_FALSE(segs.empty());
  for (const Seg& s : segs) {
    if (s.x1 == s.x2 && s.y1 == 25 && s.y2 == 20) continue;
    EXPECT_GE(s.y1, 27) << "segment from (" << s.x1 << ", " << s.y1 << ")";
    EXPECT_LE(s.y1, 533);
    EXPECT_LE(s.x2, 711);
  }
}

TEST_F(DesignPaint, HumidityCurvesStartBelowTheCornerAndAreCutAtTheTop) {
  const size_t from = p().text("[kJ/kg]")->at;
  const auto segs = p().segs_between(from, p().rec.ops().size());
  // Split into curves: each starts at the common point x 0, -18 °C, one pixel below the bottom-left corner.
  std::vector<std::vector<Seg>> curves;
  for (const Seg& s : segs) {
    if (s.x1 == 37 && s.y1 == 534) curves.emplace_back();
    ASSERT_FALSE(curves.empty()) << "a curve must start at (37, 534)";
    curves.back().push_back(s);
  }
  ASSERT_EQ(10u, curves.size());
  int last_cut = 0;
  for (size_t k = 0; k < curves.size(); ++k) {
    SCOPED_TRACE(testing::Message() << 10 * (k + 1) << " %");
    EXPECT_EQ(28, curves[k].back().y2) << "leaves through the top edge";
    EXPECT_GT(curves[k].back().x2, last_cut) << "moister curves reach the top further right";
    last_cut = curves[k].back().x2;
    for (const Seg& s : curves[k]) EXPECT_GE(s.y2, 28);
  }
  EXPECT_EQ(114, curves.front().back().x2);  // between 49 and 50 °C
  EXPECT_EQ(702, curves.back().back().x2);   // between 44 and 45 °C
}

// The relative-humidity curves are those of the paint's pressure: the same relative humidity holds more
// vapour where the pressure is lower, so at every altitude a basis accepts each curve leaves the chart right
// of (or, at its right edge, below) the one of a lower site. The labels of the scales and of the enthalpy
// lines stand where they stand at sea level (the isotherms, which end at saturation, move with the curves),
// and no pressure faults.
TEST(Grid, TheHumidityCurvesAreAtThePaintsPressure) {
  const double quote[] = {-500, 0, 1000, 9000};  // [m], the basis's range and two sites between
  std::vector<std::vector<std::vector<Seg>>> curve_per_quota;
  std::vector<std::vector<Text>> testi_per_quota;
  for (const double z : quote) {
    SCOPED_TRACE(z);
    std::feclearexcept(FE_ALL_EXCEPT);
    const Paint p(748, 761, ".", p_atm_altitudine(z));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
    const Text* kj = p.text("[kJ/kg]");
    ASSERT_NE(nullptr, kj);
    std::vector<std::vector<Seg>> curve;
    for (const Seg& s : p.segs_between(kj->at, p.rec.ops().size())) {
      if (s.x1 == 37 && s.y1 == 534) curve.emplace_back();
      ASSERT_FALSE(curve.empty()) << "a curve must start at (37, 534)";
      curve.back().push_back(s);
    }
    ASSERT_EQ(10u, curve.size());
    curve_per_quota.push_back(curve);
    std::vector<Text> testi;
    for (const Text& t : p.texts)
      if (t.at < kj->at) testi.push_back(t);
    testi_per_quota.push_back(testi);
  }
  for (std::size_t q = 1; q < std::size(quote); ++q) {
    SCOPED_TRACE(quote[q]);
    ASSERT_EQ(testi_per_quota[0].size(), testi_per_quota[q].size());
    for (std::size_t i = 0; i < testi_per_quota[0].size(); ++i) {
      EXPECT_EQ(testi_per_quota[0][i].s, testi_per_quota[q][i].s);
      EXPECT_EQ(testi_per_quota[0][i].x, testi_per_quota[q][i].x);
      EXPECT_EQ(testi_per_quota[0][i].y, testi_per_quota[q][i].y);
    }
    for (std::size_t k = 0; k < 10; ++k) {
      SCOPED_TRACE(testing::Message() << 10 * (k + 1) << " %");
      const Seg& alto = curve_per_quota[q][k].back();
      const Seg& basso = curve_per_quota[q - 1][k].back();
      // Where the curve leaves the chart: further right, or as far right and lower down.
      EXPECT_TRUE(alto.x2 > basso.x2 || (alto.x2 == basso.x2 && alto.y2 > basso.y2))
          << "(" << alto.x2 << ", " << alto.y2 << ") against (" << basso.x2 << ", " << basso.y2 << ")";
    }
  }
}

struct SeparatorRow {
  const char* sep;
  const char* labels[7];
};

void PrintTo(const SeparatorRow& row, std::ostream* os) {
  *os << "separator '" << row.sep << "'";
}

class HumidityScale : public ::testing::TestWithParam<SeparatorRow> {};

TEST_P(HumidityScale, LabelsUseTheRegionalSeparatorAndStandOnTheirLines) {
  const SeparatorRow& row = GetParam();
  const Paint p(748, 761, row.sep);
  const int xs[7] = {37, 143, 248, 353, 458, 563, 669};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(row.labels[k]);
    const Text* t = p.text(row.labels[k]);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(xs[k], t->x);
    EXPECT_EQ(543, t->y);
    // Its vertical line follows, over the whole height of the chart.
    const auto segs = p.segs_between(t->at, t->at + 4);
    ASSERT_EQ(1u, segs.size());
    EXPECT_EQ(xs[k], segs[0].x1);
    EXPECT_EQ(28, segs[0].y1);
    EXPECT_EQ(xs[k], segs[0].x2);
    EXPECT_EQ(533, segs[0].y2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Separators, HumidityScale,
    ::testing::Values(SeparatorRow{".", {"0", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06"}},
                      SeparatorRow{",", {"0", "0,01", "0,02", "0,03", "0,04", "0,05", "0,06"}}),
    [](const auto& riga) { return riga.param.sep[0] == '.' ? "point" : "comma"; });

TEST(Grid, NoChartWithoutHeightOrWidth) {
  // The lowest 200 px hold the fields; a client area no higher has no chart. The frame is still set, since
  // a later calculation maps its states in it.
  const int sizes[][2] = {{748, 200}, {748, 199}, {748, 0}, {0, 761}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    std::feclearexcept(FE_ALL_EXCEPT);
    Telaio g;
    RecordingCanvas rec;
    FormPaint(g, rec, s[0], s[1], ".", p_atm_standard);
    EXPECT_TRUE(rec.empty());
    EXPECT_DOUBLE_EQ(0.9, g.fatt_graf);
    EXPECT_NEAR(s[0] * 0.9, g.larg_graf, 1e-9);
    EXPECT_NEAR((s[1] - 200) * 0.9, g.alt_graf, 1e-9);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
  }
}

TEST(Grid, OnePixelOfHeightDrawsWithoutFault) {
  // 201 px leave a chart 0.9 px high: every slope and crossing must still be finite.
  std::feclearexcept(FE_ALL_EXCEPT);
  const Paint p(748, 201);
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
  EXPECT_FALSE(p.segs.empty());
  for (const Seg& s : p.segs) {
    // Finite positions near the window. In so flat a chart every enthalpy step starts within 1 px of the top
    // edge, so each writes its top label where the line would cross Y = 0, extrapolated: for the lowest
    // lines that lies left of the window, which is harmless.
    for (int v : {s.x1, s.y1, s.x2, s.y2}) {
      EXPECT_GT(v, -2000);
      EXPECT_LT(v, 2000);
    }
  }
  EXPECT_NE(nullptr, p.text("[kJ/kg]"));
}

// The isotherms and the relative-humidity curves take each saturation pressure once, each step's start from
// the step before and its pixel from the segment before: at sizes where the curves run inside the frame,
// leave it at the top, stand in a chart less than a pixel high or far larger than a screen, they are the
// segments of the plain path, every point formed anew by the moist-air functions and the frame's mapping.
TEST(Grid, SharedValuesGiveThePlainPathsSegments) {
  const int sizes[][2] = {{748, 761},   {748, 201},  {748, 230}, {300, 900},
                          {4000, 4000}, {5000, 210}, {1, 900}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    const Paint p(size[0], size[1]);
    const Telaio& g = p.g;
    const long double mx = g.marg_x, my = g.marg_y, L = g.larg_graf, A = g.alt_graf;
    const auto px = [&](long double X, long double Y) {
      return std::pair{arrotonda_px(mx + X), arrotonda_px(my + Y)};
    };
    std::vector<Seg> attese;
    const auto segmento = [&](double X1, double Y1, double X2, double Y2) {
      const auto [x1, y1] = px(X1, Y1);
      const auto [x2, y2] = px(X2, Y2);
      attese.push_back({x1, y1, x2, y2, 0});
    };
    // The isotherms, as the grid draws them, without their labels and ticks.
    for (int i = 3; i <= 67; i += 5) {
      const double t = i - 18;
      const double x_sat = x_ur(t, 1, p_atm_standard);
      double x = 0;
      for (int j = 1; j <= 64; ++j) {
        const double X1 = x_graf(g, x), Y1 = y_graf(g, x, h_tx(t, x));
        x = j / 1000.0L;
        const bool ultimo = x_sat <= x;
        if (ultimo) x = x_sat;
        const double X2 = x_graf(g, x), Y2 = y_graf(g, x, h_tx(t, x));
        if (!(X2 > L || Y2 > A + 0.5L || Y1 > A || Y1 < 0)) segmento(X1, Y1, X2, Y2);
        if (ultimo) break;
      }
    }
    const std::size_t isoterme = attese.size();
    // The relative-humidity curves.
    for (int i = 10; i <= 100; i += 10) {
      const double ur = i / 100.0L;
      double x = 0, t = -18;
      for (int j = -17; j <= 50; ++j) {
        const double X1 = x_graf(g, x), Y1 = y_graf(g, x, h_tx(t, x));
        t = j;
        x = x_ur(t, ur, p_atm_standard);
        double X2 = x_graf(g, x), Y2 = y_graf(g, x, h_tx(t, x));
        if (!(Y1 > 0)) continue;
        if (Y2 < 0) {
          X2 = x_taglio_sup(X1, Y1, X2, Y2);
          Y2 = 0;
        }
        segmento(X1, Y1, X2, Y2);
      }
    }

    // The recording: the isotherms lie between the temperature title and the label diagonal, the ticks of
    // the scale among them; the humidity curves follow the enthalpy title.
    const Text* titolo_t = p.text("[\u00B0C]");
    const Text* titolo_h = p.text("[kJ/kg]");
    ASSERT_TRUE(titolo_t && titolo_h);
    const int tacca = arrotonda_px(mx - 5.0L);
    std::vector<Seg> disegnate;
    const auto [dx, dy] = px(L / 9.0L, A);
    std::size_t diagonale = p.rec.ops().size();
    for (const Seg& s : p.segs)
      if (s.at > titolo_t->at && s.x1 == dx && s.y1 == dy && diagonale == p.rec.ops().size())
        diagonale = s.at;
    for (const Seg& s : p.segs_between(titolo_t->at, diagonale))
      if (s.x1 != tacca) disegnate.push_back(s);
    ASSERT_EQ(isoterme, disegnate.size());
    for (const Seg& s : p.segs_between(titolo_h->at, p.rec.ops().size())) disegnate.push_back(s);
    ASSERT_EQ(attese.size(), disegnate.size());
    for (std::size_t k = 0; k < attese.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(attese[k].x1, disegnate[k].x1);
      EXPECT_EQ(attese[k].y1, disegnate[k].y1);
      EXPECT_EQ(attese[k].x2, disegnate[k].x2);
      EXPECT_EQ(attese[k].y2, disegnate[k].y2);
    }
  }
}

// The enthalpy lines take each step's humidity ratio and X from tables formed once per paint, and an
// ordinary step's slope is never formed: every operation between the label diagonal and the enthalpy title
// (rotated labels, top labels with their ticks, segments) is the plain path's, each point formed anew by the
// frame's mapping, at sizes where the lines enter through the top, stand in a chart less than a pixel high,
// far larger than a screen, or never reach the diagonal in so narrow a frame.
TEST(Grid, EnthalpyLinesAreThePlainPathsOperations) {
  const int sizes[][2] = {{748, 761},  {748, 201}, {1000, 202}, {3840, 2160},
                          {5000, 210}, {1, 900},   {33, 4000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    const Paint p(size[0], size[1]);
    const Telaio& g = p.g;
    const long double mx = g.marg_x, my = g.marg_y, L = g.larg_graf, A = g.alt_graf;
    RecordingCanvas attesa;
    const auto segmento = [&](double X1, double Y1, double X2, double Y2) {
      attesa.move_to(arrotonda_px(mx + X1), arrotonda_px(my + Y1));
      attesa.line_to(arrotonda_px(mx + X2), arrotonda_px(my + Y2));
    };
    const double m = -(A * 8.0L / 9.0L) / (L * 8.0L / 9.0L);
    const double q = A - (L / 9.0L) * m;
    for (int i = 0; i <= 200; i += 10) {
      const double h = i;
      const std::string label = std::to_string(i);
      const double y0 = A * 50.0L / 68.0L - h * (A / 68.0L);
      double x = 0;
      for (int j = 1; j <= 64; ++j) {
        const double X1 = x_graf(g, x), Y1 = y_graf(g, x, h);
        x = j / 1000.0L;
        double X2 = j * (L / 64.0L), Y2 = y_graf(g, x, h);
        const double s = (static_cast<long double>(Y2) - Y1) / (static_cast<long double>(X2) - X1);
        const bool ultimo = m * static_cast<long double>(X2) + q < Y2;
        if (ultimo) {
          const double Xi = (static_cast<long double>(q) - y0) / (static_cast<long double>(s) - m);
          const double Yi = s * static_cast<long double>(Xi) + y0;
          X2 = Xi;
          Y2 = Yi;
          attesa.font_escapement(-arrotonda_px(atanl(static_cast<long double>(s)) / 0.01745329252L * 10.0L));
          attesa.text_out(arrotonda_px(mx + Xi + 10.0L), arrotonda_px(my + Yi + 8.0L), label);
          attesa.font_escapement(0);
        }
        if (Y1 < 1) {
          const double xc = x_etichetta_sup(X1, Y1, X2, Y2);
          const int Xt = arrotonda_px(xc + mx - 5.0L);
          attesa.text_out(Xt, arrotonda_px(my - 20.0L), label);
          attesa.move_to(Xt + 5, arrotonda_px(my - 3.0L));
          attesa.line_to(Xt + 5, arrotonda_px(my - 8.0L));
        }
        if (-0.8L < Y1 && Y1 < A) {
          if (Y2 >= A) {
            X2 = x_taglio_inf(g, X1, Y1, X2, Y2);
            Y2 = A;
          }
          segmento(X1, Y1, X2, Y2);
        }
        if (ultimo) break;
      }
    }

    // The enthalpy lines start after the diagonal, the first segment after the isotherms' title that runs
    // from (L / 9, A) to (L, A / 9).
    const auto& ops = p.rec.ops();
    const Text* titolo_t = p.text("[\u00B0C]");
    const Text* titolo_h = p.text("[kJ/kg]");
    ASSERT_TRUE(titolo_t && titolo_h);
    std::size_t da = 0;
    for (const Seg& s : p.segs)
      if (s.at > titolo_t->at && s.x1 == arrotonda_px(mx + L / 9.0L) && s.y1 == arrotonda_px(my + A) &&
          s.x2 == arrotonda_px(mx + L) && s.y2 == arrotonda_px(my + A / 9.0L)) {
        da = s.at + 2;
        break;
      }
    ASSERT_GT(da, 0u);
    ASSERT_EQ(attesa.ops().size(), titolo_h->at - da);
    for (std::size_t k = 0; k < attesa.ops().size(); ++k) {
      SCOPED_TRACE(k);
      const CanvasOp &a = attesa.ops()[k], &d = ops[da + k];
      ASSERT_EQ(a.kind, d.kind);
      EXPECT_EQ(a.a, d.a);
      EXPECT_EQ(a.b, d.b);
      EXPECT_EQ(a.text, d.text);
    }
  }
}

TEST(Grid, PictureScalesWithTheWindow) {
  // Every line's position is a fixed fraction of the frame: at k times the size (same aspect ratio) the
  // diagonal, the rotated labels and the cuts of the humidity curves stand at k times their place relative
  // to the frame, within the rounding of both pictures. The texts' pixel offsets do not scale.
  const Paint base(748, 761);
  const auto relative = [](const Paint& p, double x, double y, double dx, double dy, double k) {
    return std::pair<double, double>{(x - dx - p.g.marg_x) / k, (y - dy - p.g.marg_y) / k};
  };
  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const Paint big(748 * k, 561 * k + 200);
    // The diagonal.
    const Seg &d0 = base.segs[0], &dk = big.segs[0];  // the top edge scales exactly
    EXPECT_NEAR(d0.x2 - d0.x1, (dk.x2 - dk.x1) / static_cast<double>(k), 1.0);
    const auto& o0 = base.rec.ops()[base.diagonal_at() + 1];
    const auto& ok = big.rec.ops()[big.diagonal_at() + 1];
    const auto r0 = relative(base, o0.a, o0.b, 0, 0, 1), rk = relative(big, ok.a, ok.b, 0, 0, k);
    EXPECT_NEAR(r0.first, rk.first, 1.0);
    EXPECT_NEAR(r0.second, rk.second, 1.0);
    // The rotated labels, offset 10 px right and 8 px down from the crossing, at the same escapement.
    std::vector<const Text*> l0, lk;
    for (const Text& t : base.texts)
      if (t.esc != 0) l0.push_back(&t);
    for (const Text& t : big.texts)
      if (t.esc != 0) lk.push_back(&t);
    ASSERT_EQ(l0.size(), lk.size());
    for (size_t n = 0; n < l0.size(); ++n) {
      EXPECT_EQ(l0[n]->esc, lk[n]->esc);
      const auto a = relative(base, l0[n]->x, l0[n]->y, 10, 8, 1);
      const auto b = relative(big, lk[n]->x, lk[n]->y, 10, 8, k);
      EXPECT_NEAR(a.first, b.first, 1.0) << l0[n]->s;
      EXPECT_NEAR(a.second, b.second, 1.0) << l0[n]->s;
    }
    // The last segment of the picture: the saturation curve's cut at the top edge.
    const Seg& c0 = base.segs.back();
    const Seg& ck = big.segs.back();
    EXPECT_NEAR(relative(base, c0.x2, c0.y2, 0, 0, 1).first, relative(big, ck.x2, ck.y2, 0, 0, k).first, 1.0);
    EXPECT_EQ(big.segs.back().y2, static_cast<int>(std::nearbyint(big.g.marg_y)));
  }
}

}  // namespace
}  // namespace quorvex
