// quorvex-calc --design: a file that restates the built-in basis changes no byte of the report, the drawing
// or the results; another basis changes what it feeds; a bad file is a usage error that names the key and the
// value, or says where the text stops being JSON, and no calculation runs.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"

namespace {

namespace fs = std::filesystem;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;

using Cartella = quorvex_test::CartellaDiProva;

std::vector<std::string> campi(const char* n, const char* t, const char* ur) {
  return {"--occupanti", n,     "--t-esterna", t,     "--ur-esterna",  ur, "--u-medio", "0.5",
          "--sup-disp",  "100", "--rad-sol",   "300", "--altre-fonti", "0"};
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
      {R"({"urA_frac": 1.5})", R"("urA_frac": 1.5: a relative humidity is a fraction from 0 to 1)"},
      {R"({"ur_prog_inv_frac": -0.1})",
       R"("ur_prog_inv_frac": -0.1: a relative humidity is a fraction from 0)"},
      {"{\"cop_nom\": 1e999}", "not valid JSON at line 1, column "},
      {"{\n  \"cop_nom\": 3.4,\n  \"rend_gen\" 0.9\n}", "not valid JSON at line 3, column "},
      {"", "not valid JSON at line 1, column 1"},
      {"[1, 2]", "a design basis is a JSON object"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    Cartella d;
    const std::string file = d.scrivi("p.json", c.testo);
    std::vector<std::string> args = campi("2", "30", "60");
    args.insert(args.end(), {"--design", file, "--results", d.path + "/r.json"});
    const auto p = esegui_calc(args);
    EXPECT_EQ(2, p.status);
    EXPECT_EQ("", p.out);  // nothing was calculated
    EXPECT_NE(std::string::npos, p.err.find(file + ": " + c.messaggio)) << p.err;
    EXPECT_FALSE(fs::exists(d.path + "/r.json"));
  }
  const auto mancante = esegui_calc({"--design", "/nonexistent/p.json"});
  EXPECT_EQ(2, mancante.status);
  EXPECT_NE(std::string::npos, mancante.err.find("/nonexistent/p.json: No such file or directory"));
}

}  // namespace
