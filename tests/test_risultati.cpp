// The results records: their derived values (relative humidity, dew point, temperatures from h and x) agree
// with the states the cycles computed, they leave the floating-point flags alone, and the results table shows
// the current condition's; the design cases' records hold what sizes the unit, each case with its own coil
// powers, and a supply state that heating cannot reach is flagged.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "clic.h"
#include "core/calculation/calcolo.h"
#include "core/calculation/corsa.h"
#include "core/calculation/risultati.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"

namespace quorvex {
namespace {

TEST(Risultati, HumidityAndDewPointInvertTheMoistAirFunctions) {
  // Both coefficient sets, the switch at 0 °C and the ends of the range.
  const double temperature[] = {-40, -10, -0.5, 0.5, 12, 26, 45};
  for (double t : temperature) {
    SCOPED_TRACE(t);
    for (double ur : {0.2, 0.5, 1.0}) {
      const double x = x_ur(t, ur, p_atm_standard);
      EXPECT_NEAR(ur, ur_tx(t, x, p_atm_standard), 1e-14);
    }
    // Saturated at t: the dew point is t itself.
    EXPECT_NEAR(t, t_rug_x(x_ur(t, 1.0, p_atm_standard), p_atm_standard), 1e-9);
  }
  EXPECT_TRUE(std::isnan(ur_tx(60, 0.01, p_atm_standard)));
  EXPECT_TRUE(std::isnan(ur_tx(NAN, 0.01, p_atm_standard)));
  EXPECT_TRUE(std::isnan(t_rug_x(0, p_atm_standard)));
  EXPECT_TRUE(std::isnan(t_rug_x(-1e-3, p_atm_standard)));
}

struct Calcolato : Clic {
  explicit Calcolato(const Campi& c) { calcola(c); }
  // The record with the states' humidities, as the files and the sheet show it.
  Risultati completo() const {
    Risultati r = risultati();
    completa_umidita(r);
    return r;
  }
};

TEST(Risultati, StatesAgreeWithTheCycle) {
  struct Caso {
    const char* t;
    const char* ur;
    const char* ciclo;
  };
  const Caso casi[] = {
      {"30", "60", "estivo"}, {"30", "20", "invernale"}, {"10", "60", "invernale"}, {"22", "50", "estivo"}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string(c.t) + " " + c.ur);
    Calcolato k({"2", c.t, c.ur, "0.5", "100", "300", "0"});
    const Risultati r = k.completo();
    EXPECT_EQ(c.ciclo, r.ciclo);
    EXPECT_NEAR(0.5, r.A.ur, 1e-14);
    EXPECT_NEAR(r.urE, r.E.ur, 1e-14);
    EXPECT_EQ(r.taex, r.E.t);
    EXPECT_EQ(std::atof(c.t) > 24 ? 26 : std::atof(c.t) < 20.2 ? 20 : std::atof(c.t), r.A.t);
    for (const auto& [nome, s] : r.stati()) {
      SCOPED_TRACE(std::string(nome));
      // t, x and h of each state belong together, and its dew point is where it would saturate (a state of
      // the cycle may lie beyond saturation, so the dew point is not bounded by t).
      EXPECT_NEAR(h_tx(s->t, s->x), s->h, 1e-9);
      EXPECT_NEAR(s->x, x_ur(s->t_rug, 1.0, p_atm_standard), 1e-12);
    }
    if (r.ciclo == "estivo") {
      // The summer coil leaves state 1 saturated.
      EXPECT_NEAR(1, r.uno.ur, 1e-9);
      EXPECT_NEAR(r.uno.t, r.uno.t_rug, 1e-9);
    }
  }
}

TEST(Risultati, LeavesTheFloatingPointFlagsAsTheyWere) {
  Calcolato k({"2", "30", "60", "0.5", "100", "300", "0"});
  // A state far outside the chart gives NaN humidities, which must not surface as a fault of the run.
  Contesto c = k.dimensionamento().dopo_invernale;
  c.hM = 1e6;
  for (int pendente : {0, FE_DIVBYZERO}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (pendente) std::feraiseexcept(pendente);
    Risultati r = risultati_di(c, "invernale", "invernale");
    EXPECT_EQ(pendente, std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
    completa_umidita(r);
    EXPECT_TRUE(std::isnan(r.M.ur));
    EXPECT_EQ(pendente, std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(Risultati, TheResultsTableShowsTheRecord) {
  Calcolato k({"3", "10", "60", "2", "80", "0", "150"});
  const Risultati& r = k.risultati();
  const long double attesi[] = {static_cast<long double>(r.portata_ve) * 1000,
                                static_cast<long double>(r.portata_tot) * 1000,
                                r.carico_sens,
                                r.pot_BC,
                                r.pot_BF,
                                r.EP_BC,
                                r.EP_BF};
  std::vector<std::string> valori;
  for (const CanvasOp& op : k.canvas.ops())
    if (op.kind == CanvasOp::Kind::text_out && op.a == 610) valori.push_back(op.text);
  ASSERT_EQ(std::size(attesi), valori.size());
  for (std::size_t i = 0; i < valori.size(); ++i) EXPECT_EQ(forma_intera(arrotonda(attesi[i])), valori[i]);
}

// The worked example's design cases against the same cases worked by hand: tests/data/dimensionamento.py
// follows the balance and the two cycles in plain double arithmetic and computes from their states what
// sizes the unit, with the formulas as the calculation states them (the wet bulb by bisection to 1e-12 K).
// Tolerances, relative unless said: 1e-12 for what the cycles compute (a few dozen roundings, the x87
// extended ones here against double there); 1e-11 for the coil powers, the condensate and the sensible
// ratio, which take differences of enthalpies or humidity ratios that cancel some ten digits' worth; 1e-8
// for the humidifier's water, the flow times a difference of two humidity ratios 2000 times smaller than
// either; 1e-6 K for the wet bulb, whose solution is within 1e-7 K of its root.
struct StatoAtteso {
  std::size_t indice;  // in stati(): E, A, I, M, 1, 2
  double t, x, h, ur, t_rug, t_bu, v;
};
struct CasoAtteso {
  const char* nome;
  const CasoProgetto& (*caso)(const Dimensionamento&);
  const char* ciclo;
  double portata_tot, portata_tot_m3_h, portata_ve_m3_h, pot_BC, pot_BF;
  double condensa, rapporto_sensibile, umidificazione;  // NAN: the case has none
  StatoAtteso stati[6];
};

const CasoAtteso casi_esempio[] = {
    {"summer design case",
     [](const Dimensionamento& d) -> const CasoProgetto& { return d.caso_estivo; },
     "estivo",
     0.06115909044841463,
     182.0978107769255,
     32.17850434609335,
     0.048576699629241736,
     -1.241403715163899,
     0.00015650817658377286,
     0.6814861984724903,
     NAN,
     {{0, 32, 0.02114704257939506, 86.34957604583076, 0.7000000000000001, 25.841933140180355,
       27.325855587351455, 0.8938473429470374},
      {1, 26, 0.010496224921017767, 52.91874949236505, 0.5000000000000001, 14.784071367731338,
       18.71269711154291, 0.8617593955016034},
      {2, 14.328883592038494, 0.009678684966884978, 38.88128190242226, 0.9508742328246299, 13.553343126309482,
       13.85653998832801, 0.8270679770569389},
      {3, 26.996975304526742, 0.01223771871699906, 58.38495677379337, 0.5481631913903725, 17.142205150229067,
       20.351062541350373, 0.8670122277246174},
      {4, 13.553343126309482, 0.009678684966884978, 38.08701404668601, 1.0000000000000002, 13.553343126309482,
       13.553343126309514, 0.8248367707989288},
      {5, 17.142205150229067, 0.01223771871699906, 48.24493317637808, 1.0, 17.142205150229067,
       17.142205150229373, 0.8385454866670977}}},
    {"winter design case",
     [](const Dimensionamento& d) -> const CasoProgetto& { return d.caso_invernale; },
     "invernale",
     0.09927991793612784,
     311.35624199383255,
     27.444835392855463,
     1.371844677276603,
     0,
     NAN,
     NAN,
     3.5259598986081574e-07,
     {{0, -5, 0.0022258396935276228, 0.5159578263857627, 0.8999999999999999, -6.226919254272886,
       -5.4064882187187635, 0.7623565386904295},
      {1, 20, 0.007261099292513707, 38.55230055404604, 0.4999999999999999, 9.274538114168475,
       13.784452280124171, 0.840155496138699},
      {2, 31.058712003883524, 0.006757472768243534, 48.53902567037696, 0.24136884515334847, 8.224508379094207,
       17.37410761026119, 0.8711514553620919},
      {3, 17.50285500488978, 0.00675392123438663, 34.72107833726992, 0.5441508514489134, 8.216858573752836,
       12.292179343058152, 0.8323273374934236},
      {4, 8.224508379094205, 0.006757472768243534, 25.2785014941282, 1.0000000000000004, 8.224508379094207,
       8.224508379094075, 0.8057619746048296},
      {5, 8.233281789858315, 0.00675392123438663, 25.2785014941282, 0.9988841538932657, 8.216858573752836,
       8.224564490017272, 0.8057825468233382}}},
};

void relativo(double atteso, double valore, double tolleranza, const char* cosa) {
  EXPECT_NEAR(atteso, valore, tolleranza * std::fabs(atteso)) << cosa;
}

void facoltativo(double atteso, const std::optional<double>& valore, double tolleranza, const char* cosa) {
  if (std::isnan(atteso)) {
    EXPECT_FALSE(valore.has_value()) << cosa;
    return;
  }
  ASSERT_TRUE(valore.has_value()) << cosa;
  relativo(atteso, *valore, tolleranza, cosa);
}

std::string leggi_dati(const std::string& nome) {
  std::ifstream in(std::string(QUORVEX_TEST_DATA) + "/" + nome, std::ios::binary);
  std::ostringstream testo;
  testo << in.rdbuf();
  return testo.str();
}

TEST(RisultatiProgetto, TheWorkedExampleDesignCasesAsWorkedByHand) {
  Telaio telaio;
  DiscardSink scarta;
  const Corsa corsa =
      esegui_corsa({{"2", "30", "60", "0.5", "100", "300", "0"}, {}, {}, 748, 761, {}}, scarta, true, telaio);
  ASSERT_TRUE(corsa.conclusa) << corsa.messaggio;
  // Every added quantity comes from the states the run holds: the report is the kept one, byte for byte.
  EXPECT_EQ(leggi_dati("report-estivo-30C.txt"), corsa.rapporto);

  for (const CasoAtteso& a : casi_esempio) {
    SCOPED_TRACE(a.nome);
    const CasoProgetto& c = a.caso(corsa.dimensionamento());
    EXPECT_EQ(a.ciclo, c.ciclo);
    EXPECT_FALSE(c.mandata_non_raggiungibile);
    EXPECT_EQ(0.01, c.portata_ve);
    relativo(a.portata_tot, c.portata_tot, 1e-12, "portata_tot");
    // m3/h from the specific volume: the supply's at I, the outdoor air's at E.
    relativo(a.portata_tot_m3_h, c.portata_tot_m3_h, 1e-12, "portata_tot_m3_h");
    relativo(a.portata_ve_m3_h, c.portata_ve_m3_h, 1e-12, "portata_ve_m3_h");
    EXPECT_EQ(static_cast<double>(static_cast<long double>(c.portata_tot) * c.I.v * 3600),
              c.portata_tot_m3_h);
    relativo(a.pot_BC, c.pot_BC, 1e-11, "pot_BC");
    relativo(a.pot_BF, c.pot_BF, 1e-11, "pot_BF");
    facoltativo(a.condensa, c.portata_condensa, 1e-11, "condensa");
    facoltativo(a.rapporto_sensibile, c.rapporto_sensibile, 1e-11, "rapporto_sensibile");
    facoltativo(a.umidificazione, c.portata_umidificazione, 1e-8, "umidificazione");
    const StatiCiclo stati = c.stati();
    for (const StatoAtteso& s : a.stati) {
      SCOPED_TRACE(std::string(stati[s.indice].first));
      const StatoAria& v = *stati[s.indice].second;
      relativo(s.t, v.t, 1e-12, "t");
      relativo(s.x, v.x, 1e-12, "x");
      relativo(s.h, v.h, 1e-12, "h");
      relativo(s.ur, v.ur, 1e-12, "ur");
      EXPECT_NEAR(s.t_rug, v.t_rug, 1e-11);
      EXPECT_NEAR(s.t_bu, v.t_bu, 1e-6);
      relativo(s.v, v.v, 1e-14, "v");
    }
  }
  // The installed powers are the design cases' own.
  EXPECT_EQ(corsa.risultati().pot_inst_neg, corsa.dimensionamento().caso_estivo.pot_BF);
  EXPECT_EQ(corsa.risultati().pot_inst_pos, corsa.dimensionamento().caso_invernale.pot_BC);
  // The fan's flow: the larger of the two supply flows, here the winter one.
  EXPECT_EQ(
      corsa.dimensionamento().caso_invernale.portata_tot_m3_h,
      portata_mandata_progetto(corsa.dimensionamento().caso_estivo, corsa.dimensionamento().caso_invernale));
}

// The winter cycle writes the cooling coil's power only when it cools, so the context keeps the summer
// case's; each case's record has its own, and the context after the design cases is what it always was.
TEST(RisultatiProgetto, EachDesignCaseHasItsOwnCoilPowers) {
  const struct {
    const char* caso;
    double t_prog_inv;
    double ur_prog_inv;
    double rad_sol_inv;
    bool inverno_raffredda;  // the winter design case's treatment cools
  } casi[] = {
      {"a winter case that heats", -5, 0.9, 0, false},
      // Dry enough that the supply needs no humidity correction: it only cools.
      {"a winter case whose room gains heat", 15, 0.2, 3000, true},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    Progetto base;
    base.t_prog_inv = c.t_prog_inv;
    base.ur_prog_inv = c.ur_prog_inv;
    base.rad_sol_inv = c.rad_sol_inv;
    StringSink sink;
    Output out(sink);
    Telaio telaio;
    RecordingCanvas canvas;
    const Uscite uscite{telaio, out, canvas};
    const Ingressi in = leggi_ingressi({"2", "30", "60", "0.5", "100", "300", "0"}, Separators{}, base, out);
    const Dimensionamento d = dimensiona(in, base, uscite);
    EXPECT_EQ(d.dopo_estivo.pot_BF, d.caso_estivo.pot_BF);
    EXPECT_EQ(d.dopo_estivo.pot_BC, d.caso_estivo.pot_BC);
    EXPECT_LT(d.caso_estivo.pot_BF, 0);
    EXPECT_EQ(d.dopo_invernale.pot_BC, d.caso_invernale.pot_BC);
    if (c.inverno_raffredda) {
      EXPECT_EQ(0, d.caso_invernale.pot_BC);
      EXPECT_LT(d.caso_invernale.pot_BF, 0);
      EXPECT_EQ(d.dopo_invernale.pot_BF, d.caso_invernale.pot_BF);
    } else {
      EXPECT_GT(d.caso_invernale.pot_BC, 0);
      EXPECT_EQ(0, d.caso_invernale.pot_BF);
      // The context still holds the summer case's cooling power, as it always did.
      EXPECT_EQ(d.dopo_estivo.pot_BF, d.dopo_invernale.pot_BF);
    }
  }
}

// A winter cycle whose last humidity correction grew the flow ends with the mixture more humid than the
// supply (as on a mild humid day, 5 °C and 80 %), which the record flags; the worked example's summer cycle
// and a cold winter day, whose corrections shrink the flow, do not.
TEST(RisultatiProgetto, ASupplyStateThatHeatingCannotReachIsFlagged) {
  const struct {
    const char* caso;
    Campi campi;
    bool flag;
  } casi[] = {
      {"5 C, 80 %", {"2", "5", "80", "0.5", "100", "0", "0"}, true},
      {"the worked example", {"2", "30", "60", "0.5", "100", "300", "0"}, false},
      {"-5 C, 50 %", {"2", "-5", "50", "0.5", "100", "300", "0"}, false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    Calcolato k(c.campi);
    const Risultati& r = k.risultati();
    EXPECT_EQ(c.flag, r.mandata_non_raggiungibile);
    EXPECT_EQ(c.flag, r.ciclo == "invernale" && r.M.x > r.I.x);
  }
  Calcolato umido({"2", "5", "80", "0.5", "100", "0", "0"});
  EXPECT_EQ("6.993", forma_fissa(umido.risultati().M.x * 1000, 3));
  EXPECT_EQ("6.807", forma_fissa(umido.risultati().I.x * 1000, 3));
}

}  // namespace
}  // namespace quorvex
