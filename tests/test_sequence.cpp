// The whole "Calcola" through the same entry point the window uses, on a recording canvas and a report in
// memory: regimes and their bounds, the humidity correction, the demand, the results table and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/calculation/calcolo.h"
#include "core/calculation/sequenza.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "paint/client_area.h"

namespace quorvex {
namespace {

using Kind = CanvasOp::Kind;

bool contiene(const std::string& testo, const std::string& parte) {
  return testo.find(parte) != std::string::npos;
}

class Sequence : public ::testing::Test {
 protected:
  // Runs one click; returns the error message, empty when the run ended normally. A stop in a field sets
  // `campo_errato` to its index.
  std::string calcola(const Campi& campi, int W = 748, int H = 761) {
    sink.text.clear();
    canvas.clear();
    campo_errato = -1;
    try {
      esegui_sequenza(campi, Separators{}, progetto, W, H, Uscite{telaio, out, canvas}, fatto,
                      tabella_risultati);
    } catch (const ErroreCampo& e) {
      campo_errato = e.campo();
      return e.what();
    } catch (const CalcError& e) {
      return e.what();
    }
    return {};
  }
  static Campi campi(const char* t_esterna, const char* ur = "60", const char* occupanti = "2",
                     const char* altre = "0") {
    return Campi{occupanti, t_esterna, ur, "0.5", "100", "300", altre};
  }
  std::vector<std::string> testi() const {
    std::vector<std::string> t;
    for (const CanvasOp& op : canvas.ops())
      if (op.kind == Kind::text_out) t.push_back(op.text);
    return t;
  }
  StringSink sink;
  Output out{sink};
  Telaio telaio;
  Motore calcolo{telaio, out};  // for the routines tried alone
  RecordingCanvas canvas;
  Progetto progetto;
  Stadi fatto;  // what the last click's stages computed
  int campo_errato = -1;
};

TEST_F(Sequence, RegimesAndCycles) {
  struct Caso {
    const char* t_esterna;
    const char* ur;
    const char* riga_regime;
    const char* ciclo_corrente;  // the cycle heading that follows the regime line
    double tA;
  };
  const Caso casi[] = {
      {"30", "60", "0 0 11  Regime Estivo. taex =  3.00000000000000E+0001\r\n", "ciclo estivo", 26},
      // Dry outdoor air in summer: the winter cycle serves.
      {"30", "20", "0 0 11  Regime Estivo. taex =  3.00000000000000E+0001\r\n", "ciclo INVERNALE", 26},
      {"10", "60", "0 0 11  Regime Invernale taex =  1.00000000000000E+0001\r\n", "ciclo INVERNALE", 20},
      // Outdoor air more humid than the room's 20 °C / 50 % in winter: it must be dried, by the summer cycle,
      // at the winter set-point.
      {"18.4", "60", "0 0 11  Regime Invernale taex =  1.84000000000000E+0001\r\n", "ciclo estivo", 20},
      {"15", "95", "0 0 11  Regime Invernale taex =  1.50000000000000E+0001\r\n", "ciclo estivo", 20},
      // 26 - 2 is exact: 24 itself is intermediate.
      {"24", "50", "Regime Intermedio\r\n", "ciclo estivo", 24},
      {"20.3", "50", "Regime Intermedio\r\n", "ciclo estivo", 20.3},
      // 20 + 0.2 in extended precision lies above the double 20.2: winter.
      {"20.2", "40", "0 0 11  Regime Invernale taex =  2.02000000000000E+0001\r\n", "ciclo INVERNALE", 20},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string(c.t_esterna) + " " + c.ur);
    ASSERT_EQ("", calcola(campi(c.t_esterna, c.ur)));
    const std::size_t regime = sink.text.find(c.riga_regime);
    ASSERT_NE(std::string::npos, regime);
    const std::size_t ciclo = sink.text.find("ciclo ", regime);
    EXPECT_EQ(0u, sink.text.compare(ciclo, std::string(c.ciclo_corrente).size(), c.ciclo_corrente));
    EXPECT_EQ(c.tA, fatto.risultati->A.t);
    EXPECT_EQ(1, (contiene(sink.text, "Regime Estivo") ? 1 : 0) +
                     (contiene(sink.text, "Regime Invernale") ? 1 : 0) +
                     (contiene(sink.text, "Regime Intermedio") ? 1 : 0));
  }
}

// A room that must lose some 3 kW of sun in the winter regime: the supply stays within 12 K of the room,
// and no heating coil heats it. The values are worked by hand (40 digits) from the moist-air formulas and
// the steps of each cycle: 2 occupants (0.01 kg/s of outdoor air, 5e-5 kg/s of vapour), U 0.5 over 100 m2,
// 3000 W of sun, room 20 °C / 50 %, Q_amb = 0.12851875 + (50 (t_e - 20) + 3130) / 1000 kW. The tolerance
// covers the report's own roundings, some 1e-15 relative.
TEST_F(Sequence, AWinterRoomWithASurplusIsCooledWithItsSupplyWithin12K) {
  struct Caso {
    const char* t_esterna;
    const char* ciclo;
    double portata_tot;     // [kg/s]
    double t_I;             // [°C] the supply state's temperature
    double pot_BF, pot_BC;  // [W]
  };
  const Caso casi[] = {
      // 18.4 °C / 60 % is more humid than the room: the summer cycle dries and cools it, 36 passes to
      // 0.01 * 1.1^35 kg/s; its coil outlet at 8.911 °C is post-heated to the supply's 9.347 °C. (It used to
      // be the winter cycle, with the supply at 57.8 °C and 3.18 kW of heating.)
      {"18.4", "estivo", 0.281024368480642, 9.34658550932251, -3302.95596954171, 124.702282642821},
      // 5 °C / 60 % is drier than the room: the winter cycle's flow grows, each pass's correction moving
      // the supply along the room's process line, until the supply lies within 12 K after 10 passes. (It
      // used to end after one, with the supply at -169.8 °C.)
      {"5", "invernale", 0.202615744277111, 8.46664685403982, -2254.34995339666, 0},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.t_esterna);
    ASSERT_EQ("", calcola(Campi{"2", c.t_esterna, "60", "0.5", "100", "3000", "0"}));
    const Risultati& r = *fatto.risultati;
    EXPECT_EQ("invernale", r.regime);
    EXPECT_EQ(c.ciclo, r.ciclo);
    EXPECT_EQ(20, r.A.t);
    EXPECT_NEAR(c.portata_tot, r.portata_tot, 1e-13 * c.portata_tot);
    EXPECT_NEAR(c.t_I, r.I.t, 1e-12);
    EXPECT_LE(r.A.t - 12, r.I.t);
    EXPECT_LE(r.I.t, r.A.t + 12);
    EXPECT_NEAR(c.pot_BF, r.pot_BF, 1e-9);
    EXPECT_NEAR(c.pot_BC, r.pot_BC, 1e-9);
  }
}

TEST_F(Sequence, DesignCasesComeFirstAndSetTheInstalledPowers) {
  ASSERT_EQ("", calcola(campi("30")));
  EXPECT_EQ(0, sink.text.find(
                   "portata di ventilazione:  1.00000000000000E-0002\r\n"
                   "taex:  3.00000000000000E+0001\r\n"
                   "calcolo pot_inst_neg con t_prog_est  3.20000000000000E+0001\r\n"
                   "carico termico (sensibile) da trasm. e fonti int. [kW]:  7.30000000000000E-0001\r\n"));
  EXPECT_LT(fatto.dimensionamento->pot_inst_neg, 0);
  EXPECT_GT(fatto.dimensionamento->pot_inst_pos, 0);
  EXPECT_TRUE(contiene(
      sink.text, "pot_inst_neg = " + forma_reale(fatto.dimensionamento->pot_inst_neg) + "  <<<<<<<<<<<\r\n"));
  EXPECT_TRUE(contiene(
      sink.text, "pot_inst_pos = " + forma_reale(fatto.dimensionamento->pot_inst_pos) + "  <<<<<<<<<<<\r\n"));
  EXPECT_LT(sink.text.find("pot_inst_pos = "), sink.text.find("Regime Estivo"));
}

TEST_F(Sequence, HumidityAboveOneHundredIsReadAsAVapourPressure) {
  ASSERT_EQ("", calcola(campi("30", "100")));
  EXPECT_FALSE(contiene(sink.text, "ps(taex)"));
  EXPECT_EQ(1.0, fatto.risultati->urE);
  ASSERT_EQ("", calcola(campi("30", "150")));
  EXPECT_TRUE(contiene(sink.text, "pot_inst_pos = "));
  EXPECT_TRUE(contiene(sink.text, "  <<<<<<<<<<<\r\ntaex:  3.00000000000000E+0001  ps(taex): " +
                                      forma_reale(ps(30)) + "\r\n0 0 11  Regime Estivo."));
  EXPECT_DOUBLE_EQ(1.5 / ps(30), fatto.risultati->urE);
}

TEST_F(Sequence, NoOccupants) {
  ASSERT_EQ("", calcola(campi("30", "60", "0")));
  EXPECT_EQ(0, sink.text.find("portata di ventilazione:  1.00000000000000E-0007\r\n"));
  EXPECT_TRUE(contiene(sink.text, "coeff_ang:  9.99990000000000E+0004 inclinazione:"));
}

TEST_F(Sequence, DemandLines) {
  ASSERT_EQ("", calcola(campi("30")));
  const std::size_t inizio = sink.text.find(
      "Calcolo domanda energia primaria per riscaldamento, raffrescamento e illuminaz. [Wh] \r\n");
  ASSERT_NE(std::string::npos, inizio);
  const std::string domanda = sink.text.substr(inizio);
  // The summer cycle's post-heating makes pot_BC positive, its cooling coil pot_BF negative.
  EXPECT_TRUE(contiene(domanda, "\r\nmese 0 delta_t 1.44000000000000E+0000\r\ncons. istant.: "));
  EXPECT_TRUE(contiene(domanda, "\r\n cop. ist. "));
  EXPECT_TRUE(contiene(domanda, " cons. istant.: "));
  EXPECT_TRUE(domanda.ends_with("potenza da lampade: 100  EPill:  2.77777777777778E+0002\r\n"));
  EXPECT_GT(fatto.risultati->EP_BC, 13 / 0.36);
  EXPECT_GT(fatto.risultati->EP_BF, 13 / 0.36);
}

TEST_F(Sequence, DemandLoadRatiosUseTheInstalledPowersInWatts) {
  // At the design conditions themselves the load ratio of the cooling term is about 1, so the COP is the
  // nominal one cut to at most 3.4, never the 0.34 of a wrong unit or the 3.4 of a ratio a thousand times 1.
  ASSERT_EQ("", calcola(campi("32", "70")));
  const double fatt = fatto.risultati->pot_BF / (fatto.dimensionamento->pot_inst_neg * 1000);
  EXPECT_NEAR(1.0, fatt, 1e-9);
  EXPECT_TRUE(contiene(sink.text, " cop. ist. 3.35015600000000E+0000 cons. istant.:"));
}

TEST_F(Sequence, ResultsTable) {
  ASSERT_EQ("", calcola(campi("30")));
  const char* const etichette[] = {"portata di ventilazione [g/s]: ",
                                   "portata totale [g/s]: ",
                                   "carico sens. [W]: ",
                                   "potenza BC [W]: ",
                                   "potenza BF [W]: ",
                                   "EP per BC [W]: ",
                                   "EP per BF [W]: "};
  const long double valori[] = {static_cast<long double>(fatto.risultati->portata_ve) * 1000,
                                static_cast<long double>(fatto.risultati->portata_tot) * 1000,
                                fatto.risultati->carico_sens,
                                fatto.risultati->pot_BC,
                                fatto.risultati->pot_BF,
                                fatto.risultati->EP_BC,
                                fatto.risultati->EP_BF};
  const auto& ops = canvas.ops();
  ASSERT_GE(ops.size(), 14u);
  const std::size_t base = ops.size() - 14;
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(etichette[i]);
    const std::size_t k = base + 2 * static_cast<std::size_t>(i);
    const CanvasOp& etichetta = ops[k];
    const CanvasOp& valore = ops[k + 1];
    EXPECT_EQ(Kind::text_out, etichetta.kind);
    EXPECT_EQ(etichette[i], etichetta.text);
    EXPECT_EQ(470, etichetta.a);
    EXPECT_EQ(580 + 25 * i, etichetta.b);
    EXPECT_EQ(610, valore.a);
    EXPECT_EQ(580 + 25 * i, valore.b);
    EXPECT_EQ(forma_intera(arrotonda(valori[i])), valore.text);
  }
  EXPECT_EQ("10", ops[base + 1].text);  // 2 occupants: 10 g/s of outdoor air
}

TEST_F(Sequence, CurrentConditionIsDrawnInRedAfterTheWhiteDesignPens) {
  ASSERT_EQ("", calcola(campi("10")));
  const auto& ops = canvas.ops();
  ASSERT_GE(ops.size(), 3u);
  // Summer design case (winter cycle here or summer cycle) and winter design case: white pens only.
  EXPECT_EQ(Kind::pen_color, ops[0].kind);
  EXPECT_EQ(255, ops[0].b);
  EXPECT_EQ(Kind::pen_color, ops[1].kind);
  EXPECT_EQ(255, ops[1].b);
  EXPECT_EQ(Kind::pen_color, ops[2].kind);
  EXPECT_EQ(0, ops[2].b);
  const std::vector<std::string> t = testi();
  EXPECT_EQ((std::vector<std::string>{"E", "A", "I", "1", "2", "M"}),
            std::vector<std::string>(t.begin(), t.begin() + 6));
}

TEST_F(Sequence, TwoClicksGiveIdenticalReportsAndDrawings) {
  ASSERT_EQ("", calcola(campi("30")));
  const std::string primo = sink.text;
  const std::vector<CanvasOp> ops = canvas.ops();
  ASSERT_EQ("", calcola(campi("30")));
  EXPECT_EQ(primo, sink.text);
  ASSERT_EQ(ops.size(), canvas.ops().size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(ops[i].a, canvas.ops()[i].a);
    EXPECT_EQ(ops[i].text, canvas.ops()[i].text);
  }
}

TEST_F(Sequence, StopsLeaveTheLinesWrittenSoFar) {
  struct Caso {
    const char* nome;
    Campi campi;
    const char* messaggio;
    const char* ultima_riga;  // the report's last line, or "" for an empty report
    int campo = -1;           // the field a conversion stop names
  };
  const Caso casi[] = {
      {"initial texts", Campi{}, "Could not convert variant of type (String) into type (Boolean)", "", 0},
      {"letters in Edit4", Campi{"2", "30", "60", "abc", "100", "300", "0"},
       "Could not convert variant of type (String) into type (Double)", "taex:  3.00000000000000E+0001", 3},
      // The mixture lands exactly on the room's humidity ratio: the corrected flow would divide by zero.
      {"outdoor air equal to the room air", campi("20", "50"),
       "The outdoor air is as humid as the room air: no supply air flow can carry away the room's vapour "
       "(winter cycle)",
       "xM > xI <<<<<<<<<<<<<<<<<<<<<<<<<<<<<"},
      {"outdoor air equal to the summer room air", campi("26", "50"),
       "The outdoor air is as humid as the room air: no supply air flow can carry away the room's vapour "
       "(winter cycle)",
       "xM > xI <<<<<<<<<<<<<<<<<<<<<<<<<<<<<"},
      {"outdoor temperature beyond the property range", campi("55"),
       "Temperature 55 \xC2\xB0"
       "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
       "C)",
       // The balance reports its loads first; the outdoor state is the first property evaluated at 55 °C.
       "coeff_ang:  4.01703750000000E+0004 inclinazione: 8.99985736804487E+0001"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(c.messaggio, calcola(c.campi));
    EXPECT_EQ(c.campo, campo_errato) << "only a field's refusal names a field";
    if (*c.ultima_riga == 0) {
      EXPECT_EQ("", sink.text);
      continue;
    }
    ASSERT_TRUE(sink.text.ends_with("\r\n"));
    const std::string senza_fine = sink.text.substr(0, sink.text.size() - 2);
    EXPECT_EQ(c.ultima_riga, senza_fine.substr(senza_fine.rfind("\r\n") + 2));
  }
}

// The winter cycle under outdoor air more humid than the room's runs only in a winter design case of a
// humid basis (the current condition takes the summer cycle there); its search is the one it always was.
TEST_F(Sequence, AHumidWinterDesignSearchWithARoomGainEndsAsItsFlowShrinks) {
  // Design air at 19 °C / 100 % is so humid that each correction shrinks the flow, but the room gains heat:
  // the shrinking flow cools the supply air, and the search ends after 17 passes.
  progetto.t_prog_inv = 19;
  progetto.ur_prog_inv = 1;
  ASSERT_EQ("", calcola(Campi{"2", "19", "100", "1", "254.5", "0", "0"}));
  const std::string riga = "\r\nxM > xI <<<<<<<<<<<<<<<<<<<<<<<<<<<<<\r\n";
  const std::size_t inizio = sink.text.find("pot_inst_neg = "), fine = sink.text.find("pot_inst_pos = ");
  int passate = 0;
  for (std::size_t p = sink.text.find(riga, inizio); p < fine; p = sink.text.find(riga, p + 2)) ++passate;
  EXPECT_EQ(17, passate);
  // The current condition at the same air dries it.
  EXPECT_EQ("estivo", fatto.risultati->ciclo);
}

TEST_F(Sequence, AHumidWinterDesignSearchThatCannotConvergeStopsWithAClearError) {
  // A room that loses heat under design air at 18 °C / 100 %: each correction shrinks the flow, each
  // smaller flow warms the supply.
  progetto.t_prog_inv = 18;
  progetto.ur_prog_inv = 1;
  const std::string messaggio = calcola(Campi{"1", "18", "100", "1", "200", "0", "0"});
  EXPECT_TRUE(contiene(messaggio, "does not converge")) << messaggio;
  EXPECT_LT(sink.text.size(), 100000u);
  EXPECT_FALSE(fatto.dimensionamento.has_value());
  // The same air in the current condition is dried by the summer cycle, and the run ends.
  progetto = Progetto{};
  EXPECT_EQ("", calcola(Campi{"1", "18", "100", "1", "200", "0", "0"}));
  EXPECT_EQ("estivo", fatto.risultati->ciclo);
}

TEST_F(Sequence, NoInstalledHeatingStopsTheDemandWithItsReasonBeforeTheTable) {
  // Internal gains so large that even the winter design case needs no heating, a summer design case so dry
  // that it runs the winter cycle, which only cools (no post-heating to size a heater with), then a
  // current condition whose summer cycle post-heats.
  progetto.ur_prog_est = 0.2;
  const std::string messaggio = calcola(campi("22", "50", "2", "100000"));
  EXPECT_EQ(0.0, fatto.dimensionamento->dopo_estivo.pot_BC);
  EXPECT_EQ(0.0, fatto.dimensionamento->pot_inst_pos);
  EXPECT_EQ(
      "No heating power is installed (the winter design case needs none): the heating load ratio is "
      "undefined",
      messaggio);
  EXPECT_TRUE(sink.text.ends_with("mese 0 delta_t 1.44000000000000E+0000\r\n"));
  for (const std::string& t : testi()) EXPECT_NE("portata totale [g/s]: ", t);
}

// An interior room (no envelope, 400 W of equipment): its winter design case needs no heating, yet its
// summer cycle post-heats. The summer design case's post-heating then sizes the heater of the load ratio,
// the report says so where the run used to stop, and the run goes on to the table.
TEST_F(Sequence, WithoutAWinterHeaterTheSummerPostHeatingSizesIt) {
  ASSERT_EQ("", calcola(Campi{"4", "30", "60", "0.5", "0", "0", "400"}));
  const Dimensionamento& d = *fatto.dimensionamento;
  EXPECT_EQ(0.0, d.pot_inst_pos);
  const double P = d.dopo_estivo.pot_BC;  // [kW] the summer design cycle's post-heating
  ASSERT_GT(P, 0);
  const std::string riga_mese = "mese 0 delta_t 1.44000000000000E+0000\r\n";
  const std::string riga_P =
      "pot_inst_pos (post-riscaldamento estivo) = " + forma_reale(P) + "  <<<<<<<<<<<\r\n";
  EXPECT_NE(std::string::npos, sink.text.find(riga_mese + riga_P + "cons. istant.:")) << sink.text;
  EXPECT_EQ("post_riscaldamento_estivo", fatto.risultati->origine_pot_inst_pos);
  EXPECT_EQ(P, fatto.risultati->pot_inst_pos_usata);
  // The heating term with that heater, worked from the demand's formulas for month 0 (delta_t 1.44).
  using LD = long double;
  const Risultati& r = *fatto.risultati;
  const double delta_t = 1.44;
  const double perd_a = 0.6L * delta_t / 100, perd_b = 1.71L * delta_t / 100;
  const double perd_c = LD{pot_segno(delta_t, 0.02)} * (1 - 0.97L + perd_b);
  const double fatt_carico = LD{r.pot_BC} / (0.96L * (LD{P} * 1000));
  const double fatt_gen =
      (LD{perd_b} + perd_a + (1 - LD{perd_c} - perd_b) * fatt_carico) / (1 - LD{perd_c} + perd_a);
  const double rend_ist = 1 - (LD{perd_b} / fatt_gen + perd_c + (1 - LD{fatt_gen}) * perd_a / fatt_gen);
  EXPECT_EQ(static_cast<double>(LD{r.pot_BC} / (0.857092L * rend_ist) + 13 / 0.36L), r.EP_BC);
  bool tabella = false;
  for (const std::string& t : testi()) tabella = tabella || t == "EP per BC [W]: ";
  EXPECT_TRUE(tabella);
}

TEST_F(Sequence, AHumidityRangeStopLeavesTheItemsBeforeTheVapourPressure) {
  // 150 % is read as a vapour pressure, divided by ps(60 °C), which has no coefficient set: the stop comes
  // from the last value of its write statement, after the items before it.
  const std::string messaggio = calcola(campi("60", "150"));
  EXPECT_EQ(
      "Temperature 60 \xC2\xB0"
      "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
      "C)",
      messaggio);
  EXPECT_TRUE(sink.text.ends_with("  <<<<<<<<<<<\r\ntaex:  6.00000000000000E+0001  ps(taex): ")) << sink.text;
}

TEST_F(Sequence, AnUninstalledPowerStopsTheDemandWithItsReason) {
  // The demand on its own: a coil power of a branch whose installed power is zero.
  struct Caso {
    const char* nome;
    double pot_inst_pos, pot_inst_neg, pot_BC, pot_BF;
    const char* messaggio;  // "" when the demand ends
    const char* ultima_riga;
  };
  const Caso casi[] = {
      {"heating", 0, -1, 500, 0,
       "No heating power is installed (the winter design case needs none): the heating load ratio is "
       "undefined",
       "mese 0 delta_t 1.44000000000000E+0000"},
      {"cooling", 1, 0, 0, -500,
       "No cooling power is installed (the summer design case needs none): the cooling load ratio is "
       "undefined",
       "Calcolo domanda energia primaria per riscaldamento, raffrescamento e illuminaz. [Wh] "},
      {"heating after cooling", 0, -1, 0, -500, "",
       "potenza da lampade: 100  EPill:  2.77777777777778E+0002"},
      {"cooling after heating", 1, 0, 500, 0, "", "potenza da lampade: 100  EPill:  2.77777777777778E+0002"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    sink.text.clear();
    fp_clear();
    calcolo.pot_inst_pos = c.pot_inst_pos;
    calcolo.pot_inst_neg = c.pot_inst_neg;
    calcolo.pot_lampade = 100;
    calcolo.rend_gen = 0.97;
    calcolo.cop_nom = 3.4;
    double ep_bc = 0, ep_bf = 0, ep_ill = 0;
    std::string messaggio;
    try {
      calcolo.domanda_ep(c.pot_BC, c.pot_BF, ep_bc, ep_bf, ep_ill);
    } catch (const CalcError& e) {
      messaggio = e.what();
    }
    EXPECT_EQ(c.messaggio, messaggio);
    ASSERT_TRUE(sink.text.ends_with("\r\n"));
    const std::string senza_fine = sink.text.substr(0, sink.text.size() - 2);
    const std::size_t inizio = senza_fine.rfind("\r\n");
    EXPECT_EQ(c.ultima_riga, senza_fine.substr(inizio == std::string::npos ? 0 : inizio + 2));
  }
}

TEST_F(Sequence, StatesFarOutsideTheChartAreDrawnAtTheHeldEndsOfTheIntRange) {
  // Outdoor air at -40 °C whose vapour pressure lies within 0.01 Pa of the atmosphere's has a humidity ratio
  // near 6e8 kg/kg: its position lies some 1e11 px right of and below the window. Its marker and label are
  // drawn at the held ends, on its own side. A humidity ratio whose position just fits an int still has
  // marker corners beyond it: they are held too.
  struct Caso {
    const char* nome;
    Campi campi;
    const char* messaggio;  // "" when the run ends
    CanvasOp marcatore;     // the state's marker
    int y_etichetta;        // where the label "E" is drawn
  };
  const Caso casi[] = {
      {"outdoor air far right and below",
       Campi{"0", "-40", "10132499.99", "0.1", "1000", "10000", "100000"},
       "Temperature 51.2745381141685 \xC2\xB0"
       "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
       "C)",
       {Kind::ellipse, INT_MAX - 5, INT_MAX, INT_MAX, INT_MAX - 5, ""},
       INT_MAX - 20},
      {"outdoor air at the right end",
       Campi{"2", "30", "10132469.1297640067525207996368408203125", "0.5", "100", "300", "0"},
       "Temperature 51.4251953818191 \xC2\xB0"
       "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
       "C)",
       {Kind::ellipse, INT_MAX - 5, -85267551, INT_MAX, -85267561, ""},
       -85267556 - 20},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(c.messaggio, calcola(c.campi));
    bool trovato = false;
    for (const CanvasOp& op : canvas.ops()) {
      if (op.kind == Kind::ellipse && op.a == c.marcatore.a && op.b == c.marcatore.b &&
          op.c == c.marcatore.c && op.d == c.marcatore.d) {
        trovato = true;
      }
      // Nothing drawn wraps: a held point's label stays on its side of the window.
      if (op.kind == Kind::text_out && op.text == "E") {
        EXPECT_EQ(INT_MAX - 5, op.a);
        EXPECT_EQ(c.y_etichetta, op.b);
      }
    }
    EXPECT_TRUE(trovato);
  }
}

TEST_F(Sequence, TinyClientAreaStillCalculates) {
  ASSERT_EQ("", calcola(campi("30"), 748, 200));
  EXPECT_FALSE(canvas.empty());
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// The current condition as a stage of its own: the design cases run once, then any outdoor condition with
// its month, day and hour. Each line below is worked by hand from the demand's month rule
// (n = 72 - 2 m^2 for m < 7, 72 - 2 (m - 13)^2 from 7; delta_t = n / 50) and the day period 8 <= ora < 20.
TEST(Stages, AnOutdoorConditionCarriesItsMonthDayAndHour) {
  StringSink sink;
  Output out(sink);
  Telaio telaio;
  imposta_graf(telaio, 748, 761);
  DiscardCanvas nessuno;
  const Uscite uscite{telaio, out, nessuno};
  const Progetto base;
  const Ingressi in = leggi_ingressi({"2", "30", "60", "0.5", "100", "300", "0"}, Separators{}, base, out);
  const Dimensionamento d = dimensiona(in, base, uscite);
  struct Caso {
    CondizioneEsterna esterna;
    const char* riga_regime;
    const char* riga_mese;  // the demand's month line
    double tA;              // the set-point of the hour: day or night
  };
  const Caso casi[] = {
      // January: n = 70, delta_t = 1.4.
      {{1, 15, 9, 5, 0.8, 0},
       "1 15 9  Regime Invernale taex =  5.00000000000000E+0000\r\n",
       "mese 1 delta_t 1.40000000000000E+0000\r\n",
       20},
      // The same January day at 22 h: outside the day period, the night set-point.
      {{1, 15, 22, 5, 0.8, 0},
       "1 15 22  Regime Invernale taex =  5.00000000000000E+0000\r\n",
       "mese 1 delta_t 1.40000000000000E+0000\r\n",
       15},
      // July: n = 72 - 2 * 36 = 0, delta_t = 0; the summer cycle post-heats.
      {{7, 20, 14, 30, 0.6, 300},
       "7 20 14  Regime Estivo. taex =  3.00000000000000E+0001\r\n",
       "mese 7 delta_t 0.00000000000000E+0000\r\n",
       26},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.riga_regime);
    sink.text.clear();
    const Risultati r = condizione_attuale(base, d, c.esterna, uscite);
    EXPECT_TRUE(sink.text.starts_with(c.riga_regime)) << sink.text.substr(0, 80);
    EXPECT_NE(std::string::npos, sink.text.find("\r\n" + std::string(c.riga_mese))) << sink.text;
    EXPECT_EQ(c.tA, r.A.t);
    EXPECT_EQ(c.esterna.taex, r.taex);
    EXPECT_EQ(c.esterna.rad_sol, r.rad_sol);
    // The installed powers are the design cases', whatever the hour.
    EXPECT_EQ(d.pot_inst_pos, r.pot_inst_pos);
    EXPECT_EQ(d.pot_inst_neg, r.pot_inst_neg);
    if (c.esterna.mese == 7) {
      // No generator losses in July: rend_ist is 1 and the heating term is the coil power over 0.857092
      // plus the 13 W of auxiliaries.
      ASSERT_GT(r.pot_BC, 0);
      EXPECT_EQ(static_cast<double>(static_cast<long double>(r.pot_BC) / 0.857092L + 13 / 0.36L), r.EP_BC);
    }
  }
}

// What a year keeps of an hour is the record's own values, from the same run: the same report, drawing,
// stop and flags, in every regime and when the hour stops (a temperature outside the saturation pressure's
// range, a solar gain that overflows).
TEST(Stages, TheSummaryOfAnHourIsTheRecordsOwnValues) {
  const Progetto base;
  StringSink sink;
  Output out(sink);
  Telaio telaio;
  imposta_graf(telaio, 748, 761);
  DiscardCanvas nessuno;
  const Ingressi in = leggi_ingressi({"2", "30", "60", "0.5", "100", "300", "0"}, Separators{}, base, out);
  const Dimensionamento d = dimensiona(in, base, {telaio, out, nessuno});
  const CondizioneEsterna casi[] = {
      {1, 15, 9, 5, 0.8, 0},    {1, 15, 22, -12, 0.9, 0}, {7, 20, 14, 30, 0.6, 300},
      {4, 10, 12, 22, 0.5, 0},  {7, 20, 14, 60, 0.5, 0},  {7, 20, 14, 30, 0.6, 1e308},
      {8, 2, 3, 35, 1.0, 2500}, {1, 2, 3, 0, 1500, 0},    {1, 15, 9, 10, 0.9, 0},
  };
  int fermate = 0, non_raggiungibili = 0;
  for (const CondizioneEsterna& c : casi) {
    SCOPED_TRACE(testing::Message() << c.mese << " " << c.taex << " " << c.urE << " " << c.rad_sol);
    struct Corsa {
      StringSink sink;
      RecordingCanvas disegno;
      std::string fermata;
      bool flag = false;
    };
    const auto corri = [&](Corsa& corsa, const auto& passo) {
      Output o(corsa.sink);
      fp_clear();
      try {
        passo(Uscite{telaio, o, corsa.disegno});
      } catch (const CalcError& e) {
        corsa.fermata = e.what();
      }
      corsa.flag = fp_faults_raised();
      fp_clear();
    };
    Corsa intera, sintesi;
    Risultati r;
    SintesiCondizione h;
    corri(intera, [&](const Uscite& u) { r = condizione_attuale(base, d, c, u); });
    corri(sintesi, [&](const Uscite& u) { h = sintesi_condizione_attuale(base, d, c, u); });
    EXPECT_EQ(intera.sink.text, sintesi.sink.text);
    std::string disegno_intera, disegno_sintesi;
    int rotazione = 0;
    intera.disegno.append_text(disegno_intera, rotazione);
    sintesi.disegno.append_text(disegno_sintesi, rotazione = 0);
    EXPECT_EQ(disegno_intera, disegno_sintesi);
    EXPECT_EQ(intera.fermata, sintesi.fermata);
    EXPECT_EQ(intera.flag, sintesi.flag);
    if (!intera.fermata.empty()) {
      ++fermate;
      continue;
    }
    EXPECT_EQ(r.regime, h.regime);
    EXPECT_EQ(r.ciclo, h.ciclo);
    EXPECT_EQ(r.mandata_non_raggiungibile, h.mandata_non_raggiungibile);
    for (const auto& [a, b] : {std::pair{r.portata_tot, h.portata_tot},
                               {r.carico_sens, h.carico_sens},
                               {r.pot_BC, h.pot_BC},
                               {r.pot_BF, h.pot_BF},
                               {r.EP_BC, h.EP_BC},
                               {r.EP_BF, h.EP_BF},
                               {r.EPill, h.EPill}}) {
      EXPECT_EQ(a, b);
    }
    non_raggiungibili += h.mandata_non_raggiungibile;
  }
  EXPECT_GE(fermate, 2);            // both ways of stopping were met
  EXPECT_GE(non_raggiungibili, 1);  // and a winter supply out of reach
}

// A Calcola is the composition of the stages with the fields' own condition: month 0, day 0, the basis's
// hour. The same stages run apart give the same report and the same record.
TEST(Stages, ACalcolaIsTheStagesComposed) {
  for (const char* t : {"30", "10", "22"}) {
    SCOPED_TRACE(t);
    const Campi campi{"2", t, "60", "0.5", "100", "300", "0"};
    StringSink intero;
    Output out_intero(intero);
    Telaio telaio_intero;
    RecordingCanvas disegno_intero;
    Stadi fatto;
    esegui_sequenza(campi, Separators{}, {}, 748, 761, {telaio_intero, out_intero, disegno_intero}, fatto,
                    tabella_risultati);

    StringSink parti;
    Output out_parti(parti);
    Telaio telaio;
    imposta_graf(telaio, 748, 761);
    RecordingCanvas disegno;
    const Uscite uscite{telaio, out_parti, disegno};
    const Ingressi in = leggi_ingressi(campi, Separators{}, {}, out_parti);
    const Dimensionamento d = dimensiona(in, {}, uscite);
    const CondizioneEsterna dei_campi = condizione_dei_campi(in, {});
    EXPECT_EQ(0, dei_campi.mese);
    EXPECT_EQ(0, dei_campi.giorno);
    EXPECT_EQ(11, dei_campi.ora);
    const Risultati r = condizione_attuale({}, d, dei_campi, uscite);
    EXPECT_EQ(intero.text, parti.text);
    EXPECT_EQ(*fatto.risultati, r);
  }
}

}  // namespace
}  // namespace quorvex
