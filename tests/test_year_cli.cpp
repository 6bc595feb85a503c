// quorvex-calc --weather: a year of hours of one room and of a rooms file, as a user runs it on the shipped
// weather files: the summary, the hourly table that the months add up, the year's results and report, the
// options a year does not take, and the rooms' years the same for any number of jobs.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "files/rooms_csv.h"

namespace {

using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using Cartella = quorvex_test::CartellaDiProva;

const std::string venezia = QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw";
const std::string chicago = QUORVEX_EXAMPLES "/USA_IL_Chicago-OHare.725300_TMY3.epw";

// The worked example's room without its outdoor condition, with two facades of glass.
const std::vector<std::string> stanza = {"--occupanti",   "2", "--u-medio",  "0.5",    "--sup-disp", "100",
                                         "--altre-fonti", "0", "--aperture", "S=2 E=1"};

std::vector<std::string> con(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> righe(const std::string& testo) {
  std::vector<std::string> r;
  std::istringstream s(testo);
  for (std::string l; std::getline(s, l);) r.push_back(l.ends_with('\r') ? l.substr(0, l.size() - 1) : l);
  return r;
}

std::vector<std::string> celle(const std::string& riga) {
  std::vector<std::string> c;
  std::string cella;
  std::istringstream s(riga);
  while (std::getline(s, cella, ',')) c.push_back(cella);
  if (riga.ends_with(',')) c.emplace_back();
  return c;
}

TEST(YearCli, AYearOfEachShippedFileAddsUpItsHours) {
  for (const std::string& meteo : {venezia, chicago}) {
    SCOPED_TRACE(meteo);
    Cartella d;
    const std::string orario = (d.path + "/" + "ore.csv"), json = (d.path + "/" + "anno.json"),
                      rapporto = (d.path + "/" + "anno.txt");
    const auto p = esegui_calc(
        con({"--weather", meteo, "--hourly", orario, "--results", json, "--report", rapporto}, stanza));
    ASSERT_EQ(0, p.status) << p.err;
    EXPECT_EQ("", p.err);
    // The summary: where, the basis, the sizing, twelve months and the year, the peaks.
    const std::vector<std::string> s = righe(p.out);
    ASSERT_GT(s.size(), 20u);
    EXPECT_TRUE(s[0].starts_with("Anno tipo: ")) << s[0];
    for (const char* m : {"gen ", "giu ", "dic ", "anno "}) {
      bool trovato = false;
      for (const std::string& l : s) trovato = trovato || l.starts_with(m);
      EXPECT_TRUE(trovato) << m;
    }
    EXPECT_NE(std::string::npos, p.out.find("Picco della batteria calda: "));

    // The hourly table: a row per hour; the JSON's months are the sums of its rows.
    const std::vector<std::string> ore = righe(leggi_file(orario));
    ASSERT_EQ(8761u, ore.size());
    EXPECT_EQ(
        "mese,giorno,ora,impianto,taex_C,ur_frac,rad_sol_W,regime,ciclo,portata_tot_kg_s,carico_sens_W,pot_"
        "BC_W,"
        "pot_BF_W,EP_BC_W,EP_BF_W,EPill_W,esito",
        ore[0]);
    std::map<int, long double> ep, q_bc;
    std::map<int, int> accese;
    for (std::size_t i = 1; i < ore.size(); ++i) {
      const std::vector<std::string> c = celle(ore[i]);
      ASSERT_EQ(17u, c.size()) << ore[i];
      const int mese = std::stoi(c[0]);
      if (c[3] == "spento") {
        EXPECT_EQ("spento", c[16]);
        continue;
      }
      ++accese[mese];
      ASSERT_EQ("ok", c[16]) << ore[i];
      q_bc[mese] += std::strtod(c[11].c_str(), nullptr);
      ep[mese] += static_cast<long double>(std::strtod(c[13].c_str(), nullptr)) +
                  std::strtod(c[14].c_str(), nullptr) + std::strtod(c[15].c_str(), nullptr);
    }
    const QJsonObject anno = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(json))).object();
    const QJsonArray mesi = anno.value(QStringLiteral("mesi")).toArray();
    ASSERT_EQ(12, mesi.size());
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE(m);
      const QJsonObject o = mesi[m - 1].toObject();
      EXPECT_EQ(accese[m], o.value(QStringLiteral("ore_acceso")).toInt());
      // The hourly values are written in their shortest exact form, so their sum is the month's.
      EXPECT_EQ(static_cast<double>(q_bc[m] / 1000), o.value(QStringLiteral("Q_BC_kWh")).toDouble());
      EXPECT_NEAR(static_cast<double>(ep[m] / 1000), o.value(QStringLiteral("EP_kWh")).toDouble(),
                  1e-12 * o.value(QStringLiteral("EP_kWh")).toDouble());
    }
    // The report: the design cases once, without the typed outdoor condition, then each hour with the plant
    // on from its regime line to its lamp line.
    const std::string r = leggi_file(rapporto);
    EXPECT_TRUE(
        r.starts_with("portata di ventilazione:  1.00000000000000E-0002\r\ncalcolo pot_inst_neg con "))
        << r.substr(0, 120);
    std::size_t lampade = 0;
    for (std::size_t k = r.find("potenza da lampade: "); k != std::string::npos;
         k = r.find("potenza da lampade: ", k + 1))
      ++lampade;
    int tutte = 0;
    for (const auto& [m, n] : accese) tutte += n;
    EXPECT_EQ(static_cast<std::size_t>(tutte), lampade);
  }
}

TEST(YearCli, TheOptionsAYearDoesNotTakeAreUsageErrors) {
  struct Caso {
    std::vector<std::string> argomenti;
    std::string messaggio;
  };
  const Caso casi[] = {
      {con({"--weather", venezia, "--t-esterna", "30"}, stanza),
       "quorvex-calc: --t-esterna is not used with --weather: the weather file gives the outdoor temperature "
       "of "
       "every hour\n"},
      {con({"--weather", venezia, "--ur-esterna", "60"}, stanza),
       "quorvex-calc: --ur-esterna is not used with --weather: the weather file gives the outdoor relative "
       "humidity of every hour\n"},
      {con({"--weather", venezia, "--png", "x.png"}, stanza),
       "quorvex-calc: --png does not apply to a year of hours (--weather)\n"},
      {con({"--hourly", "x.csv", "--t-esterna", "30"}, stanza), "quorvex-calc: --hourly needs --weather\n"},
      {con({"--weather", venezia, "--hourly", "x.txt"}, stanza),
       "quorvex-calc: invalid --hourly 'x.txt': the name must end in .csv\n"},
      {con({"--weather", "/nonexistent.epw"}, stanza), ""},
      {con(con({"--weather", venezia}, stanza), {"--aperture", "XY=2"}),
       "quorvex-calc: --aperture: unknown orientation \"XY\" in \"XY=2\"\n"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.argomenti[1] + " " + c.argomenti[2]);
    const auto p = esegui_calc(c.argomenti);
    EXPECT_EQ(2, p.status) << p.err;
    if (!c.messaggio.empty()) {
      EXPECT_EQ(c.messaggio, p.err);
    } else {
      EXPECT_TRUE(p.err.starts_with("quorvex-calc: /nonexistent.epw: ")) << p.err;
    }
    EXPECT_EQ("", p.out);
  }
}

// Every room of a file a year, the apertures from its column; the table and the result files are the same
// for any number of jobs, and a room's year is the year of that room alone.
TEST(YearCli, TheRoomsYearsAreEachRoomsOwnForAnyJobs) {
  Cartella d;
  const std::string rooms = d.scrivi("stanze.csv",
                                     "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture\n"
                                     "Ufficio,2,0.5,100,0,S=2 E=1\n"
                                     "Aula,10,0.4,200,200,\"S=4,5 O/90=2\"\n"
                                     "Rotta,x,0.5,80,0,\n");
  std::string tabella, csv;
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string sotto = (d.path + "/" + std::string("j") + jobs);
    const auto p = esegui_calc({"--rooms", rooms, "--weather", venezia, "--jobs", jobs, "--out",
                                sotto + ".csv", "--hourly-dir", sotto});
    EXPECT_EQ(1, p.status) << p.err;
    EXPECT_NE(std::string::npos, p.err.find("riga 4, Rotta, occupanti: ")) << p.err;
    if (tabella.empty()) {
      tabella = p.out;
      csv = leggi_file(sotto + ".csv");
    }
    EXPECT_EQ(tabella, p.out);
    EXPECT_EQ(csv, leggi_file(sotto + ".csv"));
    // The room's hourly table is that of its own year.
    const auto sola =
        esegui_calc(con({"--weather", venezia, "--hourly", (d.path + "/" + "sola.csv")}, stanza));
    ASSERT_EQ(0, sola.status) << sola.err;
    EXPECT_EQ(leggi_file((d.path + "/" + "sola.csv")), leggi_file(sotto + "/Ufficio.csv"));
  }
  const std::vector<std::string> t = righe(tabella);
  ASSERT_EQ(5u, t.size()) << tabella;
  EXPECT_TRUE(t[1].starts_with("Ufficio  ok")) << t[1];
  EXPECT_TRUE(t[3].starts_with("Rotta    stop    occupanti: ")) << t[3];
  EXPECT_TRUE(t[4].starts_with("totale   2/3")) << t[4];
}

}  // namespace
