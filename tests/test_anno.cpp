// The year of hours: each hour with the plant on is the current condition of its month, day, hour and
// weather; hours off add nothing and write nothing; the months add up their hours.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/year/anno.h"
#include "core/year/progetto_ore.h"

namespace quorvex {
namespace {

using LD = long double;

// A weather hour: month, day, the file's hour H (1 ... 24), weekday (0 Monday), dry bulb, humidity [%].
OraMeteo ora(int mese, int giorno, int H, int settimana, double t, double ur) {
  OraMeteo o;
  o.mese = mese;
  o.giorno = giorno;
  o.ora = H;
  o.giorno_settimana = settimana;
  o.giorno_anno = 1;
  o.t_bs = t;
  o.ur = ur;
  return o;
}

// The worked example's room: 2 occupants, U 0.5 W/(m2 K) over 100 m2, no other sources.
Ingressi stanza() {
  DiscardSink scarta;
  Output out(scarta);
  return leggi_ingressi({"2", "", "", "0.5", "100", "", "0"}, Separators{}, {}, out, false);
}

struct Anno {
  StringSink sink;
  Output out{sink};
  std::vector<OraAnno> ore;
  std::vector<std::string> rapporti;  // each hour's report lines
  RisultatoAnno r;

  Anno(const AnnoMeteo& meteo, const Progetto& base) {
    RichiestaAnno q;
    q.meteo = &meteo;
    q.ingressi = stanza();
    q.base = base;
    std::size_t inizio = std::string::npos;
    r = esegui_anno(q, out, [&](const OraAnno& o) {
      // The design cases' report ends with the installed heating power's line.
      if (inizio == std::string::npos) {
        inizio = sink.text.find("\r\n", sink.text.find("pot_inst_pos = ")) + 2;
        progetto = sink.text.substr(0, inizio);
      }
      ore.push_back(o);
      rapporti.push_back(sink.text.substr(inizio));
      inizio = sink.text.size();
    });
  }
  std::string progetto;  // the report of the design cases
};

// Worked by hand from the balance: carico_sens = U A (tA - t) + (tA - t) portata_ve 1000 - Q_int - rad, with
// U A = 50 W/K, portata_ve = 2 / 240 * 1.2 = 0.01 kg/s, Q_int = 130 W and no sun; the set-point tA is the
// day one in 8 <= ora < 20, the night one outside (continuo), the outdoor temperature itself in the
// intermediate regime. The demand's month factor: delta_t = (72 - 2 m^2) / 50 for m < 7, (72 - 2 (m - 13)^2)
// / 50 from 7: 1.40 in January, 0 in July.
// An infinite or NaN input raises no floating-point flag of its own: the hour once ran with an infinite
// gain to an infinite load that every check passed. Such an hour stops before its calculation.
TEST(Anno, AnHourWhoseInputIsNotFiniteStops) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double taex, urE, rad_sol;
    const char* messaggio;  // empty: the hour runs
  } casi[] = {
      {30, 0.6, 1e7, ""},  // large but finite: the balance carries it
      {30, 0.6, inf, "the hour's solar gain is not a finite number"},
      {30, 0.6, -inf, "the hour's solar gain is not a finite number"},
      {30, 0.6, nan, "the hour's solar gain is not a finite number"},
      {inf, 0.6, 300, "the hour's outdoor temperature is not a finite number"},
      {30, nan, 300, "the hour's outdoor humidity is not a finite number"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.messaggio);
    const CondizioneEsterna e{7, 15, 12, c.taex, c.urE, c.rad_sol};
    std::string messaggio;
    try {
      controlla_condizione_dell_ora(e);
    } catch (const CalcError& err) {
      messaggio = err.what();
    }
    EXPECT_EQ(c.messaggio, messaggio);
  }
}

TEST(Anno, EachHourIsTheCurrentConditionOfItsMonthDayAndHour) {
  AnnoMeteo meteo;
  meteo.ore = {
      ora(1, 15, 10, 0, 5, 80),   // a January morning: winter, day set-point 20
      ora(7, 20, 15, 3, 30, 60),  // a July afternoon: summer, 26
      ora(5, 10, 13, 2, 22, 50),  // a May noon: intermediate
      ora(1, 15, 23, 0, 5, 80),   // a January night: with continuo, the night set-point 15
      ora(1, 21, 11, 6, 5, 80),   // a Sunday: with lun-ven the plant is off
      ora(8, 1, 12, 1, 60, 50),   // 60 °C: beyond the saturation pressure, the hour stops
  };
  Progetto base;
  base.funzionamento = Funzionamento::continuo;
  base.giorni_attivi = 0x1F;  // lun-ven
  Anno a(meteo, base);
  ASSERT_EQ(6u, a.ore.size());

  struct Atteso {
    OraAnno::Esito esito;
    const char* riga_regime;  // the first report line of the hour
    const char* regime;
    double carico_sens;     // [W]
    const char* riga_mese;  // the demand's month line, when it heats
  };
  const Atteso attesi[] = {
      {OraAnno::Esito::ok, "1 15 9  Regime Invernale taex =  5.00000000000000E+0000\r\n", "invernale",
       50 * 15 + 15 * 10 - 130, "mese 1 delta_t 1.40000000000000E+0000\r\n"},
      {OraAnno::Esito::ok, "7 20 14  Regime Estivo. taex =  3.00000000000000E+0001\r\n", "estivo",
       50 * -4 + -4 * 10 - 130, "mese 7 delta_t 0.00000000000000E+0000\r\n"},
      {OraAnno::Esito::ok, "Regime Intermedio\r\n", "intermedio", -130, nullptr},
      {OraAnno::Esito::ok, "1 15 22  Regime Invernale taex =  5.00000000000000E+0000\r\n", "invernale",
       50 * 10 + 10 * 10 - 130, "mese 1 delta_t 1.40000000000000E+0000\r\n"},
      {OraAnno::Esito::spento, nullptr, nullptr, 0, nullptr},
      {OraAnno::Esito::fermo, "8 1 11  Regime Estivo. taex =  6.00000000000000E+0001\r\n", nullptr, 0,
       nullptr},
  };
  for (std::size_t i = 0; i < std::size(attesi); ++i) {
    SCOPED_TRACE(i);
    const OraAnno& o = a.ore[i];
    const Atteso& e = attesi[i];
    const std::string& rapporto = a.rapporti[i];
    EXPECT_EQ(e.esito, o.esito);
    EXPECT_EQ(meteo.ore[i].t_bs, o.taex);
    EXPECT_EQ(static_cast<double>(LD{meteo.ore[i].ur} / 100), o.urE);
    if (!e.riga_regime) {
      EXPECT_EQ("", rapporto) << "an hour with the plant off writes nothing";
      continue;
    }
    EXPECT_TRUE(rapporto.starts_with(e.riga_regime)) << rapporto.substr(0, 80);
    if (e.esito == OraAnno::Esito::fermo) {
      EXPECT_EQ(
          "Temperature 60 \xC2\xB0"
          "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
          "C)",
          o.messaggio);
      continue;
    }
    EXPECT_EQ(e.regime, o.regime);
    EXPECT_NEAR(e.carico_sens, o.carico_sens, 1e-9);
    // Every hour ends with the lamps: 100 W counted as primary power.
    EXPECT_TRUE(rapporto.ends_with("potenza da lampade: 100  EPill:  2.77777777777778E+0002\r\n"));
    EXPECT_EQ(static_cast<double>(100 / 0.36L), o.EPill);
    if (e.riga_mese) {
      ASSERT_GT(o.pot_BC, 0);
      EXPECT_NE(std::string::npos, rapporto.find(std::string("\r\n") + e.riga_mese)) << rapporto;
    }
    if (meteo.ore[i].mese == 7) {
      // No generator losses in July: the heating term is the coil power over 0.857092 plus 13 W of
      // auxiliaries, both counted as primary power.
      EXPECT_EQ(static_cast<double>(LD{o.pot_BC} / 0.857092L + 13 / 0.36L), o.EP_BC);
    }
  }
  // The design cases' report once, without the typed outdoor condition's line.
  EXPECT_TRUE(a.progetto.starts_with("calcolo pot_inst_neg con t_prog_est ")) << a.progetto.substr(0, 80);
  EXPECT_NE(std::string::npos, a.progetto.find("pot_inst_pos = "));
  EXPECT_EQ(std::string::npos, a.progetto.find("taex: "));
}

// The months and the year add up their hours: the sums equal those of the rows, hour by hour in the year's
// order, and a stopped or an off hour adds nothing but its count.
TEST(Anno, TheMonthsAreTheSumsOfTheirHours) {
  AnnoMeteo meteo;
  for (int mese : {1, 7}) {
    for (int giorno = 1; giorno <= 3; ++giorno) {
      for (int H = 1; H <= 24; ++H) {
        const double t = mese == 1 ? -2 + H * 0.5 : 22 + H * 0.4;
        meteo.ore.push_back(ora(mese, giorno, H, giorno % 7, t, 35 + H));
      }
    }
  }
  meteo.ore.push_back(ora(7, 4, 12, 0, 70, 50));  // stops
  const Progetto base;
  Anno a(meteo, base);
  for (int mese : {1, 7}) {
    SCOPED_TRACE(mese);
    LD Q_BC = 0, Q_BF = 0, EP = 0;
    int acceso = 0, fermate = 0;
    for (const OraAnno& o : a.ore) {
      if (o.meteo->mese != mese || o.esito == OraAnno::Esito::spento) continue;
      ++acceso;
      if (o.esito == OraAnno::Esito::fermo) {
        ++fermate;
        continue;
      }
      Q_BC += o.pot_BC;
      Q_BF -= o.pot_BF;
      EP += LD{o.EP_BC} + o.EP_BF + o.EPill;
    }
    const SommeAnno& m = a.r.mesi[static_cast<std::size_t>(mese - 1)];
    EXPECT_EQ(acceso, m.ore_acceso);
    EXPECT_EQ(3 * 12 + (mese == 7 ? 1 : 0), m.ore_acceso);  // the day period 8 ... 20 of every day
    EXPECT_EQ(fermate, m.ore_fermate);
    EXPECT_EQ(static_cast<double>(Q_BC / 1000), m.Q_BC_kWh);
    EXPECT_EQ(static_cast<double>(Q_BF / 1000), m.Q_BF_kWh);
    EXPECT_NEAR(static_cast<double>(EP / 1000), m.EP_kWh, 1e-12 * m.EP_kWh);
  }
  EXPECT_EQ(1, a.r.anno.ore_fermate);
  EXPECT_EQ(a.r.mesi[0].ore_acceso + a.r.mesi[6].ore_acceso, a.r.anno.ore_acceso);
  EXPECT_NEAR(a.r.mesi[0].EP_kWh + a.r.mesi[6].EP_kWh, a.r.anno.EP_kWh, 1e-12 * a.r.anno.EP_kWh);
  // The peaks are hours that ran, the largest of their kind.
  ASSERT_NE(nullptr, a.r.picco_BC.ora);
  for (const OraAnno& o : a.ore) {
    if (o.esito == OraAnno::Esito::ok) {
      EXPECT_LE(o.pot_BC, a.r.picco_BC.valore);
    }
  }
}

// The heating coil heats in the winter cycle and post-heats in the summer one: a hot, humid climate whose
// every hour runs the summer cycle has post-heating hours and no heating hour (they were all counted as
// heating), a cold one heating and no post-heating, and a year of both splits its coil energy by the cycle
// of each hour, the parts adding up to the total.
TEST(Anno, HeatingAndPostHeatingAreKeptApartByTheCycleOfTheHour) {
  struct Clima {
    const char* nome;
    double t0, passo, ur;    // the dry bulb of hour H is t0 + passo H [°C]; humidity [%]
    bool invernale, estivo;  // hours of the winter and of the summer cycle expected
  };
  const Clima climi[] = {
      {"hot and humid", 27, 0.25, 85, false, true},
      {"cold", -6, 0.3, 70, true, false},
      {"spring: both", 8, 1.0, 60, true, true},
  };
  for (const Clima& c : climi) {
    SCOPED_TRACE(c.nome);
    AnnoMeteo meteo;
    for (int giorno = 1; giorno <= 2; ++giorno)
      for (int H = 1; H <= 24; ++H) meteo.ore.push_back(ora(5, giorno, H, giorno, c.t0 + c.passo * H, c.ur));
    Anno a(meteo, Progetto{});
    int invernali = 0, estive = 0, con_BC = 0, riscaldamento = 0, post = 0;
    LD Q_risc = 0, Q_post = 0, EP_risc = 0, EP_post = 0;
    for (const OraAnno& o : a.ore) {
      if (o.esito != OraAnno::Esito::ok) continue;
      const bool e = o.ciclo == "estivo";
      (e ? estive : invernali) += 1;
      con_BC += o.pot_BC > 0;
      if (o.pot_BC > 0) (e ? post : riscaldamento) += 1;
      (e ? Q_post : Q_risc) += o.pot_BC;
      (e ? EP_post : EP_risc) += o.EP_BC;
    }
    EXPECT_EQ(c.invernale, invernali > 0);
    EXPECT_EQ(c.estivo, estive > 0);
    const SommeAnno& y = a.r.anno;
    EXPECT_EQ(riscaldamento, y.ore_riscaldamento);
    EXPECT_EQ(post, y.ore_post_riscaldamento);
    EXPECT_EQ(con_BC, y.ore_riscaldamento + y.ore_post_riscaldamento);
    if (!c.invernale) {
      EXPECT_EQ(0, y.ore_riscaldamento);
    }
    if (c.estivo) {
      EXPECT_GT(y.ore_post_riscaldamento, 0) << "the summer cycle post-heats";
    }
    EXPECT_EQ(static_cast<double>(Q_risc / 1000), y.Q_BC_riscaldamento_kWh);
    EXPECT_EQ(static_cast<double>(Q_post / 1000), y.Q_BC_post_riscaldamento_kWh);
    EXPECT_EQ(static_cast<double>(EP_risc / 1000), y.EP_BC_riscaldamento_kWh);
    EXPECT_EQ(static_cast<double>(EP_post / 1000), y.EP_BC_post_riscaldamento_kWh);
    // Each part rounded once: together they are the total within a rounding of each.
    EXPECT_NEAR(y.Q_BC_kWh, y.Q_BC_riscaldamento_kWh + y.Q_BC_post_riscaldamento_kWh, 4e-16 * y.Q_BC_kWh);
    EXPECT_NEAR(y.EP_BC_kWh, y.EP_BC_riscaldamento_kWh + y.EP_BC_post_riscaldamento_kWh, 4e-16 * y.EP_BC_kWh);
    // The month holds the same parts as the year it is all of.
    const SommeAnno& m = a.r.mesi[4];
    EXPECT_EQ(y.Q_BC_post_riscaldamento_kWh, m.Q_BC_post_riscaldamento_kWh);
    EXPECT_EQ(y.ore_post_riscaldamento, m.ore_post_riscaldamento);
  }
}

// The design conditions of the hours: the rank floor(0.004 N) from each end, the humidity the mean of every
// hour at or above the warm value, ties included. The hours' dry bulbs are 0, 1, ... N - 1 °C in a shuffled
// order, so that the value of rank k from the cold end is k and from the warm end N - 1 - k.
TEST(Anno, TheDesignConditionsOfTheHoursAreTheirRanksFromEachEnd) {
  const struct {
    int n;     // hours
    int k;     // floor(0.004 n)
    int pari;  // hours that repeat the warm value (a tie at the rank), each at 80 %
  } casi[] = {
      {1, 0, 0},      // a single hour is both ends
      {249, 0, 0},    // 0.996: still the extremes
      {250, 1, 0},    // 1.000: the second from each end
      {8760, 35, 0},  // 35.04
      {8784, 35, 2},  // 35.136 with 29 February; two more hours at the warm value count in its mean
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.n);
    std::vector<OraMeteo> ore;
    for (int i = 0; i < c.n; ++i) ore.push_back(ora(1, 1, 1, 0, (i * 7919) % c.n, 20));
    // Every hour at or above the warm value of rank k at 40 %; the `pari` coldest ones moved to it, at 80 %.
    const double caldo = c.n - 1 - c.k;
    for (OraMeteo& o : ore)
      if (o.t_bs >= caldo) o.ur = 40;
    for (OraMeteo& o : ore) {
      if (o.t_bs < c.pari) {
        o.t_bs = caldo;
        o.ur = 80;
      }
    }
    const std::optional<ProgettoDalleOre> p = progetto_dalle_ore(ore);
    ASSERT_TRUE(p);
    EXPECT_EQ(c.n, p->ore);
    EXPECT_EQ(c.k, p->rango);
    // The coldest hours became the repeated ones, which moves the cold end up by as many.
    EXPECT_EQ(c.k + c.pari, p->t_inv);
    EXPECT_EQ(caldo, p->t_est);
    EXPECT_EQ(c.k + 1 + c.pari, p->ore_calde);
    EXPECT_NEAR((0.4L * (c.k + 1) + 0.8L * c.pari) / (c.k + 1 + c.pari), p->ur_est, 1e-16);
  }
  EXPECT_FALSE(progetto_dalle_ore({}));
}

TEST(Anno, ThePlantRunsByTheSchedule) {
  struct Caso {
    Funzionamento f;
    std::uint8_t giorni;
    int H, settimana;
    bool acceso;
  };
  const Caso casi[] = {
      {Funzionamento::giorno, 0x7F, 8, 0, false},    // ora 7: before the day period
      {Funzionamento::giorno, 0x7F, 9, 0, true},     // ora 8: its first hour
      {Funzionamento::giorno, 0x7F, 20, 0, true},    // ora 19: its last
      {Funzionamento::giorno, 0x7F, 21, 0, false},   // ora 20: the end, not part of it
      {Funzionamento::continuo, 0x7F, 1, 6, true},   // every hour of every day
      {Funzionamento::continuo, 0x1F, 1, 5, false},  // a Saturday with lun-ven
      {Funzionamento::giorno, 0x3F, 12, 5, true},    // a Saturday with lun-sab
      {Funzionamento::giorno, 0x15, 12, 1, false},   // a Tuesday with lun,mer,ven
  };
  for (const Caso& c : casi) {
    Progetto base;
    base.funzionamento = c.f;
    base.giorni_attivi = c.giorni;
    EXPECT_EQ(c.acceso, impianto_acceso(base, ora(1, 1, c.H, c.settimana, 0, 50)))
        << "H " << c.H << " weekday " << c.settimana;
  }
}

// The site of a year: the basis's altitude where it gives one, else the weather file's elevation; a weather
// elevation outside the basis's range is refused, naming it, unless the basis overrides it.
TEST(Anno, TheSiteIsTheBasissAltitudeElseTheWeatherFiles) {
  struct Caso {
    const char* nota;
    std::optional<double> base;  // the basis's altitude
    double stazione;             // the weather file's elevation
    double altitudine;           // the year's
    FonteAltitudine fonte;
  };
  const Caso casi[] = {
      {"the weather file's", std::nullopt, 1650, 1650, FonteAltitudine::file_meteo},
      {"the basis's wins", 201, 1650, 201, FonteAltitudine::base},
      {"0 m given is the basis's too", 0, 1650, 0, FonteAltitudine::base},
      {"below sea level, at the lower bound", std::nullopt, -500, -500, FonteAltitudine::file_meteo},
      {"at the upper bound", std::nullopt, 9000, 9000, FonteAltitudine::file_meteo},
      {"a weather elevation out of range that the basis overrides", 300, 9500, 300, FonteAltitudine::base},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    Progetto base;
    base.altitudine = c.base;
    Stazione st;
    st.altitudine = c.stazione;
    const SitoAnno sito = sito_dell_anno(base, st);
    EXPECT_EQ(c.altitudine, sito.altitudine);
    EXPECT_EQ(c.fonte, sito.fonte);
    EXPECT_EQ(p_atm_altitudine(c.altitudine), sito.p_atm);
    EXPECT_EQ(c.altitudine, base_dell_anno(base, sito).altitudine);
  }
  for (const double fuori : {9000.5, -501.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(fuori);
    Stazione st;
    st.altitudine = fuori;
    try {
      sito_dell_anno(Progetto{}, st);
      ADD_FAILURE() << "accepted";
    } catch (const CalcError& e) {
      EXPECT_EQ("the weather file gives the site an elevation of " + forma_esatta(fuori) +
                    " m, outside the range [-500, 9000] m of \"altitudine_m\": give \"altitudine_m\" in the "
                    "design basis, which overrides the weather file's elevation",
                e.what());
    }
  }
  fp_clear();  // the NaN's comparison raised the invalid-operation flag, which the next test must not meet
}

// The year runs at its site: the design cases and every hour at the site's pressure, exactly as a year whose
// basis gives that altitude; a refused site stops the year before its design cases and its first hour.
TEST(Anno, TheYearRunsAtItsSitesPressure) {
  AnnoMeteo meteo;
  meteo.stazione.altitudine = 1650;
  meteo.ore = {ora(1, 15, 10, 0, 5, 80), ora(7, 20, 15, 3, 30, 60), ora(5, 10, 13, 2, 22, 50)};
  const Anno dal_file(meteo, Progetto{});
  EXPECT_EQ(1650, dal_file.r.sito.altitudine);
  EXPECT_EQ(FonteAltitudine::file_meteo, dal_file.r.sito.fonte);
  EXPECT_EQ(p_atm_altitudine(1650), dal_file.r.dimensionamento.dopo_invernale.p_atm);
  EXPECT_EQ(p_atm_altitudine(1650), dal_file.r.dimensionamento.caso_estivo.p_atm);
  Progetto data;
  data.altitudine = 1650;
  AnnoMeteo al_mare = meteo;
  al_mare.stazione.altitudine = 0;
  const Anno dalla_base(al_mare, data);
  EXPECT_EQ(FonteAltitudine::base, dalla_base.r.sito.fonte);
  EXPECT_EQ(dalla_base.progetto, dal_file.progetto);
  EXPECT_EQ(dalla_base.rapporti, dal_file.rapporti);
  const Anno sul_mare(al_mare, Progetto{});
  EXPECT_NE(sul_mare.progetto, dal_file.progetto);
  ASSERT_EQ(3u, sul_mare.ore.size());
  EXPECT_NE(sul_mare.ore[1].pot_BF, dal_file.ore[1].pot_BF);  // the summer hour's more humid air

  meteo.stazione.altitudine = 9500;
  RichiestaAnno q;
  q.meteo = &meteo;
  q.ingressi = stanza();
  StringSink sink;
  Output out(sink);
  int ore = 0;
  EXPECT_THROW(esegui_anno(q, out, [&](const OraAnno&) { ++ore; }), CalcError);
  EXPECT_EQ(0, ore);
  EXPECT_EQ("", sink.text);
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// The summer design case's solar gain: the basis's where it gives one; else, with apertures, the largest
// gain of the plant-on hours in the summer regime (strictly above t_est_giorno - banda_est = 24 °C), or of
// all the plant-on hours where none is; else the built-in 300 W. The gains are made up, one per hour; the
// built-in schedule runs the plant in the hours 8 ... 19 (the file's 9 ... 20) of every day.
TEST(Anno, TheSummerDesignGainIsTheLargestOfTheSummerHoursWithThePlantOn) {
  using F = FonteGuadagnoEstivo;
  AnnoMeteo meteo;
  meteo.ore = {
      ora(7, 1, 13, 0, 30, 50),  // 0: summer, on
      ora(7, 1, 14, 0, 31, 50),  // 1: summer, on
      ora(7, 1, 3, 0, 30, 50),   // 2: summer, off at night
      ora(4, 1, 13, 0, 24, 50),  // 3: 24 °C is not summer
      ora(7, 2, 13, 1, 30, 50),  // 4: summer, on
  };
  Progetto data;
  data.rad_sol_est = 500;
  Progetto notte;  // a plant that runs only at night sees no hour of these
  notte.ora_inizio = 0;
  notte.ora_fine = 1;
  const struct {
    const char* nome;
    Progetto base;
    bool aperture;
    std::vector<double> guadagni;
    F fonte;
    double valore;
    int ora;  // the index of the hour it came from, -1 for none
  } casi[] = {
      {"the basis gives it", data, true, {900, 1200, 5000, 3000, 700}, F::base, 500, -1},
      {"no apertures", {}, false, {0, 0, 0, 0, 0}, F::predefinito, 300, -1},
      // The night hour and the spring one gain more, but are not summer hours with the plant on.
      {"the largest summer hour", {}, true, {900, 1200, 5000, 3000, 700}, F::ore_estive, 1200, 1},
      {"a tie keeps the first hour", {}, true, {1200, 1200, 0, 0, 1200}, F::ore_estive, 1200, 0},
      {"no plant-on hour", notte, true, {900, 1200, 5000, 3000, 700}, F::predefinito, 300, -1},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const GuadagnoEstivo g = guadagno_estivo_dell_anno(c.base, c.aperture, meteo, c.guadagni);
    EXPECT_EQ(c.fonte, g.fonte);
    EXPECT_EQ(c.valore, g.valore);
    EXPECT_EQ(c.ora < 0 ? nullptr : &meteo.ore[static_cast<std::size_t>(c.ora)], g.ora);
  }
  // Without a summer hour, the largest of the plant-on hours.
  AnnoMeteo primavera;
  primavera.ore = {ora(4, 1, 13, 0, 24, 50), ora(4, 1, 14, 0, 18, 50), ora(4, 1, 2, 0, 20, 50)};
  const GuadagnoEstivo g = guadagno_estivo_dell_anno({}, true, primavera, {800, 1500, 9000});
  EXPECT_EQ(F::ore_accese, g.fonte);
  EXPECT_EQ(1500, g.valore);
  EXPECT_EQ(&primavera.ore[1], g.ora);
}

// A year with apertures sizes its summer design case on that gain: the design balance carries it, the basis
// the year ran on holds it, and it is the very gain its hour ran with.
TEST(Anno, AYearWithAperturesSizesItsSummerDesignCaseOnItsSunniestSummerHour) {
  AnnoMeteo meteo;
  meteo.stazione.latitudine = 45.5;
  meteo.stazione.longitudine = 12.33;
  meteo.stazione.fuso = 1;
  for (int H = 9; H <= 17; ++H) {
    OraMeteo o = ora(7, 15, H, 0, 30, 50);
    o.giorno_anno = 196;
    o.dni = 800;
    o.dhi = 120;
    o.ghi = 700;
    meteo.ore.push_back(o);
  }
  RichiestaAnno q;
  q.meteo = &meteo;
  q.ingressi = stanza();
  q.aperture = {{{180, 90}, 4}, {{270, 90}, 2}};
  StringSink sink;
  Output out(sink);
  std::vector<double> guadagni;
  const RisultatoAnno r = esegui_anno(q, out, [&](const OraAnno& o) { guadagni.push_back(o.rad_sol); });
  ASSERT_EQ(FonteGuadagnoEstivo::ore_estive, r.guadagno_estivo.fonte);
  ASSERT_NE(nullptr, r.guadagno_estivo.ora);
  const std::size_t i = static_cast<std::size_t>(r.guadagno_estivo.ora - meteo.ore.data());
  EXPECT_EQ(guadagni[i], r.guadagno_estivo.valore);
  for (const double g : guadagni) EXPECT_LE(g, r.guadagno_estivo.valore);
  EXPECT_GT(r.guadagno_estivo.valore, 1000);
  ASSERT_TRUE(r.base.rad_sol_est);
  EXPECT_EQ(r.guadagno_estivo.valore, *r.base.rad_sol_est);
  EXPECT_EQ(r.guadagno_estivo.valore, r.dimensionamento.dopo_estivo.rad_sol_est);
  // The summer design balance: 50 W/K (32 - 26) + 130 W + the gain, in kW.
  const double Q_tr = (LD{50} * 6 + 130 + r.guadagno_estivo.valore) / 1000;
  EXPECT_NEAR(Q_tr, r.dimensionamento.dopo_estivo.Q_tr, 1e-15);
  // The same year on the built-in 300 W installs less cooling.
  q.base.rad_sol_est = 300;
  const RisultatoAnno con_300 = esegui_anno(q, out);
  EXPECT_EQ(FonteGuadagnoEstivo::base, con_300.guadagno_estivo.fonte);
  EXPECT_LT(r.dimensionamento.pot_inst_neg, con_300.dimensionamento.pot_inst_neg);
}

}  // namespace
}  // namespace quorvex
