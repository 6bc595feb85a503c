// quorvex-calc --results: the JSON object after a normal end (keys with units, values that agree with the
// console report and the results table, regime and cycle of the current condition, the two design cases,
// full precision), and no file at all, or the old one untouched, when the run does not end normally.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_process.h"
#include "pdf_text.h"

namespace {

namespace fs = std::filesystem;
using quorvex_test::cartella_temporanea;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;

// The fields of the README's example, without the outdoor temperature and humidity that the cases set.
std::vector<std::string> campi(const std::string& t, const std::string& ur) {
  return {"--occupanti",
          "2",
          "--t-esterna=" + t,
          "--ur-esterna",
          ur,
          "--u-medio",
          "0.5",
          "--sup-disp",
          "100",
          "--rad-sol",
          "300",
          "--altre-fonti",
          "0"};
}

struct Cartella {
  std::string path = cartella_temporanea();
  ~Cartella() { fs::remove_all(path); }
  std::vector<std::string> contenuto() const {
    std::vector<std::string> nomi;
    for (const auto& e : fs::directory_iterator(path)) nomi.push_back(e.path().filename().string());
    return nomi;
  }
};

std::optional<QJsonObject> leggi_json(const std::string& file) {
  const std::string bytes = leggi_file(file);
  QJsonParseError errore;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &errore);
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

// The value after `label` on the last report line that starts with it (or, with `ovunque`, that contains
// it): the report writes reals as " 1.01325000000000E+0005", 15 significant digits.
std::optional<double> dal_report(const std::string& report, const std::string& label, bool ovunque = false) {
  std::optional<double> valore;
  std::istringstream righe(report);
  for (std::string riga; std::getline(righe, riga);) {
    const std::size_t dove = riga.find(label);
    if (dove == std::string::npos || (!ovunque && dove != 0)) continue;
    valore = std::strtod(riga.c_str() + dove + label.size(), nullptr);
  }
  return valore;
}

// The integer the results table shows at row `y` (the value drawn at x 610), from the --ops listing.
std::optional<long long> dalla_tabella(const std::string& ops, int y) {
  const std::string prefisso = "text 610 " + std::to_string(y) + " 0 ";
  std::optional<long long> valore;
  std::istringstream righe(ops);
  for (std::string riga; std::getline(righe, riga);) {
    if (riga.starts_with(prefisso)) valore = std::stoll(riga.substr(prefisso.size()));
  }
  return valore;
}

double numero(const QJsonObject& o, const char* chiave) {
  return o.value(QLatin1String(chiave)).toDouble(NAN);
}

// 15 significant digits in the report: the JSON value, a double, lies within half a unit of the 15th digit,
// well inside 1e-14 of the value.
void vicino_al_report(const std::optional<double>& report, double json, const char* cosa) {
  SCOPED_TRACE(cosa);
  ASSERT_TRUE(report.has_value()) << "no report line for " << cosa;
  EXPECT_NEAR(*report, json, 1e-14 * std::fabs(*report) + 1e-300);
}

struct Caso {
  const char* nome;
  const char* t;       // outdoor temperature field
  const char* ur;      // outdoor relative humidity field [%]
  const char* regime;  // expected regime of the current condition
  const char* ciclo;   // expected cycle
};

// Regimes by the bounds of the sequence: summer above 24 °C, winter below 20.2 °C (the bound formed in
// extended precision, so a typed 20.2 is winter), intermediate between them, 24 included. In summer and in
// winter the cycle is the summer one only when the outdoor air is more humid than the room (26 °C, 50 %:
// x ~ 0.0105; 20 °C, 50 %: x ~ 0.00726); at 30 °C, 20 % the outdoor x is ~ 0.0053, so the winter cycle
// runs; at 15 °C, 95 % it is ~ 0.0101, so the winter regime runs the summer cycle.
const Caso casi[] = {
    {"summer_humid", "30", "60", "estivo", "estivo"},
    {"summer_dry", "30", "20", "estivo", "invernale"},
    {"winter", "10", "60", "invernale", "invernale"},
    {"winter_humid", "15", "95", "invernale", "estivo"},
    {"winter_bound_20_2", "20.2", "40", "invernale", "invernale"},
    {"intermediate", "22", "60", "intermedio", "estivo"},
    {"intermediate_bound_24", "24", "60", "intermedio", "estivo"},
};

void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

class Risultati : public testing::TestWithParam<Caso> {
 protected:
  void SetUp() override {
    const Caso& c = GetParam();
    const std::string file = dir_.path + "/results.json";
    const std::string ops = dir_.path + "/ops.txt";
    std::vector<std::string> args = campi(c.t, c.ur);
    args.insert(args.end(), {"--results", file, "--ops", ops});
    const quorvex_test::Processo p = esegui_calc(args);
    ASSERT_EQ(0, p.status) << p.err;
    report_ = p.out;
    ops_ = leggi_file(ops);
    const auto json = leggi_json(file);
    ASSERT_TRUE(json.has_value()) << "not a JSON object: " << leggi_file(file);
    r_ = *json;
  }

  Cartella dir_;
  std::string report_;
  std::string ops_;
  QJsonObject r_;
};

TEST_P(Risultati, RegimeAndCycleOfTheCurrentCondition) {
  EXPECT_EQ(GetParam().regime, r_.value("regime").toString().toStdString());
  EXPECT_EQ(GetParam().ciclo, r_.value("ciclo").toString().toStdString());
}

TEST_P(Risultati, EveryQuantityIsPresentWithItsUnitAndFinite) {
  const char* const in_radice[] = {
      "pot_inst_neg_kW", "pot_inst_pos_kW", "portata_ve_kg_s", "portata_tot_kg_s", "carico_sens_W",
      "pot_BC_W",        "pot_BF_W",        "EP_BC_W",         "EP_BF_W",          "EPill_W"};
  for (const char* k : in_radice) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(r_.value(k).isDouble());
    EXPECT_TRUE(std::isfinite(numero(r_, k)));
  }
  const QJsonObject input = r_.value("input").toObject();
  const char* const in_input[] = {"n_occupanti", "taex_C",    "ur_est_frac", "U_medio_W_m2K",
                                  "sup_disp_m2", "rad_sol_W", "Q_int_W"};
  for (const char* k : in_input) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(input.value(k).isDouble());
    EXPECT_TRUE(std::isfinite(numero(input, k)));
  }
  const QJsonObject stati = r_.value("stati").toObject();
  for (const char* s : {"E", "A", "I", "M", "1", "2"}) {
    for (const char* k : {"t_C", "x_kg_kg", "h_kJ_kg"}) {
      SCOPED_TRACE(std::string(s) + "." + k);
      ASSERT_TRUE(stati.value(s).toObject().value(k).isDouble());
      EXPECT_TRUE(std::isfinite(numero(stati.value(s).toObject(), k)));
    }
  }
}

TEST_P(Risultati, ValuesAgreeWithTheReport) {
  const QJsonObject input = r_.value("input").toObject();
  const QJsonObject stati = r_.value("stati").toObject();
  const auto stato = [&](const char* s, const char* k) { return numero(stati.value(s).toObject(), k); };
  vicino_al_report(dal_report(report_, "taex: "), numero(input, "taex_C"), "taex");
  vicino_al_report(dal_report(report_, "portata di ventilazione: "), numero(r_, "portata_ve_kg_s"),
                   "portata_ve");
  vicino_al_report(dal_report(report_, "pot_inst_neg = "), numero(r_, "pot_inst_neg_kW"), "pot_inst_neg");
  vicino_al_report(dal_report(report_, "pot_inst_pos = "), numero(r_, "pot_inst_pos_kW"), "pot_inst_pos");
  vicino_al_report(dal_report(report_, "portata_tot: "), numero(r_, "portata_tot_kg_s"), "portata_tot");
  vicino_al_report(dal_report(report_, "EPill: ", true), numero(r_, "EPill_W"), "EPill");
  // The current condition's balance is the last to report the outdoor state.
  vicino_al_report(dal_report(report_, "xE: "), stato("E", "x_kg_kg"), "xE");
  vicino_al_report(dal_report(report_, "hE: "), stato("E", "h_kJ_kg"), "hE");
  if (std::string(GetParam().ciclo) == "estivo") {
    vicino_al_report(dal_report(report_, "tI: "), stato("I", "t_C"), "tI");
    vicino_al_report(dal_report(report_, "xI: "), stato("I", "x_kg_kg"), "xI");
    vicino_al_report(dal_report(report_, "t1: "), stato("1", "t_C"), "t1");
    vicino_al_report(dal_report(report_, "h1: "), stato("1", "h_kJ_kg"), "h1");
    vicino_al_report(dal_report(report_, "t2: "), stato("2", "t_C"), "t2");
    vicino_al_report(dal_report(report_, "h2: "), stato("2", "h_kJ_kg"), "h2");
  } else {
    // The winter cycle of the current condition reports each drawn state as "xS: ...  hS: ... x_scr ...".
    for (const std::string s : {"A", "I", "1", "2", "M"}) {
      vicino_al_report(dal_report(report_, "x" + s + ": "), stato(s.c_str(), "x_kg_kg"), ("x" + s).c_str());
      std::istringstream righe(report_);
      std::optional<double> h;
      for (std::string riga; std::getline(righe, riga);) {
        if (riga.starts_with("x" + s + ": ")) h = dal_report(riga, "  h" + s + ": ", true);
      }
      vicino_al_report(h, stato(s.c_str(), "h_kJ_kg"), ("h" + s).c_str());
    }
  }
}

TEST_P(Risultati, ValuesAgreeWithTheResultsTable) {
  // The table shows each value rounded to the nearest integer, a half to the even neighbour.
  const struct {
    int y;
    double valore;
  } righe[] = {
      {580, numero(r_, "portata_ve_kg_s") * 1000},
      {605, numero(r_, "portata_tot_kg_s") * 1000},
      {630, numero(r_, "carico_sens_W")},
      {655, numero(r_, "pot_BC_W")},
      {680, numero(r_, "pot_BF_W")},
      {705, numero(r_, "EP_BC_W")},
      {730, numero(r_, "EP_BF_W")},
  };
  for (const auto& r : righe) {
    SCOPED_TRACE(r.y);
    const auto tabella = dalla_tabella(ops_, r.y);
    ASSERT_TRUE(tabella.has_value());
    EXPECT_EQ(*tabella, static_cast<long long>(std::nearbyint(r.valore)));
  }
}

TEST_P(Risultati, EveryAirStateIsConsistentInItself) {
  // h = 1.006 t + x (2501 + 1.875 t) holds for every state the cycle leaves, so a temperature taken from an
  // earlier case (the winter cycle computes none for 1 and 2) shows up as a mismatch of degrees. The
  // tolerance covers the rounding of t, x and h to double.
  const QJsonObject stati = r_.value("stati").toObject();
  for (const char* s : {"E", "A", "I", "M", "1", "2"}) {
    SCOPED_TRACE(s);
    const QJsonObject o = stati.value(s).toObject();
    const double t = numero(o, "t_C"), x = numero(o, "x_kg_kg"), h = numero(o, "h_kJ_kg");
    EXPECT_NEAR(h, 1.006 * t + x * (2501 + 1.875 * t), 1e-11 * (std::fabs(h) + 1));
  }
  EXPECT_EQ(numero(r_.value("input").toObject(), "taex_C"), numero(stati.value("E").toObject(), "t_C"));
}

INSTANTIATE_TEST_SUITE_P(Casi, Risultati, testing::ValuesIn(casi),
                         [](const testing::TestParamInfo<Caso>& caso) {
                           return std::string(caso.param.nome);
                         });

// The report's part from the start up to the first line that starts with `fine`: the summer design case ends
// with "pot_inst_neg = ", the winter one with "pot_inst_pos = ".
std::string fino_a(const std::string& report, const std::string& fine) {
  const std::size_t dove = report.find("\n" + fine);
  return dove == std::string::npos ? std::string() : report.substr(0, dove + 1);
}

// The design cases do not depend on the current condition: the worked example's, whose summer design day
// runs the summer cycle and whose winter one the winter cycle.
TEST(RisultatiDimensionamento, TheDesignCasesWithTheirUnitsAndAsTheReportHasThem) {
  Cartella dir;
  const std::string file = dir.path + "/r.json";
  std::vector<std::string> args = campi("30", "60");
  args.insert(args.end(), {"--results", file});
  const quorvex_test::Processo p = esegui_calc(args);
  ASSERT_EQ(0, p.status) << p.err;
  const auto json = leggi_json(file);
  ASSERT_TRUE(json.has_value());
  const QJsonObject& r = *json;
  const QJsonObject dim = r.value("dimensionamento").toObject();
  const std::string estivo = fino_a(p.out, "pot_inst_neg = ");
  const std::string invernale = fino_a(p.out, "pot_inst_pos = ").substr(estivo.size());
  ASSERT_FALSE(estivo.empty());
  ASSERT_FALSE(invernale.empty());
  const struct {
    const char* chiave;
    const std::string& report;
  } casi_progetto[] = {{"estivo", estivo}, {"invernale", invernale}};
  for (const auto& [chiave, report] : casi_progetto) {
    SCOPED_TRACE(chiave);
    const QJsonObject c = dim.value(chiave).toObject();
    const bool ciclo_estivo = c.value("ciclo").toString() == "estivo";
    EXPECT_EQ(chiave, c.value("ciclo").toString().toStdString());
    for (const char* k : {"portata_tot_kg_s", "portata_tot_m3_h", "portata_ve_kg_s", "portata_ve_m3_h",
                          "pot_BC_kW", "pot_BF_kW"}) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(std::isfinite(numero(c, k)));
    }
    // What applies to the cycle that ran, and nothing else.
    EXPECT_EQ(ciclo_estivo, c.contains("portata_condensa_kg_s"));
    EXPECT_EQ(ciclo_estivo, c.contains("rapporto_sensibile"));
    EXPECT_EQ(!ciclo_estivo, c.contains("portata_umidificazione_kg_s"));
    EXPECT_FALSE(c.value("mandata_non_raggiungibile").toBool(true));
    const QJsonObject stati = c.value("stati").toObject();
    for (const char* s : {"E", "A", "I", "M", "1", "2"}) {
      for (const char* k : {"t_C", "x_kg_kg", "h_kJ_kg", "ur_frac", "t_rug_C", "t_bu_C", "v_m3_kg"}) {
        SCOPED_TRACE(std::string(s) + "." + k);
        EXPECT_TRUE(std::isfinite(numero(stati.value(s).toObject(), k)));
      }
    }
    const auto stato = [&](const char* s, const char* k) { return numero(stati.value(s).toObject(), k); };
    // The volume flows from the mass flows and the specific volumes at I and at E.
    EXPECT_NEAR(numero(c, "portata_tot_kg_s") * stato("I", "v_m3_kg") * 3600, numero(c, "portata_tot_m3_h"),
                1e-13 * numero(c, "portata_tot_m3_h"));
    EXPECT_NEAR(numero(c, "portata_ve_kg_s") * stato("E", "v_m3_kg") * 3600, numero(c, "portata_ve_m3_h"),
                1e-13 * numero(c, "portata_ve_m3_h"));
    vicino_al_report(dal_report(report, "portata_tot: "), numero(c, "portata_tot_kg_s"), "portata_tot");
    vicino_al_report(dal_report(report, "xE: "), stato("E", "x_kg_kg"), "xE");
    vicino_al_report(dal_report(report, "hE: "), stato("E", "h_kJ_kg"), "hE");
    if (ciclo_estivo) {
      vicino_al_report(dal_report(report, "tI: "), stato("I", "t_C"), "tI");
      vicino_al_report(dal_report(report, "t1: "), stato("1", "t_C"), "t1");
      vicino_al_report(dal_report(report, "h2: "), stato("2", "h_kJ_kg"), "h2");
      vicino_al_report(dal_report(report, "pot_BF: "), numero(c, "pot_BF_kW"), "pot_BF");
      vicino_al_report(dal_report(report, "pot_BC: "), numero(c, "pot_BC_kW"), "pot_BC");
    } else {
      vicino_al_report(dal_report(report, "  pot_BC: ", true), numero(c, "pot_BC_kW"), "pot_BC");
    }
  }
  EXPECT_EQ(numero(r, "pot_inst_neg_kW"), numero(dim.value("estivo").toObject(), "pot_BF_kW"));
  EXPECT_EQ(numero(r, "pot_inst_pos_kW"), numero(dim.value("invernale").toObject(), "pot_BC_kW"));
}

// A winter day mild and humid enough that the winter cycle ends with the mixture more humid than the supply:
// the results say so, as the sheet does.
TEST(RisultatiMandata, ASupplyStateThatHeatingCannotReachIsFlagged) {
  Cartella dir;
  const std::string file = dir.path + "/r.json";
  for (const auto& [t, ur, atteso] : {std::tuple{"5", "80", true}, std::tuple{"30", "60", false}}) {
    SCOPED_TRACE(t);
    std::vector<std::string> args = campi(t, ur);
    args[10] = "0";  // no sun
    args.insert(args.end(), {"--results", file});
    ASSERT_EQ(0, esegui_calc(args).status);
    const auto r = leggi_json(file);
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->value("mandata_non_raggiungibile").isBool());
    EXPECT_EQ(atteso, r->value("mandata_non_raggiungibile").toBool());
  }
}

// The record and the sheet say what sized the installed powers: the design cases; a room whose winter
// design case needs no heating (a server room) but whose summer cycle post-heats, where that post-heating is
// the heater the heating load ratio uses; or the plant's own figures of the basis.
TEST(RisultatiDimensionamento, WhatSizedTheInstalledPowers) {
  Cartella dir;
  const std::string file = dir.path + "/r.json";
  const std::string sheet = dir.path + "/r.pdf";
  const std::string impianto = dir.path + "/impianto.json";
  std::ofstream(impianto) << "{\"pot_inst_risc_kW\": 5, \"pot_inst_raffr_kW\": 4}\n";
  std::vector<std::string> server = campi("30", "60");
  server[1] = "4";     // occupants
  server[8] = "0";     // no dispersing area
  server[10] = "0";    // no sun
  server[12] = "400";  // other internal sources
  struct Origine {
    const char* nome;
    std::vector<std::string> args;
    const char* origine_risc;
    const char* origine_raffr;
    const char* riga_risc;  // the sheet's line of the installed heating power, as it starts
  };
  std::vector<std::string> con_impianto = campi("30", "60");
  con_impianto.insert(con_impianto.end(), {"--design", impianto});
  const Origine origini[] = {
      {"design cases", campi("30", "60"), "caso_invernale", "caso_estivo",
       "Potenza termica installata (caso invernale)"},
      {"server room", server, "post_riscaldamento_estivo", "caso_estivo",
       "Potenza termica installata (post-riscaldamento estivo)"},
      {"plant figures", con_impianto, "base_di_progetto", "base_di_progetto",
       "Potenza termica installata (base di progetto)"},
  };
  for (const Origine& c : origini) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--results", file, "--sheet", sheet});
    const auto p = esegui_calc(args);
    ASSERT_EQ(0, p.status) << p.err;
    const auto r = leggi_json(file);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(c.origine_risc, r->value("origine_pot_inst_pos").toString().toStdString());
    EXPECT_EQ(c.origine_raffr, r->value("origine_pot_inst_neg").toString().toStdString());
    const double usata = numero(*r, "pot_inst_pos_usata_kW");
    if (std::string(c.origine_risc) == "post_riscaldamento_estivo") {
      EXPECT_EQ(0, numero(*r, "pot_inst_pos_kW"));
      // The summer design case's heating coil, as the report's line says it.
      const auto riportata = dal_report(p.out, "pot_inst_pos (post-riscaldamento estivo) = ");
      ASSERT_TRUE(riportata.has_value());
      vicino_al_report(riportata, usata, "pot_inst_pos_usata_kW");
      EXPECT_GT(usata, 0);
    } else {
      EXPECT_EQ(numero(*r, "pot_inst_pos_kW"), usata);
    }
    const QString testo = quorvex_test::testo_pdf(sheet);
    EXPECT_TRUE(testo.contains(QString::fromUtf8(c.riga_risc))) << testo.toStdString();
  }
}

TEST(RisultatiPrecisione, DoublesRoundTripBitForBit) {
  // Two values whose 15-digit report form is not the double: EPill = 100 / 0.36 and, with 3 occupants,
  // portata_ve = 3 * (1/240) * 1.2, both formed in extended precision and rounded on assignment.
  Cartella dir;
  const std::string file = dir.path + "/r.json";
  std::vector<std::string> args = campi("30", "60");
  args[1] = "3";
  args.insert(args.end(), {"--results", file});
  ASSERT_EQ(0, esegui_calc(args).status);
  const auto r = leggi_json(file);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(static_cast<double>(100.0L / 0.36L), numero(*r, "EPill_W"));
  EXPECT_EQ(static_cast<double>(3.0L * (1.0L / 240) * 1.2L), numero(*r, "portata_ve_kg_s"));
}

TEST(RisultatiInput, InputsAsConverted) {
  // 2.6 occupants round to 3; 45 % is the fraction 0.45; the internal gains are Edit7 plus 65 W per occupant.
  Cartella dir;
  const std::string file = dir.path + "/r.json";
  const std::vector<std::string> args = {"--occupanti",   "2.6",  "--t-esterna", "30", "--ur-esterna", "45",
                                         "--u-medio",     "0.75", "--sup-disp",  "80", "--rad-sol",    "250",
                                         "--altre-fonti", "10",   "--results",   file};
  ASSERT_EQ(0, esegui_calc(args).status);
  const auto r = leggi_json(file);
  ASSERT_TRUE(r.has_value());
  const QJsonObject input = r->value("input").toObject();
  const struct {
    const char* chiave;
    double atteso;
  } righe[] = {{"n_occupanti", 3},  {"taex_C", 30},     {"ur_est_frac", 0.45}, {"U_medio_W_m2K", 0.75},
               {"sup_disp_m2", 80}, {"rad_sol_W", 250}, {"Q_int_W", 205}};
  for (const auto& riga : righe) {
    SCOPED_TRACE(riga.chiave);
    EXPECT_EQ(riga.atteso, numero(input, riga.chiave));
  }
}

TEST(RisultatiInput, AHumidityAbove100IsAVapourPressure) {
  // A field above 100 is a vapour pressure, the field divided by 100, in Pa: the results keep it under
  // pv_est_Pa and give as ur_est_frac the fraction the current condition used, pv / ps(taex), with ps from
  // the report's "ps(taex): " item (15 digits, hence the tolerance). Up to 100 the field is a percentage and
  // no pressure is written. Today's fault: 150000 gave "ur_est_frac": 1500.
  const struct {
    const char* ur;
    double pv;  // the vapour pressure written [Pa], NAN for none
  } righe[] = {{"60", NAN}, {"100", NAN}, {"100.5", 1.005}, {"150", 1.5}, {"150000", 1500}};
  for (const auto& riga : righe) {
    SCOPED_TRACE(riga.ur);
    Cartella dir;
    const std::string file = dir.path + "/r.json";
    std::vector<std::string> args = campi("30", riga.ur);
    args.insert(args.end(), {"--results", file});
    const quorvex_test::Processo p = esegui_calc(args);
    ASSERT_EQ(0, p.status) << p.err;
    const auto r = leggi_json(file);
    ASSERT_TRUE(r.has_value());
    const QJsonObject input = r->value("input").toObject();
    const double frazione = numero(input, "ur_est_frac");
    if (std::isnan(riga.pv)) {
      EXPECT_EQ(std::strtod(riga.ur, nullptr) / 100, frazione);
      EXPECT_FALSE(input.contains("pv_est_Pa"));
      continue;
    }
    EXPECT_EQ(riga.pv, numero(input, "pv_est_Pa"));
    const std::optional<double> ps = dal_report(p.out, "ps(taex): ", true);
    ASSERT_TRUE(ps.has_value());
    EXPECT_NEAR(riga.pv / *ps, frazione, 1e-14 * frazione);
    EXPECT_LT(frazione, 1);
  }
}

struct CasoErrore {
  const char* nome;
  std::vector<std::string> args;  // replaces or adds to the example's fields ("" entries: none)
  int status;
  bool senza_campi;  // run without the example's fields
};

// Runs that do not end normally: a field that is no number, a calculation that stops (overflow, a
// temperature outside the property functions' range), a picture that cannot be written, a usage error,
// the fields left at their initial texts.
const CasoErrore casi_errore[] = {
    {"field_not_a_number", {"--occupanti", "due"}, 1, false},
    {"overflow", {"--u-medio=1e308"}, 1, false},
    {"temperature_out_of_range", {"--t-esterna=200"}, 1, false},
    {"picture_not_written", {"--png", "/nonexistent-quorvex-dir/chart.png"}, 1, false},
    {"usage_error", {"--size", "0x0"}, 2, false},
    {"fields_not_given", {}, 1, true},
};

void PrintTo(const CasoErrore& c, std::ostream* os) {
  *os << c.nome;
}

class RisultatiErrore : public testing::TestWithParam<CasoErrore> {
 protected:
  quorvex_test::Processo esegui(const std::string& file) {
    std::vector<std::string> args;
    if (!GetParam().senza_campi) args = campi("30", "60");
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    args.insert(args.end(), {"--results", file});
    return esegui_calc(args);
  }
};

TEST_P(RisultatiErrore, NoFileIsWritten) {
  Cartella dir;
  const quorvex_test::Processo p = esegui(dir.path + "/results.json");
  EXPECT_EQ(GetParam().status, p.status);
  EXPECT_FALSE(p.err.empty());
  // Neither the results nor a temporary file of them is left in the folder.
  EXPECT_EQ(std::vector<std::string>{}, dir.contenuto());
}

TEST_P(RisultatiErrore, AnExistingFileIsLeftUntouched) {
  Cartella dir;
  const std::string file = dir.path + "/results.json";
  const std::string prima = "{\"from\": \"an earlier run\"}\n";
  std::ofstream(file, std::ios::binary) << prima;
  const quorvex_test::Processo p = esegui(file);
  EXPECT_EQ(GetParam().status, p.status);
  EXPECT_EQ(prima, leggi_file(file));
  EXPECT_EQ(std::vector<std::string>{"results.json"}, dir.contenuto());
}

INSTANTIATE_TEST_SUITE_P(Casi, RisultatiErrore, testing::ValuesIn(casi_errore),
                         [](const testing::TestParamInfo<CasoErrore>& caso) {
                           return std::string(caso.param.nome);
                         });

// A value of the results table beyond the 64-bit range cannot be shown: other sources of 1e19 W make a
// sensible load near -1e19 W, and the run stops with the invalid operation of its rounding at that row (the
// third), once its label is drawn and before its value, whether the run draws (a single run and its --ops
// listing) or drops its drawing (a rooms run without pictures). A table laid out after the run, or rounded
// whole before its first row, would draw more or less, or let the run end.
TEST(RisultatiTabella, AValueTheTableCannotHoldStopsTheRunAtItsRow) {
  Cartella dir;
  std::vector<std::string> args = campi("30", "60");
  args.back() = "1e19";
  args.insert(args.end(), {"--ops", dir.path + "/ops.txt"});
  const quorvex_test::Processo p = esegui_calc(args);
  EXPECT_EQ(1, p.status);
  EXPECT_EQ("quorvex-calc: Invalid floating point operation\n", p.err);
  const std::string ops = leggi_file(dir.path + "/ops.txt");
  const std::string coda = "text 470 605 0 portata totale [g/s]: \ntext 610 605 0 ";
  const std::size_t dove = ops.rfind(coda);
  ASSERT_NE(std::string::npos, dove) << ops;
  // The row's value, then the next row's label, and nothing after it.
  const std::string resto = ops.substr(dove + coda.size());
  EXPECT_EQ("text 470 630 0 carico sens. [W]: \n", resto.substr(resto.find('\n') + 1));

  const std::string rooms = dir.path + "/rooms.csv";
  std::ofstream(rooms, std::ios::binary)
      << "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n"
         "Ufficio,2,30,60,0.5,100,300,0\nEnorme,2,30,60,0.5,100,300,1e19\n";
  const quorvex_test::Processo r = esegui_calc({"--rooms", rooms});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(
      "quorvex-calc: 1 of 2 rooms stopped:\nquorvex-calc: riga 3, Enorme, Invalid floating point operation\n",
      r.err);
}

TEST(RisultatiScrittura, AResultsFileThatCannotBeWrittenIsAnError) {
  std::vector<std::string> args = campi("30", "60");
  args.insert(args.end(), {"--results", "/nonexistent-quorvex-dir/results.json"});
  const quorvex_test::Processo p = esegui_calc(args);
  EXPECT_EQ(1, p.status);
  EXPECT_NE(std::string::npos, p.err.find("cannot write /nonexistent-quorvex-dir/results.json")) << p.err;
  // The calculation itself ended normally: the report is whole.
  EXPECT_NE(std::string::npos, p.out.find("EPill: ")) << p.out;
}

TEST(RisultatiScrittura, ANormalEndReplacesAnEarlierFile) {
  Cartella dir;
  const std::string file = dir.path + "/results.json";
  std::ofstream(file, std::ios::binary) << "not JSON, from an earlier run\n";
  std::vector<std::string> args = campi("10", "60");
  args.insert(args.end(), {"--results", file});
  ASSERT_EQ(0, esegui_calc(args).status);
  const auto r = leggi_json(file);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ("invernale", r->value("regime").toString().toStdString());
  EXPECT_EQ(std::vector<std::string>{"results.json"}, dir.contenuto());
}

}  // namespace
