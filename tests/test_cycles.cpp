// The winter and summer air-treatment cycles on a context set up directly: flow searches, states, coil
// powers, report structure and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/calculation/calcolo.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"

namespace quorvex {
namespace {

using Kind = CanvasOp::Kind;
using LD = long double;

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

// The two flow searches step by step, without any guard: the reference whose report a cycle must give
// wherever the search ends by itself. A search that does not end is run until the arithmetic faults (as the
// plain loop ends), until a flow comes back (a pass that repeats: the loop would run for ever) or until the
// pass bound. Each search runs by the rules the cycles follow (Regole::entro_12K: the supply within 12 K of
// the room on both sides) or as the cycles were before those rules (Regole::come_erano: the winter supply
// bounded only from above, the summer one only from below), so that a case can be compared with both.
enum class Regole { entro_12K, come_erano };

struct Riferimento {
  enum class Esito { finita, guasto, ripete, limite };
  Esito esito = Esito::limite;
  std::string report;
  long passate = 0;
  std::string guasto;    // the fault's message
  double t_mandata = 0;  // [°C] the temperature of the supply state the search ended with
  double portata = 0;    // [kg/s] the flow it ended with
};

constexpr long passate_max = 2'000'000;

// Steps 2 to 4 of both searches: the supply state at the flow F.
void mandata(const Motore& k, double F, double& xI, double& de_h, double& hI, double& tI) {
  xI = LD{k.xA} - LD{k.portata_H2O} / F;
  if (xI < 0.0001L) xI = 0.0001L;
  de_h = LD{k.Q_amb} / F;
  hI = LD{k.hA} - de_h;
  tI = (LD{hI} - 2501.0L * xI) / (1.006L + 1.875L * xI);
}

// The mixture of recirculated room air and outdoor air at the flow F.
void miscela(const Motore& k, double F, double& xM, double& hM) {
  xM = ((LD{F} - k.portata_ve) * k.xA + LD{k.xE} * k.portata_ve) / F;
  hM = ((LD{F} - k.portata_ve) * k.hA + LD{k.hE} * k.portata_ve) / F;
}

// The winter cycle of a design case (nothing drawn) on the states of `k`.
void inverno_corpo(const Motore& k, Regole regole, Riferimento& r, Output& out) {
  const double tA = k.tA, xA = k.xA, hA = k.hA, xE = k.xE, hE = k.hE, Q_amb = k.Q_amb, ve = k.portata_ve;
  double portata_tot = 0, xI = 0, hI = 0, de_h = 0, tI = 0, xM = 0, hM = 0;
  std::unordered_set<double> flussi;
  long oltre = 0;
  out.writeln("ciclo INVERNALE");
  portata_tot = ve;
  for (r.passate = 1;; ++r.passate) {
    fp_check();
    if (r.passate > passate_max) {
      return;
    }
    const double inizio = portata_tot;
    mandata(k, portata_tot, xI, de_h, hI, tI);
    const bool calda = tI > LD{tA} + 12;
    if (calda) portata_tot = LD{portata_tot} * 1.1L;
    miscela(k, portata_tot, xM, hM);
    if (xM > xI) {
      out.writeln("xM > xI <<<<<<<<<<<<<<<<<<<<<<<<<<<<<");
      xI = xM;
      hI = (LD{xI} - xA) * k.coeff_ang + hA;
      de_h = LD{hI} - hA;
      if (fabsl(de_h) < 1e-7L) {
        if (de_h < 0) de_h = -1e-7L;
        if (de_h > 0) de_h = 1e-7L;
      }
      portata_tot = fabsl(LD{Q_amb} / de_h);
      miscela(k, portata_tot, xM, hM);
    }
    // The supply the pass leaves beyond 12 K of the room, in a pass not already too warm and with outdoor
    // air no more humid than the room air: the flow grows from the larger of the pass's first flow and the
    // corrected one.
    const double t_mandata = (LD{hI} - 2501.0L * xI) / (1.006L + 1.875L * xI);
    const bool fuori = regole == Regole::entro_12K && !calda && !(xE > xA) &&
                       (t_mandata < LD{tA} - 12 || t_mandata > LD{tA} + 12);
    if (fuori) portata_tot = LD{std::max(portata_tot, inizio)} * 1.1L;
    if (!calda && !fuori) {  // the tie at tA + 12 ends the search, as the program settles it
      r.t_mandata = t_mandata;
      break;
    }
    fp_check();
    if (r.esito == Riferimento::Esito::ripete && r.passate >= oltre) {
      return;
    }
    if (r.esito != Riferimento::Esito::ripete && !flussi.insert(portata_tot).second) {
      // The loop would run for ever; go on for a while, as it would.
      r.esito = Riferimento::Esito::ripete;
      oltre = 4 * r.passate + 16;
    }
  }
  out.writeln("portata_tot: ", portata_tot, "  portata_ve: ", ve);
  out.writeln("  hI: ", hI);
  out.writeln("  hA: ", hA, "  de_h_IA ", LD{hI} - hA, ' ', de_h);
  out.writeln("ricalcolo Qamb [kW]: ", LD{de_h} * portata_tot, "  ", (LD{hI} - hA) * portata_tot);
  double x1 = xI, h1 = 0;
  if (xI > xM) {
    const double pv1 = 101325.0L * x1 / (0.622L + x1);
    out.writeln("p sat in 1 ", pv1);
    const double t1 = t_ps(out, tI, pv1);
    h1 = h_tx(t1, x1);
    out.writeln("t1: ", t1);
    out.writeln("h1: ", h1);
  } else {
    x1 = xM;
    h1 = hM;
  }
  if (xE > xM) {
    x1 = xM;
    h1 = hM;
  }
  out.writeln("Q_amb: ", Q_amb);
  out.writeln("Q_tr: ", k.Q_tr, "  Q_ve2: ", (LD{hA} - hE) * ve);
  out.writeln(" somma dei due:", (LD{hA} - hE) * ve - Q_amb);
  double pot_BC = (LD{hI} - hM) * portata_tot;
  if (pot_BC < 0) pot_BC = 0;
  out.writeln("ri-portata_tot: ", portata_tot, "  pot_BC: ", pot_BC);
  out.writeln("ricalcolo Qamb           [kW]:", (LD{hI} - hA) * portata_tot);
  out.writeln("carico da ventilazione 1 [kW]:", (LD{hA} - hM) * portata_tot);
  out.writeln("somma dei due          1 [kW]:", (LD{hI} - hA) * portata_tot + (LD{hA} - hM) * portata_tot);
  out.writeln("carico da ventilazione 2 [kW]:", (LD{hA} - hE) * ve);
  out.writeln("somma dei due          2 [kW]:", (LD{hI} - hA) * portata_tot + (LD{hA} - hE) * ve);
  r.portata = portata_tot;
  r.esito = Riferimento::Esito::finita;
}

// The summer cycle of a design case on the states of `k`. Its flow only grows, so it cannot repeat.
void estate_corpo(const Motore& k, Regole regole, Riferimento& r, Output& out) {
  const double tA = k.tA, ve = k.portata_ve;
  double portata_tot = 0, xI = 0, hI = 0, de_h = 0, tI = 0, pv1 = 0, t_rugI = 0, x1 = 0, t1 = 0, h1 = 0;
  double xM = 0, hM = 0;
  out.writeln("ciclo estivo");
  portata_tot = ve;
  for (;;) {
    for (;;) {
      fp_check();
      if (++r.passate > passate_max) {
        return;
      }
      mandata(k, portata_tot, xI, de_h, hI, tI);
      out.writeln("tI: ", tI);
      out.writeln("xI: ", xI);
      pv1 = 101325.0L * xI / (0.622L + xI);
      t_rugI = t_ps(out, tI, pv1);
      // A tie grows the flow, as the program settles it.
      const bool fine = tI > LD{tA} - 12 && tI > t_rugI && !(regole == Regole::entro_12K && tI > LD{tA} + 12);
      if (!fine) portata_tot = LD{portata_tot} * 1.1L;
      out.writeln("portata tot: ", portata_tot, " xI: ", xI, " tI: ", tI);
      if (fine) break;
    }
    out.writeln("portata_tot: ", portata_tot, "  portata_ve: ", ve);
    x1 = xI;
    pv1 = 101325.0L * x1 / (0.622L + x1);
    out.writeln("p sat in 1 ", pv1);
    t1 = t_ps(out, tI, pv1);
    h1 = h_tx(t1, x1);
    out.writeln("t1: ", t1);
    out.writeln("h1: ", h1);
    if (t1 < 5) portata_tot = LD{portata_tot} * 1.1L;
    miscela(k, portata_tot, xM, hM);
    if (!(t1 < 5)) break;
  }
  const double x2 = xM;
  double pv2 = 101325.0L * x2 / (0.622L + x2);
  out.writeln("p sat in 2 ", pv2);
  if (pv2 < 0.0001L) pv2 = 0.0001L;
  const double t2 = t_ps(out, tI, pv2);
  const double h2 = h_tx(t2, x2);
  out.writeln("t2: ", t2);
  out.writeln("h2: ", h2);
  out.writeln("pot_BF: ", static_cast<double>((LD{h1} - hM) * portata_tot));
  out.writeln("pot_BC: ", static_cast<double>((LD{hI} - h1) * portata_tot));
  r.t_mandata = tI;
  r.portata = portata_tot;
  r.esito = Riferimento::Esito::finita;
}

// Runs a plain search and the rest of its cycle, and records how it ended and what it wrote.
Riferimento segui(const Motore& k, Regole regole,
                  void (*corpo)(const Motore&, Regole, Riferimento&, Output&)) {
  Riferimento r;
  StringSink sink;
  Output out(sink);
  try {
    corpo(k, regole, r, out);
  } catch (const CalcError& e) {
    r.esito = Riferimento::Esito::guasto;
    r.guasto = e.what();
  }
  r.report = sink.text;
  return r;
}

Riferimento inverno_piano(const Motore& k, Regole regole = Regole::entro_12K) {
  return segui(k, regole, inverno_corpo);
}

Riferimento estate_piano(const Motore& k, Regole regole = Regole::entro_12K) {
  return segui(k, regole, estate_corpo);
}

const char* nome_esito(Riferimento::Esito e) {
  switch (e) {
    case Riferimento::Esito::finita:
      return "ends";
    case Riferimento::Esito::guasto:
      return "faults";
    case Riferimento::Esito::ripete:
      return "repeats a pass";
    case Riferimento::Esito::limite:
      return "runs past the pass bound";
  }
  return "";
}

class Cycles : public ::testing::Test {
 protected:
  void SetUp() override {
    fp_clear();
    calcolo.p_atm = 101325;
    imposta_graf(telaio, 748, 761);
    calcolo.usa_canvas(canvas);
    calcolo.progetto = true;
  }
  // Room and outdoor states at (tA, urA) and (tE, urE), with the cycle's flows and load.
  void stati(double tA, double urA, double tE, double urE, double Q_amb, double portata_ve,
             double portata_H2O) {
    calcolo.tA = tA;
    calcolo.xA = x_ur(tA, urA, p_atm_standard);
    calcolo.hA = h_tx(tA, calcolo.xA);
    calcolo.xE = x_ur(tE, urE, p_atm_standard);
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
  Motore calcolo{telaio, out};
  RecordingCanvas canvas;
};

// Where the expected values come from: each is worked by hand (to 30 digits, then rounded to the tolerance
// shown) from the moist-air formulas and the steps of the cycle: ps = exp(b + a t / (c + t)) with the water
// set (17.438, 239.78, 6.4147) or the ice set, x = 0.622 ur ps / (101325 - ur ps), h = 1.006 t + x (2501 +
// 1.875 t), t = (h - 2501 x) / (1.006 + 1.875 x), the dew point as the inverse of ps, pv = 101325 x /
// (0.622 + x). Counts of report lines follow from the passes the search makes.

TEST_F(Cycles, SummerOnePass) {
  // Room 26 °C / 50 %, outdoor 32 °C / 70 %, 2 kW on 0.1 kg/s: the ventilation flow already serves.
  // By hand: xA = 0.0104962, hA = 52.9187; xI = xA - 0.0005 / 0.1 = 0.0054962, hI = hA - 2 / 0.1 =
  // 32.9187, tI = 18.865 (above tA - 12 = 14 and above its dew point 5.251, so one pass); state 1 is the
  // dew point of xI, t1 = 5.251, h1 = 19.083; M is E (hE = 86.3496), so pot_BF = (h1 - hE) 0.1 = -6.727 and
  // pot_BC = (hI - h1) 0.1 = 1.384.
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
  // 3 kW on 0.02 kg/s: 26 passes fail (the first six with tI below -50 °C), the 27th passes. By hand, the
  // same loop: F = 0.02 * 1.1^26 = 0.238364, tI = 14.764 (just above tA - 12 = 14), t1 = 14.164, the mixture
  // of 0.02 kg/s outdoor air in F gives hM = 55.724, pot_BF = (h1 - hM) F = -3.815, pot_BC = (hI - h1) F =
  // 0.1466.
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
  // mixture (outdoor air) is drier than the supply air must be. The expectations are the cycle's branches:
  // one pass (no correction line), humidification to state 1 (one dew point line), 2 at M with h1.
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

// A cycle's search against the plain one: where the plain search ends, the cycle gives its report byte for
// byte; where it never ends by itself (it faults, or repeats a pass), the cycle stops with its message
// earlier, its report a strict beginning of the plain one.
struct CasoRicerca {
  const char* nome;
  double tA, urA, tE, urE, Q_amb;
  int occupanti;
  Riferimento::Esito atteso;   // how the plain search ends
  const char* stop = nullptr;  // the cycle's message where it stops earlier, if not the search's own
};

class Searches : public Cycles {
 protected:
  // The flows and vapour of `occupanti` people, formed as the calculation forms them.
  void caso(const CasoRicerca& c) {
    const double ve = c.occupanti == 0 ? 1e-7 : static_cast<double>(LD(c.occupanti) * (1.0L / 240) * 1.2L);
    stati(c.tA, c.urA, c.tE, c.urE, c.Q_amb, ve, static_cast<double>(LD(c.occupanti) * 2.5e-5L));
  }
  void confronta(const CasoRicerca& c, const Riferimento& piano, const char* messaggio,
                 const std::function<void()>& ciclo) {
    EXPECT_EQ(c.atteso, piano.esito) << nome_esito(piano.esito) << " after " << piano.passate << " passes "
                                     << piano.guasto;
    std::string stop;
    try {
      ciclo();
    } catch (const CalcError& e) {
      stop = e.what();
    }
    if (piano.esito == Riferimento::Esito::finita) {
      EXPECT_EQ("", stop);
      EXPECT_EQ(piano.report, sink.text);
    } else {
      EXPECT_EQ(c.stop ? c.stop : messaggio, stop);
      EXPECT_LT(sink.text.size(), piano.report.size());
      EXPECT_EQ(0u, piano.report.find(sink.text)) << "the report leaves the plain search's";
    }
    RecordProperty(c.nome, std::string(nome_esito(piano.esito)) + " after " + std::to_string(piano.passate) +
                               " passes; the cycle wrote " + std::to_string(sink.text.size()) + " of " +
                               std::to_string(piano.report.size()) + " bytes");
  }
};

const char* const kAmbienteSecco =
    "The room air is drier than the cooling coil can make the supply air: its dew point is below 5 \xC2\xB0"
    "C (summer cycle)";

const char* const kInvernoSenzaFine =
    "The supply air flow search of the winter cycle does not converge: the outdoor air is too humid for this "
    "room load";

TEST_F(Searches, HumidWinterSearchesMatchThePlainSearch) {
  using E = Riferimento::Esito;
  // Outdoor air more humid than the room air at 20 °C / 50 %: the humidity correction runs in every pass and
  // turns each grown flow F into c F, c = 1.1 * 0.005 / (xE - xA) with people (below 1 from 18 °C at 100 %).
  // With a gain the shrinking flow ends in a cold supply; with a loss it heats the supply for ever. A gain or
  // loss so small that the corrected enthalpy difference is floored at 1e-7 fixes the flow at 1e7 |Q_amb|.
  const double ur_lenta = [] {
    // The humidity at 18 °C whose humidity ratio lies 0.00551 above the room's: c = 0.998.
    const double obiettivo = x_ur(20, 0.5, p_atm_standard) + 0.00551;
    double basso = 0.5, alto = 1.5;
    for (int i = 0; i < 200; ++i)
      ((x_ur(18, (basso + alto) / 2, p_atm_standard) < obiettivo) ? basso : alto) = (basso + alto) / 2;
    return basso;
  }();
  const CasoRicerca casi[] = {
      {"gain, shrinking flow, ends", 20, 0.5, 19, 1.0, 0.001, 1, E::finita},
      {"small gain, shrinking flow, ends after many passes", 20, 0.5, 19, 1.0, 1e-6, 1, E::finita},
      {"gain, two occupants, ends", 20, 0.5, 19, 1.0, 0.0040, 2, E::finita},
      {"gain, growing flow, ends", 20, 0.5, 16, 1.0, 0.001, 1, E::finita},
      {"tiny gain, floored difference, repeats", 20, 0.5, 16, 1.0, 1e-10, 1, E::ripete},
      {"loss, growing flow, ends", 20, 0.5, 16, 1.0, -0.2, 1, E::finita},
      {"loss, shrinking flow (18 degrees, 100 %)", 20, 0.5, 18, 1.0, -0.271, 1, E::guasto},
      {"loss, fast shrinking flow", 20, 0.5, 30, 1.0, -1, 2, E::guasto},
      {"loss, slowly shrinking flow", 20, 0.5, 18, ur_lenta, -0.271, 1, E::guasto},
      {"tiny loss, floored difference, repeats", 20, 0.5, 16, 1.0, -1e-10, 1, E::ripete},
      {"loss, no occupants, shrinking flow", 20, 0.5, 18, 1.0, -1e-5, 0, E::guasto},
      {"loss, dry outdoor air, ends", 20, 0.5, -5, 0.9, -1.5, 2, E::finita},
  };
  for (const CasoRicerca& c : casi) {
    SCOPED_TRACE(c.nome);
    sink.text.clear();
    caso(c);
    const Riferimento piano = inverno_piano(calcolo);
    sink.text.clear();
    fp_clear();
    confronta(c, piano, kInvernoSenzaFine, [&] { calcolo.ciclo_invernale(); });
  }
}

TEST_F(Searches, SummerSearchesMatchThePlainSearch) {
  using E = Riferimento::Esito;
  const CasoRicerca casi[] = {
      {"many passes, ends", 26, 0.5, 32, 0.7, 3, 4, E::finita},
      {"coil too cold at first, ends", 26, 0.45, 32, 0.7, 2, 2, E::finita},
      {"heat loss, ends", 26, 0.5, 32, 0.7, -1, 2, E::finita},
      // Room air whose dew point lies below 5 °C: the coil outlet never reaches it, the flow grows until
      // it overflows. The cycle stops before its search.
      {"cold room air", 10, 0.5, 32, 0.7, 1, 2, E::guasto, kAmbienteSecco},
      {"cold room air, heat loss", 12, 0.4, 32, 0.7, -1, 2, E::guasto, kAmbienteSecco},
      // The night room of a continuous plant, 15 °C / 50 % (dew point 4.65 °C), under humid winter air.
      {"night room air", 15, 0.5, 12, 0.95, -0.5, 2, E::guasto, kAmbienteSecco},
      // Just humid enough (dew point 5.2 °C): the search runs and ends.
      {"room air just above the coil's limit", 15, 0.52, 12, 0.95, -0.5, 2, E::finita},
      // A room that loses heat: the first supplies are far warmer than tA + 12, and the flow grows until the
      // supply is within 12 K.
      {"large heat loss, humid outdoor air", 20, 0.5, 18, 1.0, -3, 2, E::finita},
      // Supersaturated room air: the supply air never gets warmer than its own dew point.
      {"supersaturated room air", 26, 1.2, 32, 0.7, 1, 2, E::guasto},
  };
  for (const CasoRicerca& c : casi) {
    SCOPED_TRACE(c.nome);
    caso(c);
    const Riferimento piano = estate_piano(calcolo);
    sink.text.clear();
    fp_clear();
    confronta(c, piano, "The supply air flow search of the summer cycle does not converge",
              [&] { calcolo.ciclo_estivo(); });
  }
}

// Both sides of the bounds that keep the supply within 12 K of the room, against the cycles as they were: a
// search whose supply already ended within 12 K gives the same report as before, byte for byte; one that
// ended beyond now grows its flow until its supply is within. Each cycle gives the report of the plain
// search by the rules it follows.
TEST_F(Searches, TheTwelveKelvinBoundsChangeOnlySearchesThatEndedBeyondThem) {
  struct Caso {
    const char* nome;
    bool estivo;  // the summer cycle, else the winter one
    double tA, urA, tE, urE, Q_amb;
    int occupanti;
    bool cambia;      // the search ended beyond 12 K and now ends within
    bool entro_dopo;  // it ends within 12 K now
  };
  const Caso casi[] = {
      // Winter cycle, outdoor air drier than the room.
      {"gain carried on a small flow, supply once at -170 \u00B0C", false, 20, 0.5, 5, 0.6, 2.50851875, 2,
       true, true},
      {"small gain, supply within", false, 20, 0.5, 5, 0.6, 0.1, 2, false, true},
      {"gain with no occupants, no correction, supply far below", false, 20, 0.5, 5, 0.6, 1, 0, true, true},
      {"dry summer air and a small gain: the correction brings the supply within", false, 26, 0.5, 25.7, 0.5,
       0.130135375, 1, false, true},
      {"winter design loss", false, 20, 0.5, -5, 0.9, -1.5, 2, false, true},
      // Outdoor air more humid than the room: the winter cycle keeps the bound above alone, and its
      // correction still ends the search with a supply far below (the current condition runs the summer
      // cycle there).
      {"humid outdoor air, small gain", false, 20, 0.5, 19, 1.0, 0.001, 1, false, false},
      // Summer cycle.
      {"loss on a small flow, supply once far above", true, 20, 0.5, 18, 1.0, -3, 2, true, true},
      {"small gain, supply within", true, 20, 0.5, 18, 1.0, 0.05, 2, false, true},
      {"summer design gain", true, 26, 0.5, 32, 0.7, 0.85851875, 2, false, true},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    caso({c.nome, c.tA, c.urA, c.tE, c.urE, c.Q_amb, c.occupanti, Riferimento::Esito::finita});
    const auto piano = [&](Regole regole) {
      return c.estivo ? estate_piano(calcolo, regole) : inverno_piano(calcolo, regole);
    };
    const Riferimento prima = piano(Regole::come_erano), ora = piano(Regole::entro_12K);
    ASSERT_EQ(Riferimento::Esito::finita, prima.esito);
    ASSERT_EQ(Riferimento::Esito::finita, ora.esito);
    const auto entro = [&](const Riferimento& r) { return std::fabs(r.t_mandata - c.tA) <= 12; };
    EXPECT_EQ(c.cambia, prima.report != ora.report);
    EXPECT_EQ(!c.cambia && c.entro_dopo, entro(prima)) << prima.t_mandata;
    EXPECT_EQ(c.entro_dopo, entro(ora)) << ora.t_mandata;
    if (c.cambia) {
      EXPECT_GT(ora.portata, prima.portata);
    }
    sink.text.clear();
    fp_clear();
    if (c.estivo) {
      calcolo.ciclo_estivo();
    } else {
      calcolo.ciclo_invernale();
    }
    EXPECT_EQ(ora.report, sink.text);
    EXPECT_EQ(ora.portata, calcolo.portata_tot);
  }
}

// A room whose air has its dew point below the coil's 5 °C stops the summer cycle at once, before any pass
// of its search (which could only grow the flow until it overflowed); a room just humid enough runs it.
TEST_F(Searches, RoomAirTooDryForTheCoilStopsTheSummerCycleAtOnce) {
  caso({"night room", 15, 0.5, 12, 0.95, -0.5, 2, Riferimento::Esito::guasto});
  try {
    calcolo.ciclo_estivo();
    FAIL() << "the search ran";
  } catch (const CalcError& e) {
    EXPECT_STREQ(kAmbienteSecco, e.what());
  }
  EXPECT_EQ("ciclo estivo\r\n", sink.text);
  sink.text.clear();
  caso({"room at 52 %", 15, 0.52, 12, 0.95, -0.5, 2, Riferimento::Esito::finita});
  calcolo.ciclo_estivo();
  EXPECT_GE(calcolo.t1, 5);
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

// The drawing operations the tests look for, found by their kind and the label they belong to.
std::size_t etichetta(const std::vector<CanvasOp>& ops, const std::string& testo) {
  for (std::size_t i = 0; i < ops.size(); ++i)
    if (ops[i].kind == Kind::text_out && ops[i].text == testo) return i;
  ADD_FAILURE() << "no label " << testo;
  return ops.size();
}
// The last operation of `kind` before `da`, or the first after it.
std::size_t prima(const std::vector<CanvasOp>& ops, std::size_t da, Kind kind) {
  for (std::size_t i = std::min(da, ops.size()); i-- > 0;)
    if (ops[i].kind == kind) return i;
  ADD_FAILURE() << "nothing of that kind before " << da;
  return ops.size();
}
std::size_t dopo(const std::vector<CanvasOp>& ops, std::size_t da, Kind kind) {
  for (std::size_t i = da + 1; i < ops.size(); ++i)
    if (ops[i].kind == kind) return i;
  ADD_FAILURE() << "nothing of that kind after " << da;
  return ops.size();
}

TEST_F(Cycles, WinterDrawingOrderAndStateLines) {
  calcolo.progetto = false;
  stati(20, 0.5, -5, 0.9, -0.1, 0.1, 0.0005);
  calcolo.ciclo_invernale();
  // Room air at 20 °C / 50 % sits at window (114, 248) at the design size: x_scr and y_scr of its state, as
  // the frame tests pin them.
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
  EXPECT_EQ(255, ops[0].a);  // the red pen of the current condition
  EXPECT_EQ(0, ops[0].b);
  const std::size_t A = etichetta(ops, "A"), I = etichetta(ops, "I");
  for (const char* nome : {"E", "1", "2", "M"}) EXPECT_LT(etichetta(ops, nome), ops.size()) << nome;
  // Dotted for the marker of I and its line from A, solid again after that line.
  const std::size_t marcatore_I = prima(ops, I, Kind::ellipse);
  EXPECT_EQ(1, ops[prima(ops, marcatore_I, Kind::pen_style)].a);
  const std::size_t linea_IA = dopo(ops, I, Kind::line_to);
  const std::size_t solido = dopo(ops, I, Kind::pen_style);
  EXPECT_EQ(0, ops[solido].a);
  EXPECT_LT(linea_IA, solido);
  // The A marker: corners (x - 5, y + 5) and (x + 5, y - 5), the label 20 px above and 5 px left.
  const CanvasOp& marcatore_A = ops[prima(ops, A, Kind::ellipse)];
  EXPECT_EQ(109, marcatore_A.a);
  EXPECT_EQ(253, marcatore_A.b);
  EXPECT_EQ(119, marcatore_A.c);
  EXPECT_EQ(243, marcatore_A.d);
  EXPECT_EQ(109, ops[A].a);
  EXPECT_EQ(228, ops[A].b);
  // The line I-A runs from I (its marker's centre) to A.
  const CanvasOp& da_I = ops[prima(ops, linea_IA, Kind::move_to)];
  EXPECT_EQ(ops[marcatore_I].a + 5, da_I.a);
  EXPECT_EQ(ops[marcatore_I].b - 5, da_I.b);
  EXPECT_EQ(114, ops[linea_IA].a);
  EXPECT_EQ(248, ops[linea_IA].b);
}

TEST_F(Cycles, SummerDrawingEndsWithTheSaturationPath) {
  calcolo.progetto = false;
  stati(26, 0.5, 32, 0.7, 2, 0.1, 0.0005);
  calcolo.ciclo_estivo();
  const auto& ops = canvas.ops();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(Kind::pen_color, ops[0].kind);
  for (const char* nome : {"E", "A", "I", "1"}) EXPECT_LT(etichetta(ops, nome), ops.size()) << nome;
  // State 2 has a marker but no label: after the label of M come the marker of 2 and the line M-2, then
  // the saturation path, lines and no text.
  const std::size_t M = etichetta(ops, "M");
  const std::size_t marcatore_2 = dopo(ops, M, Kind::ellipse);
  const std::size_t linea_M2 = dopo(ops, marcatore_2, Kind::line_to);
  ASSERT_LT(linea_M2, ops.size());
  std::size_t segmenti = 0;
  for (std::size_t i = linea_M2 + 1; i < ops.size(); ++i) {
    EXPECT_NE(Kind::text_out, ops[i].kind) << i;
    if (ops[i].kind == Kind::line_to) ++segmenti;
  }
  // From 1 (t1 ~ 5.25 °C) to 2 (the dew point of M, ~ 25.8 °C, by hand as in SummerOnePass) in steps of
  // 2 K: 11 segments, the first starting at the marker of 1, the last ending on the saturated state at t2.
  EXPECT_EQ(static_cast<std::size_t>(std::ceil((calcolo.t2 - calcolo.t1) / 2)), segmenti);
  const CanvasOp& marcatore_1 = ops[prima(ops, etichetta(ops, "1"), Kind::ellipse)];
  const CanvasOp& inizio_percorso = ops[dopo(ops, linea_M2, Kind::move_to)];
  EXPECT_EQ(marcatore_1.a + 5, inizio_percorso.a);
  EXPECT_EQ(marcatore_1.b - 5, inizio_percorso.b);
  EXPECT_EQ(calcolo.t2, calcolo.t_curva);
}

}  // namespace
}  // namespace quorvex
