// The winter and summer air-treatment cycles on a context set up directly: flow searches, states, coil
// powers, report structure and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comp_EP/calculation/calcolo.h"
#include "comp_EP/chart/recording_canvas.h"
#include "comp_EP/moist_air/moist_air.h"
#include "report/calc_error.h"
#include "report/fp_fault.h"

namespace quorvex {
namespace {

using Kind = CanvasOp::Kind;

// The number of report lines that begin with `inizio`.
int conta(const std::string& testo, const std::string& inizio) {
  int n = testo.compare(0, inizio.size(), inizio) == 0 ? 1 : 0;
  const std::string cerca = "\r\n" + inizio;
  for (std::size_t p = testo.find(cerca); p != std::string::npos; p = testo.find(cerca, p + 1)) ++n;
  return n;
}

std::vector<std::string> righe(const std::string& testo) {
  std::vector<std::string> r;
  std::size_t inizio = 0;
  for (std::size_t p = testo.find("\r\n"); p != std::string::npos; p = testo.find("\r\n", inizio)) {
    r.push_back(testo.substr(inizio, p - inizio));
    inizio = p + 2;
  }
  return r;
}

class Cycles : public ::testing::Test {
 protected:
  void SetUp() override {
    fp_clear();
    p_atm = 101325;
    imposta_graf(telaio, 748, 761);
    calcolo.usa_canvas(canvas);
    calcolo.progetto = true;
  }
  // Room and outdoor states at (tA, urA) and (tE, urE), with the cycle's flows and load.
  void stati(double tA, double urA, double tE, double urE, double Q_amb, double portata_ve,
             double portata_H2O) {
    calcolo.tA = tA;
    calcolo.xA = x_ur(tA, urA);
    calcolo.hA = h_tx(tA, calcolo.xA);
    calcolo.xE = x_ur(tE, urE);
    calcolo.hE = h_tx(tE, calcolo.xE);
    calcolo.Q_amb = Q_amb;
    calcolo.Q_tr = Q_amb - portata_H2O * 2570.375;
    calcolo.portata_ve = portata_ve;
    calcolo.portata_H2O = portata_H2O;
    calcolo.coeff_ang = portata_H2O > 1e-6 ? Q_amb / portata_H2O : 99999;
  }
  StringSink sink;
  Output out{sink};
  Telaio telaio;
  Calcolo calcolo{telaio, out};
  RecordingCanvas canvas;
};

TEST_F(Cycles, SummerOnePass) {
  // Room 26 °C / 50 %, outdoor 32 °C / 70 %, 2 kW on 0.1 kg/s: the ventilation flow already serves.
  stati(26, 0.5, 32, 0.7, 2, 0.1, 0.0005);
  calcolo.ciclo_estivo();
  EXPECT_NEAR(0.0054962, calcolo.xI, 1e-7);
  EXPECT_NEAR(18.865, calcolo.tI, 1e-3);
  EXPECT_NEAR(5.251, calcolo.t1, 1e-3);
  EXPECT_EQ(calcolo.t_rugI, calcolo.t1);
  EXPECT_NEAR(19.083, calcolo.h1, 1e-3);
  EXPECT_EQ(0.1, calcolo.portata_tot);
  EXPECT_NEAR(calcolo.xE, calcolo.xM, 1e-18);  // M is the outdoor air itself
  EXPECT_NEAR(-6.727, calcolo.pot_BF, 1e-3);
  EXPECT_NEAR(1.384, calcolo.pot_BC, 1e-3);
  EXPECT_EQ(1, conta(sink.text, "tI: "));
  EXPECT_EQ(1, conta(sink.text, "p sat in 2 "));
  EXPECT_EQ(3, conta(sink.text, "t: "));  // supply pass, state 1, state 2
  EXPECT_EQ(0, sink.text.find("ciclo estivo\r\n"));
}

TEST_F(Cycles, SummerManyPasses) {
  // 3 kW on 0.02 kg/s: 26 passes fail (the first six with tI below -50 °C), the 27th passes.
  stati(26, 0.5, 32, 0.7, 3, 0.02, 0.0001);
  calcolo.ciclo_estivo();
  double attesa = 0.02;
  for (int i = 0; i < 26; ++i) attesa = static_cast<long double>(attesa) * 1.1L;
  EXPECT_EQ(attesa, calcolo.portata_tot);
  EXPECT_NEAR(0.238364, calcolo.portata_tot, 1e-6);
  EXPECT_NEAR(14.764, calcolo.tI, 1e-3);
  EXPECT_NEAR(14.164, calcolo.t1, 1e-3);
  EXPECT_NEAR(55.724, calcolo.hM, 1e-3);
  EXPECT_NEAR(-3.815, calcolo.pot_BF, 1e-3);
  EXPECT_NEAR(0.1466, calcolo.pot_BC, 1e-4);
  EXPECT_EQ(27, conta(sink.text, "tI: "));
  EXPECT_EQ(27, conta(sink.text, "portata tot: "));
  // A growing pass shows the grown flow beside the xI and tI computed before the growth.
  const std::vector<std::string> r = righe(sink.text);
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ("tI", r[1].substr(0, 2));
  const std::string tI_1 = r[1].substr(4);
  const std::string xI_1 = r[2].substr(4);
  EXPECT_EQ("portata tot:  2.20000000000000E-0002 xI: " + xI_1 + " tI: " + tI_1, r[4]);
}

TEST_F(Cycles, SummerPositiveCoolingPowerBecomesHeating) {
  // Dry, cool outdoor air well below the enthalpy of state 1: the coil only heats.
  stati(26, 0.5, 10, 0.2, 0.3, 0.1, 0.0005);
  calcolo.ciclo_estivo();
  EXPECT_EQ(0.0, calcolo.pot_BF);
  EXPECT_NEAR((calcolo.hI - calcolo.hM) * calcolo.portata_tot, calcolo.pot_BC, 1e-12);
  EXPECT_NE(std::string::npos, sink.text.find("pot_BF:  "));  // reported positive before the transfer
}

TEST_F(Cycles, WinterOnePassWithHumidification) {
  // Winter design states, a small heat loss: tI stays within tA + 12 at the ventilation flow, and the
  // mixture (outdoor air) is drier than the supply air must be.
  stati(20, 0.5, -5, 0.9, -0.1, 0.1, 0.0001);
  calcolo.ciclo_invernale();
  EXPECT_EQ(0.1, calcolo.portata_tot);
  EXPECT_EQ(0, conta(sink.text, "xM > xI"));
  EXPECT_EQ(1, conta(sink.text, "p sat in 1 "));
  EXPECT_EQ(1, conta(sink.text, "t: "));
  EXPECT_GT(calcolo.xI, calcolo.xM);
  EXPECT_EQ(calcolo.xM, calcolo.x2);
  EXPECT_EQ(calcolo.h1, calcolo.h2);
  EXPECT_GT(calcolo.pot_BC, 0);
  EXPECT_EQ(0.0, calcolo.pot_BF);
  EXPECT_NE(std::string::npos, sink.text.find("ri-portata_tot:  1.00000000000000E-0001  pot_BC: "));
}

TEST_F(Cycles, WinterHumidityCorrectionSkipsHumidification) {
  // Outdoor air at 10 °C / 90 %, more humid than the supply air must be but drier than the room.
  stati(20, 0.5, 10, 0.9, -1.5, 0.01, 0.00005);
  calcolo.ciclo_invernale();
  EXPECT_GE(conta(sink.text, "xM > xI <<<<<<<<<<<<<<<<<<<<<<<<<<<<<\r\n"), 1);
  EXPECT_EQ(0, conta(sink.text, "p sat in 1 "));
  EXPECT_EQ(calcolo.xM, calcolo.x1);
  EXPECT_EQ(calcolo.hM, calcolo.h1);
  EXPECT_EQ(calcolo.xM, calcolo.x2);
  // After the correction de_h is hI - hA, written twice on the "  hA: " line.
  EXPECT_DOUBLE_EQ(calcolo.hI - calcolo.hA, calcolo.de_h);
}

TEST_F(Cycles, WinterCoolingTreatmentMovesToTheCoolingCoil) {
  // A summer case served by the winter cycle (outdoor drier than the room) with a room gain: hI < hM.
  stati(26, 0.5, 28, 0.3, 2, 0.1, 0.0005);
  calcolo.ciclo_invernale();
  EXPECT_EQ(0.0, calcolo.pot_BC);
  EXPECT_LT(calcolo.pot_BF, 0);
  EXPECT_NEAR((calcolo.hI - calcolo.hM) * calcolo.portata_tot, calcolo.pot_BF, 1e-12);
  EXPECT_NE(std::string::npos, sink.text.find("  pot_BC:  0.00000000000000E+0000\r\n"));
}

TEST_F(Cycles, WinterNonConvergingSearchEndsWithAnError) {
  // Outdoor air much more humid than the room while the room loses heat: each correction shrinks the flow.
  calcolo.portata_ve = 1.0 / 240 * 1.2;
  stati(20, 0.5, 18, 1.0, -1.9, calcolo.portata_ve, 2.5e-5);
  try {
    calcolo.ciclo_invernale();
    FAIL() << "converged";
  } catch (const CalcError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("does not converge")) << e.what();
  }
}

TEST_F(Cycles, DesignCasesReportTheSameAndDrawOnlyTheWhitePen) {
  for (const bool estivo : {false, true}) {
    SCOPED_TRACE(estivo ? "summer" : "winter");
    const auto corri = [&](bool progetto) {
      sink.text.clear();
      canvas.clear();
      calcolo.progetto = progetto;
      stati(20, 0.5, estivo ? 30 : 10, estivo ? 0.8 : 0.9, estivo ? 2 : -1.5, 0.01, 0.00005);
      if (estivo) {
        calcolo.ciclo_estivo();
      } else {
        calcolo.ciclo_invernale();
      }
      return sink.text;
    };
    const std::string progetto = corri(true);
    ASSERT_EQ(1u, canvas.ops().size());
    EXPECT_EQ(Kind::pen_color, canvas.ops()[0].kind);
    EXPECT_EQ(255, canvas.ops()[0].b);
    const std::string corrente = corri(false);
    EXPECT_EQ(0, corrente.find(progetto));
    EXPECT_EQ(estivo ? 0 : 6, conta(corrente.substr(progetto.size()), "x"));
    EXPECT_GT(canvas.ops().size(), 20u);
  }
}

TEST_F(Cycles, WinterDrawingOrderAndStateLines) {
  calcolo.progetto = false;
  stati(20, 0.5, -5, 0.9, -0.1, 0.1, 0.0005);
  calcolo.ciclo_invernale();
  // Room air at 20 °C / 50 % sits at window (114, 248) at the design size.
  EXPECT_NE(std::string::npos, sink.text.find(" x_scr 114 y_scr 248\r\n"));
  const std::vector<Kind> attesi = {
      Kind::pen_color, Kind::ellipse, Kind::text_out,  Kind::ellipse,  Kind::text_out,
      Kind::move_to,   Kind::line_to, Kind::pen_style, Kind::ellipse,  Kind::text_out,
      Kind::move_to,   Kind::line_to, Kind::pen_style, Kind::ellipse,  Kind::text_out,
      Kind::move_to,   Kind::line_to, Kind::ellipse,   Kind::text_out, Kind::move_to,
      Kind::line_to,   Kind::ellipse, Kind::text_out,  Kind::move_to,  Kind::line_to};
  ASSERT_EQ(attesi.size(), canvas.ops().size());
  for (std::size_t i = 0; i < attesi.size(); ++i) EXPECT_EQ(attesi[i], canvas.ops()[i].kind) << i;
  const auto& ops = canvas.ops();
  EXPECT_EQ(255, ops[0].a);
  EXPECT_EQ(0, ops[0].b);
  EXPECT_EQ(1, ops[7].a);   // dotted before the marker of I
  EXPECT_EQ(0, ops[12].a);  // solid after the line I-A
  // The A marker: corners (x - 5, y + 5) and (x + 5, y - 5), the label 20 px above and 5 px left.
  EXPECT_EQ(109, ops[3].a);
  EXPECT_EQ(253, ops[3].b);
  EXPECT_EQ(119, ops[3].c);
  EXPECT_EQ(243, ops[3].d);
  EXPECT_EQ("A", ops[4].text);
  EXPECT_EQ(109, ops[4].a);
  EXPECT_EQ(228, ops[4].b);
  // The line I-A runs from I to A.
  EXPECT_EQ(114, ops[11].a);
  EXPECT_EQ(248, ops[11].b);
}

TEST_F(Cycles, SummerDrawingEndsWithTheSaturationPath) {
  calcolo.progetto = false;
  stati(26, 0.5, 32, 0.7, 2, 0.1, 0.0005);
  calcolo.ciclo_estivo();
  const auto& ops = canvas.ops();
  ASSERT_GT(ops.size(), 22u);
  EXPECT_EQ(Kind::pen_color, ops[0].kind);
  EXPECT_EQ("E", ops[2].text);
  EXPECT_EQ("M", ops[18].text);
  EXPECT_EQ(Kind::ellipse, ops[19].kind);  // state 2 has a marker but no label
  EXPECT_EQ(Kind::move_to, ops[20].kind);
  // From 1 (t1 ~ 5.25 °C) to 2 (the dew point of M, ~ 26 °C) in steps of 2 K: 11 segments, the first
  // starting at the marker of 1, the last ending on the saturated state at t2.
  const std::size_t segmenti = (ops.size() - 22) / 2;
  EXPECT_EQ(static_cast<std::size_t>(std::ceil((calcolo.t2 - calcolo.t1) / 2)), segmenti);
  EXPECT_EQ(ops[13].a + 5, ops[22].a);
  EXPECT_EQ(ops[13].b - 5, ops[22].b);
  EXPECT_EQ(calcolo.t2, calcolo.t_curva);
}

}  // namespace
}  // namespace quorvex
