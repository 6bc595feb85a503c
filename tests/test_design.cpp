// quorvex-calc --design: a file that restates the built-in basis changes no byte of the report, the drawing
// or the results; another basis changes what it feeds; a bad file is a usage error that names the key and the
// value, or says where the text stops being JSON, and no calculation runs.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli_process.h"
#include "files/design_json.h"

namespace {

namespace fs = std::filesystem;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;

using Cartella = quorvex_test::CartellaDiProva;

std::vector<std::string> campi(const char* n, const char* t, const char* ur) {
  return {"--occupanti", n,     "--t-esterna", t,     "--ur-esterna",  ur, "--u-medio", "0.5",
          "--sup-disp",  "100", "--rad-sol",   "300", "--altre-fonti", "0"};
}

// The summer case of the worked example on a design file written from `testo` into `d` (its name into
// `file`), its results asked for in r.json beside it.
quorvex_test::Processo con_design(Cartella& d, const std::string& testo, std::string& file) {
  file = d.scrivi("p.json", testo);
  std::vector<std::string> args = campi("2", "30", "60");
  args.insert(args.end(), {"--design", file, "--results", d.path + "/r.json"});
  return esegui_calc(args);
}

QJsonObject json_di(const std::string& file) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(file))).object();
}

TEST(Design, RestatedDefaultsChangeNoByte) {
  const std::string predefiniti = std::string(QUORVEX_EXAMPLES) + "/design-default.json";
  struct Caso {
    const char *n, *t, *ur;
  };
  // The three regimes and both cycles, no occupants, the humidity correction and the winter bound.
  const Caso casi[] = {{"2", "30", "60"}, {"2", "30", "20"},    {"3", "10", "60"},
                       {"0", "22", "50"}, {"7", "20.2", "150"}, {"1", "24", "40"}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string(c.n) + " " + c.t + " " + c.ur);
    Cartella d;
    std::vector<std::string> a = campi(c.n, c.t, c.ur);
    std::vector<std::string> b = a;
    for (const char* f : {"/a.json", "/a.ops"}) {
      a.push_back(f[3] == 'j' ? "--results" : "--ops");
      a.push_back(d.path + f);
    }
    for (const char* f : {"/b.json", "/b.ops"}) {
      b.push_back(f[3] == 'j' ? "--results" : "--ops");
      b.push_back(d.path + f);
    }
    b.insert(b.end(), {"--design", predefiniti});
    const auto pa = esegui_calc(a);
    const auto pb = esegui_calc(b);
    EXPECT_EQ(pa.status, pb.status);
    EXPECT_EQ(pa.out, pb.out);
    EXPECT_EQ(pa.err, pb.err);
    EXPECT_EQ(leggi_file(d.path + "/a.ops"), leggi_file(d.path + "/b.ops"));
    // The results are the same but for the basis they record.
    QJsonObject rb = json_di(d.path + "/b.json");
    ASSERT_TRUE(rb.contains(QStringLiteral("progetto")));
    rb.remove(QStringLiteral("progetto"));
    EXPECT_EQ(json_di(d.path + "/a.json"), rb);
  }
}

// Worked by hand: 2 occupants at 27.5 °C; 36 m3/h each (0.01 m3/s) gives 2 * 0.01 * 1.2 = 0.024 kg/s of
// outdoor air; 100 W each gives Q_int = 200 W; the night set-point 27 °C serves at hour 22, so the sensible
// balance is 0.5 * 100 * (27 - 27.5) + (27 - 27.5) * 24 - 200 - 300 = -537 W; lamps 60 W give 60 / 0.36.
TEST(Design, OtherBasisGivesTheHandWorkedValues) {
  Cartella d;
  const std::string file = d.scrivi("b.json", R"({
    "aria_esterna_m3_h_per_occupante": 36, "calore_W_per_occupante": 100, "pot_lampade_W": 60,
    "t_est_giorno_C": 28, "t_est_notte_C": 27, "banda_est_K": 1, "ora_h": 22, "urA_frac": 0.4
  })");
  std::vector<std::string> args = campi("2", "27.5", "60");
  args.insert(args.end(), {"--design", file, "--results", d.path + "/r.json"});
  const auto p = esegui_calc(args);
  ASSERT_EQ(0, p.status) << p.err;
  EXPECT_NE(std::string::npos, p.out.find("0 0 22  Regime Estivo. taex = "));
  const QJsonObject r = json_di(d.path + "/r.json");
  const auto vicino = [&](const char* chiave, double atteso) {
    EXPECT_NEAR(atteso, r.value(QLatin1String(chiave)).toDouble(NAN), 1e-12 * std::fmax(1, std::fabs(atteso)))
        << chiave;
  };
  vicino("portata_ve_kg_s", 0.024);
  vicino("carico_sens_W", -537);
  vicino("EPill_W", 60 / 0.36);
  EXPECT_EQ(200, r.value(QStringLiteral("input")).toObject().value(QStringLiteral("Q_int_W")).toDouble());
  const QJsonObject A = r.value(QStringLiteral("stati")).toObject().value(QStringLiteral("A")).toObject();
  EXPECT_EQ(27, A.value(QStringLiteral("t_C")).toDouble());
  // The basis in use: the file's values, the built-in ones elsewhere.
  const QJsonObject b = r.value(QStringLiteral("progetto")).toObject();
  EXPECT_EQ(22, b.value(QStringLiteral("ora_h")).toInt());
  EXPECT_EQ(0.4, b.value(QStringLiteral("urA_frac")).toDouble());
  EXPECT_EQ(32, b.value(QStringLiteral("t_prog_est_C")).toDouble());
}

// The site's altitude through the command line: the results name the altitude and the pressure of the run,
// 0 m and 101325 Pa without one; every state is at that pressure, so a design case's outdoor air has the
// design humidity at any altitude, with a larger humidity ratio up the mountain. The basis the results record
// names what the run took for the keys a basis may leave to other sources.
TEST(Design, TheAltitudeOfTheBasisSetsThePressureOfTheRun) {
  Cartella d;
  const std::string monte = d.scrivi("monte.json", R"({"altitudine_m": 1000})");
  const std::string mare = d.scrivi("mare.json", R"({"cop_nom": 3.4})");
  struct Caso {
    const char* nota;
    std::vector<std::string> design;
    double altitudine, p_atm;
  };
  const Caso casi[] = {
      {"no design file", {}, 0, 101325},
      {"a design file without the key", {"--design", mare}, 0, 101325},
      // 101325 (1 - 2.25577e-5 * 1000)^5.2559, to 30 digits 89874.5194157736644...
      {"1000 m", {"--design", monte}, 1000, 89874.51941577366},
  };
  double x_E_al_mare = 0;
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    std::vector<std::string> args = campi("2", "30", "60");
    args.insert(args.end(), c.design.begin(), c.design.end());
    args.insert(args.end(), {"--results", d.path + "/r.json"});
    const auto p = esegui_calc(args);
    ASSERT_EQ(0, p.status) << p.err;
    const QJsonObject r = json_di(d.path + "/r.json");
    EXPECT_EQ(c.altitudine, r.value(QStringLiteral("altitudine_m")).toDouble(NAN));
    EXPECT_NEAR(c.p_atm, r.value(QStringLiteral("p_atm_Pa")).toDouble(NAN), 1e-10);
    const QJsonObject E = r.value(QStringLiteral("dimensionamento"))
                              .toObject()
                              .value(QStringLiteral("estivo"))
                              .toObject()
                              .value(QStringLiteral("stati"))
                              .toObject()
                              .value(QStringLiteral("E"))
                              .toObject();
    EXPECT_NEAR(0.7, E.value(QStringLiteral("ur_frac")).toDouble(NAN), 1e-14);
    const double x_E = E.value(QStringLiteral("x_kg_kg")).toDouble(NAN);
    if (c.altitudine == 0) {
      EXPECT_EQ(x_E_al_mare == 0 ? x_E : x_E_al_mare, x_E);
      x_E_al_mare = x_E;
    } else {
      // 70 % of ps(32 °C) = 3327 Pa: x grows as (101325 - 3327) / (89874.5 - 3327), by 13.2 %.
      EXPECT_NEAR(1.1323, x_E / x_E_al_mare, 1e-4);
    }
    if (c.design.empty()) {
      EXPECT_FALSE(r.contains(QStringLiteral("progetto")));
      continue;
    }
    const QJsonObject b = r.value(QStringLiteral("progetto")).toObject();
    EXPECT_EQ(c.altitudine, b.value(QStringLiteral("altitudine_m")).toDouble(NAN));
    EXPECT_EQ(300, b.value(QStringLiteral("rad_sol_est_W")).toDouble(NAN));
    EXPECT_FALSE(b.contains(QStringLiteral("pot_inst_risc_kW")));
  }
}

TEST(Design, BadFilesNameTheKeyAndTheValue) {
  struct Caso {
    const char* testo;
    const char* messaggio;
  };
  const Caso casi[] = {
      {R"({"t_prog_est": 32})", R"(unknown key "t_prog_est" (value 32))"},
      {R"({"t_prog_est_C": "32"})", R"("t_prog_est_C": "32": the value must be a number)"},
      {R"({"t_prog_est_C": null})", R"("t_prog_est_C": null: the value must be a number)"},
      {R"({"ora_h": 11.5})", R"("ora_h": 11.5: the value must be an integer)"},
      {R"({"pot_lampade_W": 3000000000})",
       R"("pot_lampade_W": 3000000000: the value must be a 32-bit integer)"},
      {R"({"urA_frac": 1.5})", R"("urA_frac": 1.5: outside the accepted range (0, 1])"},
      {R"({"ur_prog_inv_frac": -0.1})", R"("ur_prog_inv_frac": -0.1: outside the accepted range (0, 1])"},
      {"{\"cop_nom\": 1e999}", "not valid JSON at line 1, column "},
      {"{\n  \"cop_nom\": 3.4,\n  \"rend_gen\" 0.9\n}", "not valid JSON at line 3, column "},
      {"", "not valid JSON at line 1, column 1"},
      {"[1, 2]", "a design basis is a JSON object"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    Cartella d;
    std::string file;
    const auto p = con_design(d, c.testo, file);
    EXPECT_EQ(2, p.status);
    EXPECT_EQ("", p.out);  // nothing was calculated
    EXPECT_NE(std::string::npos, p.err.find(file + ": " + c.messaggio)) << p.err;
    EXPECT_FALSE(fs::exists(d.path + "/r.json"));
  }
  const auto mancante = esegui_calc({"--design", "/nonexistent/p.json"});
  EXPECT_EQ(2, mancante.status);
  EXPECT_NE(std::string::npos, mancante.err.find("/nonexistent/p.json: No such file or directory"));
}

// A basis the calculation cannot take is refused before any room runs, naming the key, its value and what is
// accepted. Before, each of these ran to the end (or stopped later without naming the key): rend_gen 0 gave a
// winter EP_BC of -5909 W, cop_nom 0 "Floating point division by zero", an 80 °C design temperature
// "Temperature 80 °C is outside ...".
TEST(Design, ABasisOutsideItsRangesIsRefusedBeforeAnyRun) {
  struct Caso {
    const char* testo;
    const char* messaggio;
  };
  const Caso casi[] = {
      {R"({"rend_gen": 0})", R"("rend_gen": 0: outside the accepted range (0, 1.2])"},
      {R"({"rend_gen": -0.9})", R"("rend_gen": -0.9: outside the accepted range (0, 1.2])"},
      {R"({"rend_gen": 92})", R"("rend_gen": 92: outside the accepted range (0, 1.2])"},  // a percentage
      {R"({"cop_nom": -3})", R"("cop_nom": -3: outside the accepted range (0, 15])"},
      {R"({"cop_nom": 0})", R"("cop_nom": 0: outside the accepted range (0, 15])"},
      {R"({"cop_nom": 15.5})", R"("cop_nom": 15.5: outside the accepted range (0, 15])"},
      {R"({"pot_lampade_W": -1})", "\"pot_lampade_W\": -1: outside the accepted range [0, \u221E) W"},
      {R"({"aria_esterna_m3_h_per_occupante": -15})",
       "\"aria_esterna_m3_h_per_occupante\": -15: outside the accepted range [0, \u221E) m3/h"},
      {R"({"vapore_g_h_per_occupante": -90})",
       "\"vapore_g_h_per_occupante\": -90: outside the accepted range [0, \u221E) g/h"},
      {R"({"calore_W_per_occupante": -65})",
       "\"calore_W_per_occupante\": -65: outside the accepted range [0, \u221E) W"},
      {R"({"rad_sol_est_W": -300})", "\"rad_sol_est_W\": -300: outside the accepted range [0, \u221E) W"},
      {R"({"rad_sol_inv_W": -0.5})", "\"rad_sol_inv_W\": -0.5: outside the accepted range [0, \u221E) W"},
      {R"({"altitudine_m": -500.5})", R"("altitudine_m": -500.5: outside the accepted range [-500, 9000] m)"},
      {R"({"altitudine_m": 9001})", R"("altitudine_m": 9001: outside the accepted range [-500, 9000] m)"},
      {R"({"altitudine_m": "287"})", R"("altitudine_m": "287": the value must be a number)"},
      {R"({"banda_est_K": -1})", "\"banda_est_K\": -1: outside the accepted range [0, \u221E) K"},
      {R"({"banda_inv_K": -0.2})", "\"banda_inv_K\": -0.2: outside the accepted range [0, \u221E) K"},
      {R"({"t_prog_est_C": 80})", "\"t_prog_est_C\": 80: outside the accepted range [-50, 50] \u00B0C"},
      {R"({"t_prog_inv_C": -50.5})", "\"t_prog_inv_C\": -50.5: outside the accepted range [-50, 50] \u00B0C"},
      {R"({"t_est_giorno_C": 51})", "\"t_est_giorno_C\": 51: outside the accepted range [-50, 50] \u00B0C"},
      {R"({"t_est_notte_C": -60})", "\"t_est_notte_C\": -60: outside the accepted range [-50, 50] \u00B0C"},
      {R"({"t_inv_giorno_C": -51})", "\"t_inv_giorno_C\": -51: outside the accepted range [-50, 50] \u00B0C"},
      {R"({"t_inv_notte_C": 90})", "\"t_inv_notte_C\": 90: outside the accepted range [-50, 50] \u00B0C"},
      {R"({"urA_frac": 0})", R"("urA_frac": 0: outside the accepted range (0, 1])"},
      {R"({"ur_prog_est_frac": 0})", R"("ur_prog_est_frac": 0: outside the accepted range (0, 1])"},
      {R"({"ora_h": 25})", R"("ora_h": 25: outside the accepted range [0, 23] h)"},
      {R"({"ora_h": -1})", R"("ora_h": -1: outside the accepted range [0, 23] h)"},
      {R"({"ora_inizio_h": 24})", R"("ora_inizio_h": 24: outside the accepted range [0, 23] h)"},
      {R"({"ora_fine_h": 0})", R"("ora_fine_h": 0: outside the accepted range [1, 24] h)"},
      {R"({"ora_fine_h": 25})", R"("ora_fine_h": 25: outside the accepted range [1, 24] h)"},
      // The day period ends before it starts, or is empty.
      {R"({"ora_inizio_h": 20, "ora_fine_h": 8})",
       R"("ora_inizio_h": 20, "ora_fine_h": 8: the day period must start before it ends)"},
      {R"({"ora_inizio_h": 8, "ora_fine_h": 8})",
       R"("ora_inizio_h": 8, "ora_fine_h": 8: the day period must start before it ends)"},
      // A summer set-point below the winter one, and bands that overlap: 20.1 °C would be summer and winter.
      {R"({"t_est_giorno_C": 19})",
       "\"t_est_giorno_C\": 19, \"banda_est_K\": 2, \"t_inv_giorno_C\": 20, \"banda_inv_K\": 0.2: the summer "
       "regime (above 17 \u00B0C) and the winter one (below 20.2 \u00B0C) overlap, so one outdoor "
       "temperature "
       "would be both"},
      {R"({"banda_est_K": 5.9})",
       "\"t_est_giorno_C\": 26, \"banda_est_K\": 5.9, \"t_inv_giorno_C\": 20, \"banda_inv_K\": 0.2: the "
       "summer regime (above 20.1 \u00B0C) and the winter one (below 20.2 \u00B0C) overlap, so one outdoor "
       "temperature would be both"},
      // A key given twice, also when an escape spells it: JSON would keep only the second.
      {"{\"cop_nom\": 3,\n \"cop\\u005fnom\": 4}",
       R"("cop_nom": the key is given twice, at line 1, column 2 and at line 2, column 2)"},
      {R"({"ora_h": 9, "rend_gen": 0.9, "ora_h": 10})",
       R"("ora_h": the key is given twice, at line 1, column 2 and at line 1, column 31)"},
      // A key's control characters are shown as escapes.
      {R"({"a\u0001b\r": 1})", R"(unknown key "a\x01b\r" (value 1))"},
      {R"({"ora_h": "\u0090\u0007"})", R"("ora_h": "\u0090\u0007": the value must be a number)"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    Cartella d;
    std::string file;
    const auto p = con_design(d, c.testo, file);
    EXPECT_EQ(2, p.status);
    EXPECT_EQ("", p.out);  // nothing was calculated
    EXPECT_EQ("quorvex-calc: " + file + ": " + c.messaggio + "\n", p.err);
    EXPECT_FALSE(fs::exists(d.path + "/r.json"));
  }
}

// A basis saved as "Unicode" by a Windows editor is UTF-16: refused by name instead of "illegal value".
TEST(Design, AUtf16FileIsRefusedByName) {
  QString errore;
  EXPECT_FALSE(quorvex::progetto_da_json(QByteArray("\xFF\xFE{\0}\0", 6), &errore));
  EXPECT_EQ(
      QStringLiteral("the text is UTF-16 little-endian (it starts with that byte-order mark), which is not "
                     "read: save it as UTF-8"),
      errore);
}

// The bounds themselves are accepted, and so are bands that meet without overlapping.
TEST(Design, TheBoundsOfTheRangesAreAccepted) {
  const char* const casi[] = {
      R"({"rend_gen": 1.2, "cop_nom": 15})",
      R"({"rend_gen": 0.01, "cop_nom": 0.01})",
      R"({"ora_h": 0, "ora_inizio_h": 0, "ora_fine_h": 24})",
      R"({"ora_h": 23, "ora_inizio_h": 23, "ora_fine_h": 24})",
      R"({"ora_inizio_h": 0, "ora_fine_h": 1})",
      R"({"t_prog_est_C": 50, "t_prog_inv_C": -50, "t_est_notte_C": 50, "t_inv_notte_C": -50})",
      R"({"urA_frac": 1, "ur_prog_est_frac": 1, "ur_prog_inv_frac": 0.001})",
      R"({"t_est_giorno_C": 26, "banda_est_K": 6, "t_inv_giorno_C": 20, "banda_inv_K": 0})",
      R"({"altitudine_m": -500})",
      R"({"altitudine_m": 9000})",
      R"({"pot_lampade_W": 0, "aria_esterna_m3_h_per_occupante": 0, "vapore_g_h_per_occupante": 0,
          "calore_W_per_occupante": 0, "rad_sol_est_W": 0, "rad_sol_inv_W": 0, "banda_est_K": 0})",
  };
  for (const char* testo : casi) {
    SCOPED_TRACE(testo);
    QString errore;
    EXPECT_TRUE(quorvex::progetto_da_json(testo, &errore)) << errore.toStdString();
  }
}

// A basis saved (the window's form saves with scrivi_progetto) reads back to the same basis, bit for bit:
// doubles that no short decimal holds, the bounds, the year's words and the plant figures given or not.
TEST(Design, ASavedBasisReadsBackToTheSameValues) {
  using quorvex::Progetto;
  struct Caso {
    const char* nota;
    Progetto base;
  };
  Progetto terzi;
  terzi.ur_prog_est = 1.0 / 3;
  terzi.banda_inv = 0.1 + 0.2;
  terzi.rend_gen = std::nextafter(1.2, 0.0);
  terzi.t_prog_inv = -50;
  terzi.rad_sol_est = 1e300;
  terzi.vapore_g_h_per_occupante = 5e-324;  // the smallest double above 0
  Progetto impianto;
  impianto.pot_inst_risc_kW = 0;
  impianto.pot_inst_raffr_kW = 12.345678901234567;
  impianto.funzionamento = quorvex::Funzionamento::continuo;
  impianto.giorni_attivi = 0x15;  // lun, mer, ven
  impianto.ora = 0;
  impianto.ora_inizio = 0;
  impianto.ora_fine = 24;
  impianto.calore_W_per_occupante = 2147483647;
  Progetto sito;
  sito.altitudine = 287.25;
  sito.rad_sol_est = 300;  // the fallback restated is a value given
  Progetto sito_al_mare;
  sito_al_mare.altitudine = 0;
  const Caso casi[] = {{"the built-in basis", Progetto{}},
                       {"doubles without a short decimal", terzi},
                       {"a plant's own figures and the year's words", impianto},
                       {"a site's altitude and the summer design gain given", sito},
                       {"an altitude of 0 given, which a weather file's does not replace", sito_al_mare}};
  Cartella d;
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    ASSERT_EQ(std::nullopt, quorvex::controlla_progetto(c.base));
    const QString file = QString::fromStdString(d.path + "/base.json");
    QString errore;
    ASSERT_TRUE(quorvex::scrivi_progetto(file, c.base, &errore)) << errore.toStdString();
    const std::optional<Progetto> letto = quorvex::leggi_progetto(file, &errore);
    ASSERT_TRUE(letto) << errore.toStdString();
    EXPECT_EQ(c.base, *letto);
    // A key the basis leaves out is not stated: the file would otherwise pin what a year takes from its
    // data.
    const QJsonObject scritto = json_di(file.toStdString());
    EXPECT_EQ(c.base.altitudine.has_value(), scritto.contains(QStringLiteral("altitudine_m")));
    EXPECT_EQ(c.base.rad_sol_est.has_value(), scritto.contains(QStringLiteral("rad_sol_est_W")));
  }
  // A save that cannot be made says why.
  QString errore;
  EXPECT_FALSE(
      quorvex::scrivi_progetto(QString::fromStdString(d.path + "/manca/base.json"), Progetto{}, &errore));
  EXPECT_EQ("Cannot save " + d.path + "/manca/base.json: No such file or directory", errore.toStdString());
}

// The year's schedule is given in words. A word the key does not take is refused by the command line, naming
// the key, the value and the words it takes; a day list it takes is recorded in the results in the form a
// design file writes it: the usual set it equals, else its weekdays in order.
TEST(Design, TheScheduleInWordsIsReadAndRefusedByItsWords) {
  const std::string scelta = R"(the value must be "giorno" or "continuo")";
  const std::string giorni =
      R"(the value must be "tutti", "lun-ven", "lun-sab" or a list of weekdays such as "lun,mer,ven")";
  struct Caso {
    const char* testo;
    std::string esito;  // the message after the key and value, or the "giorni_attivi" in the results
  };
  const Caso casi[] = {
      // Refused: what the reader cannot take as the key's words.
      {R"({"funzionamento": "notte"})", R"("funzionamento": "notte": )" + scelta},
      {R"({"funzionamento": "Giorno"})", R"("funzionamento": "Giorno": )" + scelta},  // no other case
      {R"({"funzionamento": 1})", R"("funzionamento": 1: )" + scelta},  // not the enumerator's number
      {R"({"funzionamento": null})", R"("funzionamento": null: )" + scelta},
      {R"({"giorni_attivi": ""})", R"("giorni_attivi": "": )" + giorni},  // no weekday at all
      {R"({"giorni_attivi": "lun,"})", R"("giorni_attivi": "lun,": )" + giorni},
      {R"({"giorni_attivi": "lun,,mar"})", R"("giorni_attivi": "lun,,mar": )" + giorni},
      {R"({"giorni_attivi": "mar,mar"})", R"("giorni_attivi": "mar,mar": )" + giorni},
      {R"({"giorni_attivi": "lun-ven,sab"})", R"("giorni_attivi": "lun-ven,sab": )" + giorni},  // no mix
      {R"({"giorni_attivi": "lun, mar"})", R"("giorni_attivi": "lun, mar": )" + giorni},
      {R"({"giorni_attivi": 31})", R"("giorni_attivi": 31: )" + giorni},  // not the bits
      {R"({"giorni_attivi": ["lun"]})", R"("giorni_attivi": ["lun"]: )" + giorni},
      // Taken, and written back in a design file's form.
      {R"({"giorni_attivi": "lun,mar,mer,gio,ven"})", "lun-ven"},
      {R"({"giorni_attivi": "sab,lun,mar,mer,gio,ven"})", "lun-sab"},
      {R"({"giorni_attivi": "dom,sab,ven,gio,mer,mar,lun"})", "tutti"},
      {R"({"giorni_attivi": "dom,lun"})", "lun,dom"},
      {R"({"giorni_attivi": "lun-sab", "funzionamento": "continuo"})", "lun-sab"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    Cartella d;
    std::string file;
    const auto p = con_design(d, c.testo, file);
    if (c.esito.starts_with('"')) {
      EXPECT_EQ(2, p.status);
      EXPECT_EQ("", p.out);
      EXPECT_NE(std::string::npos, p.err.find(file + ": " + c.esito + "\n")) << p.err;
      EXPECT_FALSE(fs::exists(d.path + "/r.json"));
      continue;
    }
    ASSERT_EQ(0, p.status) << p.err;
    const QJsonObject base = json_di(d.path + "/r.json").value(QStringLiteral("progetto")).toObject();
    EXPECT_EQ(c.esito, base.value(QStringLiteral("giorni_attivi")).toString().toStdString());
    EXPECT_EQ(std::string(c.testo).find("continuo") != std::string::npos ? "continuo" : "giorno",
              base.value(QStringLiteral("funzionamento")).toString().toStdString());
  }
}

}  // namespace
