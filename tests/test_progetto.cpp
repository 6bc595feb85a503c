// The design basis: the built-in values written as a file would write them give the same doubles and the
// same report; a basis with other values changes exactly the quantities it feeds; the parameter table reaches
// each member once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clic.h"
#include "core/calculation/calcolo.h"
#include "core/calculation/progetto.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"

namespace quorvex {
namespace {

using Esecuzione = Clic;

// The value after `label` on the n-th report line (from 0) that starts with it.
double dal_report(const std::string& report, const std::string& label, int n = 0) {
  std::istringstream righe(report);
  for (std::string riga; std::getline(righe, riga);) {
    if (riga.starts_with(label) && n-- == 0) return std::strtod(riga.c_str() + label.size(), nullptr);
  }
  ADD_FAILURE() << "no line " << label;
  return 0;
}

// The built-in values as decimal text, the way a design file restates them. The keys a basis may leave out
// have none: a plant figure is then the design case's, and a key that a year may take from its data (the
// summer design gain, the altitude) is the fallback below.
const std::pair<const char*, const char*> predefiniti_testo[] = {
    {"t_prog_est_C", "32"},
    {"ur_prog_est_frac", "0.7"},
    {"t_prog_inv_C", "-5"},
    {"ur_prog_inv_frac", "0.9"},
    {"rad_sol_inv_W", "0"},
    {"t_est_giorno_C", "26"},
    {"t_est_notte_C", "26"},
    {"banda_est_K", "2"},
    {"t_inv_giorno_C", "20"},
    {"t_inv_notte_C", "15"},
    {"banda_inv_K", "0.2"},
    {"urA_frac", "0.5"},
    {"ora_h", "11"},
    {"ora_inizio_h", "8"},
    {"ora_fine_h", "20"},
    {"rend_gen", "0.97"},
    {"cop_nom", "3.4"},
    {"pot_lampade_W", "100"},
    {"aria_esterna_m3_h_per_occupante", "15"},
    {"vapore_g_h_per_occupante", "90"},
    {"calore_W_per_occupante", "65"},
    {"albedo", "0.2"},
};

// What a "Calcola" takes for the keys a year may take from its data, as a design file would restate it.
const std::pair<const char*, const char*> ripieghi_testo[] = {
    {"rad_sol_est_W", "300"},
    {"altitudine_m", "0"},
};

TEST(Progetto, RestatedDefaultsGiveTheSameBasisAndTheSameReport) {
  Progetto p;
  // Start from values that differ everywhere, so that a key the table misses would show; the keys that the
  // built-in basis leaves out stay absent.
  for (const ParametroProgetto& k : parametri_progetto())
    if (k.presente(p)) k.imposta(p, k.predefinito() + 1);
  for (const auto& [chiave, testo] : predefiniti_testo) {
    const ParametroProgetto* k = trova_parametro(chiave);
    ASSERT_NE(nullptr, k) << chiave;
    k->imposta(p, std::strtod(testo, nullptr));
  }
  EXPECT_EQ(Progetto{}, p);
  // The fallbacks restated are another basis (a year would not take those keys from its data), which a
  // "Calcola" runs exactly as the built-in one.
  Progetto ripieghi = p;
  for (const auto& [chiave, testo] : ripieghi_testo) {
    const ParametroProgetto* k = trova_parametro(chiave);
    ASSERT_NE(nullptr, k) << chiave;
    ASSERT_EQ(TipoParametro::ricavabile, k->tipo) << chiave;
    k->imposta(ripieghi, std::strtod(testo, nullptr));
  }
  EXPECT_NE(Progetto{}, ripieghi);

  // The cases cover the three regimes, both cycles, no occupants and the humidity correction.
  const Campi casi[] = {
      {"2", "30", "60", "0.5", "100", "300", "0"},  {"2", "30", "20", "0.5", "100", "300", "0"},
      {"3", "10", "60", "2", "80", "0", "150"},     {"0", "22", "50", "0.5", "100", "300", "0"},
      {"7", "20.2", "150", "1", "60", "100", "10"}, {"1", "24", "40", "0.3", "200", "500", "-20"},
  };
  for (const Campi& c : casi) {
    SCOPED_TRACE(c.occupanti + " " + c.t_esterna + " " + c.ur_esterna);
    Esecuzione incorporata(Progetto{});
    std::string errore_a;
    try {
      incorporata.calcola(c);
    } catch (const CalcError& e) {
      errore_a = e.what();
    }
    std::string ops_a;
    int esc_a = 0;
    incorporata.canvas.append_text(ops_a, esc_a);
    for (const Progetto* b : {&p, &ripieghi}) {
      Esecuzione da_file(*b);
      std::string errore_b;
      try {
        da_file.calcola(c);
      } catch (const CalcError& e) {
        errore_b = e.what();
      }
      EXPECT_EQ(errore_a, errore_b);
      EXPECT_EQ(incorporata.sink.text, da_file.sink.text);
      std::string ops_b;
      int esc_b = 0;
      da_file.canvas.append_text(ops_b, esc_b);
      EXPECT_EQ(ops_a, ops_b);
    }
  }
}

// A basis with other values, worked by hand on 2 occupants, 27.5 °C outdoors, U 0.5, 100 m2, 300 W solar, no
// other gains.
TEST(Progetto, OtherBasisChangesWhatItFeeds) {
  Progetto p;
  p.aria_esterna_m3_h_per_occupante = 36;  // 0.01 m3/s each: portata_ve = 2 * 0.01 * 1.2 = 0.024 kg/s
  p.vapore_g_h_per_occupante = 180;        // 5e-5 kg/s each: portata_H2O = 1e-4 kg/s
  p.calore_W_per_occupante = 100;          // Q_int = 200 W
  p.pot_lampade = 60;                      // EPill = 60 / 0.36
  p.t_prog_est = 35;
  p.rad_sol_est = 500;
  p.t_est_giorno = 28;
  p.t_est_notte = 27;
  p.banda_est = 1;  // summer above 27 °C: 27.5 is summer
  p.ora = 22;       // outside 8 ... 20: the night set-point serves
  p.urA = 0.4;
  Esecuzione e(p);
  ASSERT_NO_THROW(e.calcola({"2", "27.5", "60", "0.5", "100", "300", "0"}));
  const std::string& r = e.sink.text;
  const auto vicino = [](double atteso, double valore) {
    EXPECT_NEAR(atteso, valore, 1e-13 * std::max(1.0, std::fabs(atteso)));
  };
  vicino(0.024, dal_report(r, "portata di ventilazione: "));
  vicino(1e-4, dal_report(r, "portata H2O [kg/s]: "));
  vicino(35, dal_report(r, "calcolo pot_inst_neg con t_prog_est "));
  // Summer design case: tA 28, outdoor 35, solar 500. carico_sens = 50 * (-7) + Q_ve - 200 - 500 with
  // Q_ve = -7 * 24 = -168; Q_tr = -(carico_sens - Q_ve) / 1000 = 1.05 kW.
  vicino(1.05, dal_report(r, "carico termico (sensibile) da trasm. e fonti int. [kW]: ", 0));
  // Winter design case, built-in: tA 20, outdoor -5, no sun: Q_tr = -(50 * 25 - 200) / 1000 = -1.05 kW.
  vicino(-1.05, dal_report(r, "carico termico (sensibile) da trasm. e fonti int. [kW]: ", 1));
  EXPECT_NE(std::string::npos, r.find("0 0 22  Regime Estivo. taex = "));
  // Current condition: tA 27 (night), Q_ve = -0.5 * 24 = -12 W, carico_sens = -25 - 12 - 200 - 300 = -537 W.
  Risultati esito = e.risultati();
  completa_umidita(esito);
  EXPECT_EQ(27, esito.A.t);
  vicino(-537, esito.carico_sens);
  vicino(0.525, esito.Q_tr);  // -(carico_sens - Q_ve) / 1000 = -(-537 + 12) / 1000
  EXPECT_NEAR(0.4, esito.A.ur, 1e-14);
  vicino(60 / 0.36, esito.EPill);
  vicino(200, esito.Q_int);
}

std::vector<std::string> righe(const std::string& report) {
  std::vector<std::string> r;
  std::istringstream s(report);
  for (std::string riga; std::getline(s, riga);) r.push_back(riga);
  return r;
}

// The lines of `report` that start with `etichetta`, in order.
std::vector<std::string> righe_con(const std::string& report, std::string_view etichetta) {
  std::vector<std::string> r;
  for (const std::string& riga : righe(report))
    if (riga.starts_with(etichetta)) r.push_back(riga);
  return r;
}

// The altitude enters only through the pressure, which holds no sway over the loads: at 1000 m the lines of
// the fields, the loads, the process line's slope and the regime read as at sea level, while every outdoor
// state's humidity ratio and enthalpy differ (the same relative humidity holds more vapour at a lower
// pressure), and so do the states of the record. A regime of each kind and both cycles.
TEST(Progetto, TheAltitudeChangesWhatThePressureEntersAndNothingElse) {
  const Campi casi[] = {
      {"2", "30", "60", "0.5", "100", "300", "0"},  // summer regime, summer cycle
      {"3", "5", "80", "0.5", "100", "0", "0"},     // winter regime
      {"2", "22", "50", "0.5", "100", "300", "0"},  // intermediate regime
      {"2", "28", "20", "0.5", "100", "300", "0"},  // summer regime, dry air: winter cycle
  };
  const char* uguali[] = {"portata di ventilazione: ",
                          "taex: ",
                          "calcolo pot_inst_neg con t_prog_est ",
                          "carico termico (sensibile) da trasm. e fonti int. [kW]: ",
                          "carico latente [kW]: ",
                          "carico termico ambientale totale  [kW]: ",
                          "portata H2O [kg/s]: ",
                          "coeff_ang: ",
                          "0 0 11  Regime",
                          "Regime Intermedio",
                          "potenza da lampade: "};
  const char* diverse[] = {"xE: ", "hE: "};
  Progetto quota;
  quota.altitudine = 1000;
  for (const Campi& c : casi) {
    SCOPED_TRACE(c.t_esterna + " " + c.ur_esterna);
    Esecuzione mare(Progetto{});
    Esecuzione monte(quota);
    ASSERT_NO_THROW(mare.calcola(c));
    ASSERT_NO_THROW(monte.calcola(c));
    int presenti = 0;
    for (const char* e : uguali) {
      SCOPED_TRACE(e);
      const std::vector<std::string> a = righe_con(mare.sink.text, e);
      presenti += !a.empty();
      EXPECT_EQ(a, righe_con(monte.sink.text, e));
    }
    EXPECT_GE(presenti, 9);
    for (const char* e : diverse) {
      SCOPED_TRACE(e);
      const std::vector<std::string> a = righe_con(mare.sink.text, e);
      const std::vector<std::string> b = righe_con(monte.sink.text, e);
      ASSERT_GE(a.size(), 3u);  // the two design cases and the current condition, at least
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i], b[i]) << a[i];
    }
    // The record is at the site's pressure: the outdoor air's humidity ratio is that of its relative
    // humidity there, larger than at sea level by about the ratio of the two pressures less the vapour's.
    const Risultati& r0 = mare.risultati();
    const Risultati& r1 = monte.risultati();
    EXPECT_EQ(p_atm_standard, r0.p_atm);
    EXPECT_EQ(0, r0.altitudine);
    EXPECT_EQ(p_atm_altitudine(1000), r1.p_atm);
    EXPECT_EQ(1000, r1.altitudine);
    EXPECT_EQ(r0.regime, r1.regime);
    EXPECT_EQ(r0.Q_amb, r1.Q_amb);
    EXPECT_EQ(x_ur(r1.taex, r1.urE, r1.p_atm), r1.E.x);
    const double pv = r0.urE * ps(r0.taex);
    EXPECT_NEAR((p_atm_standard - pv) / (p_atm_altitudine(1000) - pv), r1.E.x / r0.E.x, 1e-12);
    EXPECT_NE(r0.A.x, r1.A.x);
  }
}

// The plant figures enter only the primary-energy demand: each changes its own report lines and no other.
TEST(Progetto, PlantFiguresChangeOnlyTheirOwnLines) {
  struct Caso {
    const char* chiave;
    double valore;
    std::vector<std::string> righe;  // the starts of the only lines that may differ; at least one does
  };
  const Caso casi[] = {
      {"pot_lampade_W", 50, {"potenza da lampade: "}},
      {"cop_nom", 3, {" cop. ist."}},
      {"rend_gen", 0.9, {"cons. istant.:"}},
  };
  // Summer: the cycle's post-heating gives both coil terms a line.
  const Campi campi{"2", "30", "60", "0.5", "100", "300", "0"};
  Esecuzione base(Progetto{});
  ASSERT_NO_THROW(base.calcola(campi));
  const std::vector<std::string> attese = righe(base.sink.text);
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.chiave);
    Progetto p;
    trova_parametro(c.chiave)->imposta(p, c.valore);
    Esecuzione e(p);
    ASSERT_NO_THROW(e.calcola(campi));
    const std::vector<std::string> ottenute = righe(e.sink.text);
    ASSERT_EQ(attese.size(), ottenute.size());
    int diverse = 0;
    for (std::size_t i = 0; i < attese.size(); ++i) {
      if (attese[i] == ottenute[i]) continue;
      ++diverse;
      bool ammessa = false;
      for (const std::string& inizio : c.righe) ammessa = ammessa || attese[i].starts_with(inizio);
      EXPECT_TRUE(ammessa) << attese[i] << "\n" << ottenute[i];
    }
    EXPECT_GT(diverse, 0);
  }
}

TEST(Progetto, TableReachesEachMemberOnce) {
  std::set<std::string_view> chiavi;
  // The sheet and the window's form name every parameter by its Italian name, each its own.
  std::set<std::string_view> nomi = {nome_funzionamento, nome_giorni_attivi};
  for (const ParametroProgetto& k : parametri_progetto()) {
    SCOPED_TRACE(std::string(k.chiave));
    EXPECT_TRUE(chiavi.insert(k.chiave).second) << "duplicate key";
    EXPECT_FALSE(k.nome.empty());
    EXPECT_TRUE(nomi.insert(k.nome).second) << "duplicate name " << k.nome;
    EXPECT_EQ((k.tipo == TipoParametro::intero), k.intero != nullptr);
    EXPECT_EQ((k.tipo == TipoParametro::reale), k.reale != nullptr);
    const bool puo_mancare = k.tipo == TipoParametro::facoltativo || k.tipo == TipoParametro::ricavabile;
    EXPECT_EQ(puo_mancare, k.facoltativo != nullptr);
    EXPECT_EQ(puo_mancare, k.puo_mancare());
    // A key that may be left out is absent from the built-in basis; set, it holds its value.
    EXPECT_EQ(!puo_mancare, k.presente(Progetto{}));
    // Only a key that a run may take from elsewhere has a fallback, one the basis itself would accept; it is
    // what a "Calcola" takes without the key.
    if (k.tipo == TipoParametro::ricavabile) {
      EXPECT_TRUE(k.ammessi.contiene(k.ripiego)) << k.ripiego;
      EXPECT_EQ(k.ripiego, k.in_calcolo(Progetto{}));
    } else {
      EXPECT_TRUE(std::isnan(k.ripiego));
    }
    Progetto p;
    const double v = k.presente(p) ? k.predefinito() + 1 : 1.5;
    k.imposta(p, v);
    EXPECT_EQ(v, k.valore(p));
    EXPECT_EQ(v, k.in_calcolo(p));
    EXPECT_TRUE(k.presente(p));
    // Every other parameter keeps its default.
    for (const ParametroProgetto& altro : parametri_progetto()) {
      if (&altro != &k) {
        EXPECT_EQ(altro.presente(Progetto{}), altro.presente(p)) << altro.chiave;
        if (altro.presente(p)) {
          EXPECT_EQ(altro.predefinito(), altro.valore(p)) << altro.chiave;
        }
      }
    }
    EXPECT_NE(Progetto{}, p);
  }
  // Every key with a built-in value is restated above, every fallback too; the two plant figures have none.
  EXPECT_EQ(std::size(predefiniti_testo) + std::size(ripieghi_testo) + 2, chiavi.size());
}

// A key in words writes every value it can hold as a text that it reads back to that value, setting its own
// member only: each word of a choice, and each of the 127 sets of weekdays that has a day (the usual sets by
// their word, any other as a list). A set without a day is no text the key takes.
TEST(Progetto, AKeyInWordsReadsBackEveryValueItWrites) {
  std::vector<const ParametroProgetto*> a_parole;
  for (const ParametroProgetto& k : tabella_progetto())
    if (k.a_parole()) a_parole.push_back(&k);
  ASSERT_FALSE(a_parole.empty());
  for (const ParametroProgetto* k : a_parole) {
    SCOPED_TRACE(std::string(k->chiave));
    EXPECT_EQ(nullptr, trova_parametro(k->chiave));  // not a number key
    EXPECT_EQ(k, trova_chiave(k->chiave));
    std::vector<Progetto> valori;
    if (k->tipo == TipoParametro::scelta) {
      for (const VoceParola& v : k->voci) {
        Progetto p;
        ASSERT_TRUE(k->imposta_parola(p, v.testo)) << v.testo;
        EXPECT_EQ(v.testo, k->parola(p));
        valori.push_back(p);
      }
    } else {
      for (unsigned giorni = 1; giorni < 128; ++giorni) {
        Progetto p;
        p.*k->giorni = static_cast<std::uint8_t>(giorni);
        valori.push_back(p);
      }
      Progetto nessuno;
      nessuno.*k->giorni = 0;
      EXPECT_FALSE(k->imposta_parola(nessuno, k->parola(nessuno))) << k->parola(nessuno);
    }
    std::set<std::string> testi;
    for (const Progetto& p : valori) {
      const std::string t = k->parola(p);
      EXPECT_TRUE(testi.insert(t).second) << "two values written " << t;
      Progetto letto;
      ASSERT_TRUE(k->imposta_parola(letto, t)) << t;
      EXPECT_EQ(p, letto) << t;
    }
  }
}

// The checks every front end runs on a basis: the built-in one passes; otherwise the first problem, a single
// key's range before the rules between keys, in the words of a design file.
TEST(Progetto, ChecksNameTheFirstProblem) {
  EXPECT_EQ(std::nullopt, controlla_progetto(Progetto{}));
  struct Caso {
    const char* nota;
    void (*modifica)(Progetto&);
    std::optional<std::string> messaggio;
  };
  const Caso casi[] = {
      {"a NaN fails the range", [](Progetto& p) { p.rend_gen = std::nan(""); },
       R"("rend_gen": nan: outside the accepted range (0, 1.2])"},
      {"the open bound", [](Progetto& p) { p.urA = 0; },
       R"("urA_frac": 0: outside the accepted range (0, 1])"},
      {"the closed bound", [](Progetto& p) { p.urA = 1; }, std::nullopt},
      {"an integer key", [](Progetto& p) { p.ora = 24; },
       R"("ora_h": 24: outside the accepted range [0, 23] h)"},
      {"the range before the rule",
       [](Progetto& p) {
         p.ora_inizio = 30;
         p.ora_fine = 8;
       },
       R"("ora_inizio_h": 30: outside the accepted range [0, 23] h)"},
      {"the first key of the table first",
       [](Progetto& p) {
         p.cop_nom = 0;
         p.t_prog_est = 99;
       },
       "\"t_prog_est_C\": 99: outside the accepted range [-50, 50] \u00B0C"},
      {"a day period that ends before it starts",
       [](Progetto& p) {
         p.ora_inizio = 21;
         p.ora_fine = 20;
       },
       R"("ora_inizio_h": 21, "ora_fine_h": 20: the day period must start before it ends)"},
      // The regime is summer above t_est_giorno - banda_est and winter below t_inv_giorno + banda_inv, in
      // extended precision: 26 - 5.8 is above 20 + 0.2 there, by 1.7e-16, and so is no overlap.
      {"bands that only meet", [](Progetto& p) { p.banda_est = 5.8; }, std::nullopt},
      {"bands that overlap",
       [](Progetto& p) {
         p.t_est_giorno = 22;
         p.banda_inv = 2.5;
       },
       "\"t_est_giorno_C\": 22, \"banda_est_K\": 2, \"t_inv_giorno_C\": 20, \"banda_inv_K\": 2.5: the summer "
       "regime (above 20 \u00B0C) and the winter one (below 22.5 \u00B0C) overlap, so one outdoor "
       "temperature "
       "would be both"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    Progetto p;
    c.modifica(p);
    EXPECT_EQ(c.messaggio, controlla_progetto(p));
  }
}

}  // namespace
}  // namespace quorvex
