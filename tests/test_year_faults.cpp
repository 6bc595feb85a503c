// A year fed what no sky and no room can give, through quorvex-calc as a user runs it: an aperture area
// that overflows the balance, a weather record brighter than the sun or a low sky that the model would make
// subtract light, text with control characters. Each ends with a clear message naming what is wrong, or with
// a year of finite, physical numbers.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "fuzz_invariants.h"
#include "table_lines.h"

namespace {

using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using Cartella = quorvex_test::CartellaDiProva;

const std::string venezia = QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw";

const std::vector<std::string> stanza = {"--occupanti", "2",   "--u-medio",     "0.5",
                                         "--sup-disp",  "100", "--altre-fonti", "0"};

using quorvex_test::celle;
using quorvex_test::con;
using quorvex_test::righe;

// The Venezia year with some of its fields changed: `modifiche` gives, per change, the record's index (0 on
// 1 January hour 1) or -1 for the LOCATION line, the field's index from 0 and its new text.
struct Modifica {
  int record, campo;
  std::string testo;
};

std::string venezia_con(const Cartella& d, const std::string& nome, const std::vector<Modifica>& modifiche) {
  std::vector<std::string> linee = righe(leggi_file(venezia));
  for (const Modifica& m : modifiche) {
    std::string& l = linee[m.record < 0 ? 0 : 8 + static_cast<std::size_t>(m.record)];
    std::vector<std::string> c = celle(l);
    c[static_cast<std::size_t>(m.campo)] = m.testo;
    l.clear();
    for (std::size_t i = 0; i < c.size(); ++i) l += (i ? "," : "") + c[i];
  }
  std::string testo;
  for (const std::string& l : linee) testo += l + "\r\n";
  return d.scrivi(nome, testo);
}

// The basis that runs the plant every hour, so that every hour shows its gain.
std::string continuo(const Cartella& d) {
  return d.scrivi("continuo.json", R"({"funzionamento": "continuo"})");
}

// The solar gains [W] of the hourly table, one per hour, 0 for the hours with the plant off.
std::vector<double> guadagni(const std::string& orario) {
  std::vector<double> g;
  const std::vector<std::string> r = righe(leggi_file(orario));
  for (std::size_t i = 1; i < r.size(); ++i) {
    const std::string c = celle(r[i]).at(6);
    g.push_back(c.empty() ? 0.0 : std::stod(c));  // an hour with the plant off shows none
  }
  return g;
}

// A word "inf" or "nan" (any case) standing alone or after a sign: how a non-finite number is spelt. The
// summary's Italian words (invernale, informazioni) hold "in" only inside a word.
bool numero_non_finito(const std::string& testo) {
  for (std::size_t i = 0; i + 3 <= testo.size(); ++i) {
    if (!quorvex::fuzz::spells_non_finite(testo.substr(i, 3))) continue;
    const bool inizio = i == 0 || !std::isalpha(static_cast<unsigned char>(testo[i - 1]));
    const bool fine = i + 3 == testo.size() || !std::isalpha(static_cast<unsigned char>(testo[i + 3]));
    if (inizio && fine) return true;
  }
  return false;
}

TEST(YearFaults, AnApertureAreaNoRoomHasIsRefusedNamingItsItem) {
  struct Caso {
    const char* aperture;
    const char* messaggio;
  };
  // 1e308 and 1e300 m2 once ran as good hours with an infinite or 60-digit energy, exit 0.
  const Caso casi[] = {
      {"S=1e308", "quorvex-calc: --aperture: area 1e308 in \"S=1e308\" is above 10000 m2\n"},
      {"S=1e300", "quorvex-calc: --aperture: area 1e300 in \"S=1e300\" is above 10000 m2\n"},
      {"S=2 E/30=10000.5", "quorvex-calc: --aperture: area 10000.5 in \"E/30=10000.5\" is above 10000 m2\n"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.aperture);
    Cartella d;
    const std::string orario = d.path + "/ore.csv", json = d.path + "/anno.json";
    const auto p = esegui_calc(
        con({"--weather", venezia, "--aperture", c.aperture, "--hourly", orario, "--results", json}, stanza));
    EXPECT_EQ(2, p.status);
    EXPECT_EQ(c.messaggio, p.err);
    EXPECT_EQ("", p.out);
    EXPECT_FALSE(std::filesystem::exists(orario));
    EXPECT_FALSE(std::filesystem::exists(json));
  }
}

TEST(YearFaults, TheLargestAreasGiveAFiniteYearInEveryOutput) {
  Cartella d;
  const std::string orario = d.path + "/ore.csv", json = d.path + "/anno.json", rapporto = d.path + "/r.txt";
  const auto p = esegui_calc(con({"--weather", venezia, "--aperture", "S=10000 E/30=10000 W/0=10000",
                                  "--hourly", orario, "--results", json, "--report", rapporto},
                                 stanza));
  ASSERT_EQ(0, p.status) << p.err;
  EXPECT_FALSE(numero_non_finito(p.out)) << p.out;
  EXPECT_FALSE(quorvex::fuzz::spells_non_finite(leggi_file(orario)));
  EXPECT_FALSE(quorvex::fuzz::spells_non_finite(leggi_file(json)));
  EXPECT_NE(std::string::npos, leggi_file(json).find("\"EP_BC_kWh\""));
  for (const double g : guadagni(orario)) ASSERT_TRUE(std::isfinite(g) && g >= 0) << g;
}

TEST(YearFaults, ALowBrightSkyNeverTakesLightAway) {
  // Hours 8 and 9 of 1 January as diffuse light only, 200 W/m2, with the sun at or below the horizon: the
  // sky's horizon band once gave a north facade -117 W and a roof light -386 W from one square metre.
  Cartella d;
  const std::vector<Modifica> alba = {{7, 13, "200"}, {7, 14, "0"}, {7, 15, "200"},
                                      {8, 13, "200"}, {8, 14, "0"}, {8, 15, "200"}};
  const std::string basso = venezia_con(d, "alba.epw", alba);
  // The same year at the poles' edge, where the sun stays low all year.
  std::vector<Modifica> nord = alba, sud = alba;
  nord.push_back({-1, 6, "89.9"});
  sud.push_back({-1, 6, "-89.9"});
  const std::string polo_nord = venezia_con(d, "nord.epw", nord);
  const std::string polo_sud = venezia_con(d, "sud.epw", sud);
  const std::string base = continuo(d);
  for (const std::string& meteo : {basso, polo_nord, polo_sud}) {
    for (const char* aperture : {"N=1", "W=1", "S/0=1", "E/120=1", "SE/170=1", "NW/60=1"}) {
      SCOPED_TRACE(meteo + " " + aperture);
      const std::string orario = d.path + "/ore.csv";
      const auto p = esegui_calc(
          con({"--weather", meteo, "--aperture", aperture, "--design", base, "--hourly", orario}, stanza));
      ASSERT_TRUE(p.status == 0 || p.status == 1) << p.err;
      const std::vector<double> g = guadagni(orario);
      ASSERT_EQ(8760u, g.size());
      // At most the sun outside the atmosphere (1415.2 W/m2 at most) and the ground's 0.2 of direct and
      // diffuse, each at most that too.
      for (std::size_t i = 0; i < g.size(); ++i) ASSERT_LE(g[i], 1415.2 * 1.4) << i;
      for (std::size_t i = 0; i < g.size(); ++i)
        ASSERT_TRUE(std::isfinite(g[i]) && g[i] >= 0) << i << " " << g[i];
      // At Venezia the sun of those hours is at most 1 and 8 degrees high: the sky gives at most 60 and 176
      // W/m2 of diffuse light then, so 200 is no light of the sky and counts as missing. A facade facing
      // the dawn once took 5726 W, then 1435 W, from that one square metre.
      if (meteo == basso) {
        EXPECT_EQ(0, g[7]);
        EXPECT_EQ(0, g[8]);
      }
    }
  }
}

TEST(YearFaults, AnIrradiationBeyondTheSunCountsAsMissing) {
  // 1 January hour 13: a direct normal above the 1415 W/m2 outside the atmosphere that day, a diffuse at
  // it plus a little, and on hour 14 a global horizontal beyond it. Each hour runs as if the value were
  // missing: the same table as the file with the missing-value code there.
  Cartella d;
  const std::string impossibile =
      venezia_con(d, "imp.epw", {{12, 14, "2000"}, {13, 15, "1416"}, {14, 13, "1500"}});
  const std::string mancante =
      venezia_con(d, "manc.epw", {{12, 14, "9999"}, {13, 15, "9999"}, {14, 13, "9999"}});
  const std::string base = continuo(d);
  std::string tabelle[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::string orario = d.path + "/ore" + std::to_string(k) + ".csv", json = d.path + "/anno.json";
    const auto p = esegui_calc(con({"--weather", k == 0 ? impossibile : mancante, "--aperture", "S=2 E=1",
                                    "--design", base, "--hourly", orario, "--results", json},
                                   stanza));
    ASSERT_TRUE(p.status == 0 || p.status == 1) << p.err;
    tabelle[k] = leggi_file(orario);
    const std::vector<std::string> s = righe(p.out);
    ASSERT_GT(s.size(), 2u);
    const QJsonObject meteo = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(json)))
                                  .object()
                                  .value(QStringLiteral("meteo"))
                                  .toObject();
    EXPECT_EQ(3, meteo.value(QStringLiteral("ore_irradiazione_mancante")).toInt());
    if (k == 0) {
      EXPECT_TRUE(s[1].ends_with(
          "8760 ore; irradiazione mancante in 3 ore (3 oltre quanto il cielo può dare nell'ora)"))
          << s[1];
      EXPECT_EQ(3, meteo.value(QStringLiteral("ore_irradiazione_impossibile")).toInt());
    } else {
      // Without an impossible value the summary and the JSON say what they always said.
      EXPECT_TRUE(s[1].ends_with("8760 ore; irradiazione mancante in 3 ore")) << s[1];
      EXPECT_FALSE(meteo.contains(QStringLiteral("ore_irradiazione_impossibile")));
    }
  }
  EXPECT_EQ(tabelle[1], tabelle[0]);
}

TEST(YearFaults, ControlCharactersOfFilesAndArgumentsReachNoTerminalRaw) {
  Cartella d;
  // An aperture cell with a terminal title sequence, one with a line break; a design cell with ESC.
  const std::string stanze = d.scrivi("stanze.csv",
                                      "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture\n"
                                      "U1,2,0.5,100,0,\"S=1\x1b]0;pwned\x07\"\n"
                                      "U2,2,0.5,100,0,\"S=1\nE=2\"\n");
  const std::string progetti = d.scrivi("progetti.csv",
                                        "nome,occupanti,u-medio,sup-disp,altre-fonti,design\n"
                                        "U3,2,0.5,100,0,\"x\x1b[2J.json\"\n");
  struct Caso {
    std::vector<std::string> argomenti;
    std::vector<std::string> attese;  // texts that standard output or error must hold, escaped
  };
  const Caso casi[] = {
      {{"--rooms", stanze, "--weather", venezia},
       {"U1      stop    aperture: area \"1\\x1B]0;pwned\\x07\" in \"S=1\\x1B]0;pwned\\x07\" is not a "
        "number\n",
        "U2      stop    aperture: \"S=1\\nE=2\" is not ORIENTATION[/TILT]=AREA\n"}},
      {{"--rooms", progetti, "--weather", venezia}, {"/x\\x1b[2J.json: "}},
      {con({"--weather", venezia, "--aperture", "S=1\x1b[31m"}, stanza), {"\"S=1\\x1B[31m\""}},
      {con({"--weather", d.path + "/no\x1b[31m.epw"}, stanza), {"/no\\x1b[31m.epw: "}},
      {con({"--weather", venezia, "--design", d.path + "/no\r\x1b[2K.json"}, stanza),
       {"/no\\r\\x1b[2K.json: "}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.argomenti.back());
    const auto p = esegui_calc(c.argomenti);
    EXPECT_NE(0, p.status);
    const std::string tutto = p.out + p.err;
    for (const std::string& a : c.attese) EXPECT_NE(std::string::npos, tutto.find(a)) << a << "\n" << tutto;
    for (const char ch : tutto) {
      const auto u = static_cast<unsigned char>(ch);
      ASSERT_TRUE(u >= 0x20 || ch == '\n') << static_cast<int>(u) << "\n" << tutto;
      ASSERT_NE(0x7F, u);
    }
  }
}

const std::vector<std::string> campi_singoli = {
    "--occupanti", "2",   "--t-esterna", "30",  "--ur-esterna",  "60", "--u-medio", "0.5",
    "--sup-disp",  "100", "--rad-sol",   "300", "--altre-fonti", "0"};

TEST(YearFaults, TwoOutputsOfOneFileAreRefusedNamingBoth) {
  // Each once ran to exit 0 with the last write winning: x.csv held only the report, p.png the JSON.
  struct Caso {
    std::vector<std::string> argomenti;  // "@/" stands for the case's folder
    std::string messaggio;               // after "quorvex-calc: ", the folder's path left out
  };
  const Caso casi[] = {
      {con({"--weather", venezia, "--hourly", "@/x.csv", "--report", "@/x.csv"}, stanza),
       "--hourly x.csv and --report x.csv are one file"},
      {con({"--weather", venezia, "--year-svg", "@/y.svg", "--results", "@/sub/../y.svg"}, stanza),
       "--results sub/../y.svg and --year-svg y.svg are one file"},
      {con({"--png", "@/p.png", "--results", "@/./p.png"}, campi_singoli),
       "--png p.png and --results ./p.png are one file"},
      {con({"--svg", "@/p.svg", "--ops", "@/p.svg"}, campi_singoli),
       "--ops p.svg and --svg p.svg are one file"},
      // Two names of one existing file: a hard link.
      {con({"--svg", "@/a.svg", "--ops", "@/b.svg"}, campi_singoli),
       "--ops b.svg and --svg a.svg are one file"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.messaggio);
    Cartella d;
    std::filesystem::create_directory(d.path + "/sub");
    d.scrivi("a.svg", "old");
    std::filesystem::create_hard_link(d.path + "/a.svg", d.path + "/b.svg");
    std::vector<std::string> argomenti = c.argomenti;
    for (std::string& x : argomenti) {
      if (x.starts_with("@/")) x = d.path + x.substr(1);
    }
    const auto p = esegui_calc(argomenti);
    EXPECT_EQ(2, p.status);
    std::string err = p.err;
    for (std::size_t k; (k = err.find(d.path + "/")) != std::string::npos;) err.erase(k, d.path.size() + 1);
    EXPECT_EQ("quorvex-calc: " + c.messaggio + ": each output needs a file of its own\n", err);
    EXPECT_EQ("", p.out);
    // Nothing was written: the hard-linked file keeps what it held.
    EXPECT_EQ("old", leggi_file(d.path + "/a.svg"));
    for (const char* f : {"x.csv", "y.svg", "p.png", "p.svg"})
      EXPECT_FALSE(std::filesystem::exists(d.path + "/" + f));
  }
  // Two outputs to a device are two writers of it, not one file.
  const auto p = esegui_calc(con({"--svg", "/dev/null", "--ops", "/dev/null"}, campi_singoli));
  EXPECT_EQ(0, p.status) << p.err;
}

TEST(YearFaults, ARoomsFileThatWouldBeTheResultsFileStopsThatRoom) {
  // --out d/A.csv with --hourly-dir d: room A's hourly table once replaced the results (or they it).
  Cartella d;
  const std::string stanze =
      d.scrivi("stanze.csv", "nome,occupanti,u-medio,sup-disp,altre-fonti\nA,2,0.5,100,0\nB,2,0.5,100,0\n");
  const std::string out = d.path + "/d/A.csv";
  const auto p =
      esegui_calc({"--rooms", stanze, "--weather", venezia, "--out", out, "--hourly-dir", d.path + "/d"});
  EXPECT_EQ(1, p.status);
  EXPECT_EQ("quorvex-calc: cannot write " + out + ": it is the --out file\n", p.err);
  // The results are whole; room B has its hourly table.
  const std::vector<std::string> r = righe(leggi_file(out));
  ASSERT_EQ(3u, r.size());
  EXPECT_TRUE(r[0].starts_with("riga,nome,esito,")) << r[0];
  EXPECT_EQ(8761u, righe(leggi_file(d.path + "/d/B.csv")).size());
}

TEST(YearFaults, ANameThatIsNoUtf8IsTheFileOfItsBytes) {
  // "caf\xe9.epw" once read as "No such file or directory" with U+FFFD in its name, and --hourly
  // "nu/caf\xe9.csv" wrote "caf\xef\xbf\xbd.csv".
  Cartella d;
  std::filesystem::create_directory(d.path + "/nu");
  const std::string meteo = d.path + "/caf\xe9.epw";
  std::filesystem::copy_file(venezia, meteo);
  for (const char* lingua : {"LANG=C", "LANG=C.UTF-8"}) {
    SCOPED_TRACE(lingua);
    const std::string orario = d.path + "/nu/caf\xe9.csv";
    const auto p = esegui_calc(con({"--weather", meteo, "--hourly", orario}, stanza), {lingua, "LC_ALL="});
    ASSERT_EQ(0, p.status) << p.err;
    EXPECT_NE(std::string::npos, p.out.find("File meteo: " + d.path + "/caf\\xe9.epw, 8760 ore")) << p.out;
    EXPECT_EQ(8761u, righe(leggi_file(orario)).size());
    std::vector<std::string> nomi;
    for (const auto& f : std::filesystem::directory_iterator(d.path + "/nu"))
      nomi.push_back(f.path().filename());
    EXPECT_EQ(std::vector<std::string>{"caf\xe9.csv"}, nomi);
    std::filesystem::remove(orario);
  }
  // A missing one is named with its byte shown.
  const auto p = esegui_calc(con({"--weather", d.path + "/manca\xe9.epw"}, stanza));
  EXPECT_EQ(2, p.status);
  EXPECT_EQ("quorvex-calc: " + d.path + "/manca\\xe9.epw: No such file or directory\n", p.err);
  // A rooms run makes its folders and files of the bytes given.
  const std::string stanze =
      d.scrivi("st\xff.csv", "nome,occupanti,u-medio,sup-disp,altre-fonti\nA,2,0.5,100,0\n");
  const auto r = esegui_calc({"--rooms", stanze, "--weather", meteo, "--hourly-dir", d.path + "/ore\xff",
                              "--out", d.path + "/ore\xff/r\xe9.csv"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(8761u, righe(leggi_file(d.path + "/ore\xff/A.csv")).size());
  EXPECT_TRUE(leggi_file(d.path + "/ore\xff/r\xe9.csv").starts_with("riga,nome,esito,"));
}

TEST(YearFaults, AFolderThatCannotBeMadeSaysWhy) {
  Cartella d;
  d.scrivi("file", "x");
  std::filesystem::create_symlink("anello2", d.path + "/anello1");
  std::filesystem::create_symlink("anello1", d.path + "/anello2");
  const std::string stanze =
      d.scrivi("st.csv", "nome,occupanti,u-medio,sup-disp,altre-fonti\nA,2,0.5,100,0\n");
  const struct {
    const char* cartella;
    const char* motivo;
  } casi[] = {
      {"/file/ore", "Not a directory"},
      {"/anello1/ore", "Too many levels of symbolic links"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.cartella);
    const auto p =
        esegui_calc({"--rooms", stanze, "--weather", venezia, "--hourly-dir", d.path + c.cartella});
    EXPECT_EQ(1, p.status);
    EXPECT_EQ("quorvex-calc: cannot create the folder " + d.path + c.cartella + ": " + c.motivo + "\n",
              p.err);
  }
  // A link to a folder is that folder.
  std::filesystem::create_directory(d.path + "/vera");
  std::filesystem::create_symlink("vera", d.path + "/collegata");
  const auto p =
      esegui_calc({"--rooms", stanze, "--weather", venezia, "--hourly-dir", d.path + "/collegata"});
  EXPECT_EQ(0, p.status) << p.err;
  EXPECT_TRUE(std::filesystem::exists(d.path + "/vera/A.csv"));
}

TEST(YearFaults, ADeviceIsNoRoomsFile) {
  // /dev/zero was read to the 1 GiB bound before it was refused.
  for (const bool anno : {false, true}) {
    SCOPED_TRACE(anno);
    std::vector<std::string> argomenti = {"--rooms", "/dev/zero"};
    if (anno) argomenti = con(argomenti, {"--weather", venezia});
    const auto p = esegui_calc(argomenti);
    EXPECT_EQ(2, p.status);
    EXPECT_EQ("quorvex-calc: /dev/zero: a device, not a rooms file\n", p.err);
  }
}

TEST(YearFaults, NoFileGoesOutWithoutItsReport) {
  // With standard output closed, the single run once wrote its picture and the year all its files, as if
  // the run were whole. The single run's report keeps its own I/O error; the year says what it could not
  // write. Either then says that no file was written.
  Cartella d;
  const std::string png = d.path + "/p.png", json = d.path + "/r.json", orario = d.path + "/ore.csv";
  const std::string nessuno = "quorvex-calc: no file written: the report did not reach standard output\n";
  const struct {
    std::vector<std::string> argomenti;
    std::string errore;
  } casi[] = {
      {con({"--png", png, "--results", json}, campi_singoli), "quorvex-calc: I/O error 9\n" + nessuno},
      {con({"--weather", venezia, "--hourly", orario, "--results", json, "--year-png", png}, stanza),
       "quorvex-calc: cannot write the summary to standard output: Bad file descriptor\n" + nessuno},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.errore);
    const auto p = esegui_calc(c.argomenti, {}, quorvex_test::uscita_chiusa);
    EXPECT_EQ(0, p.segnale);
    EXPECT_EQ(1, p.status);
    EXPECT_EQ(c.errore, p.err);
    for (const std::string& f : {png, json, orario}) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  }
}

// A rooms run with pictures under a limit of its address space (ulimit -v), as a cluster's job limit sets
// it: 4 of 6 runs at 1 GB once ended in an abort (exit 134) with some of the pictures written, and tighter
// limits in a segmentation fault inside the charts. Now each run ends whole (exit 0, every file complete)
// or with the one message and exit 1, and never leaves a temporary file or a results file behind.
TEST(YearFaults, AMemoryLimitEndsARunWithItsMessageNotASignal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  Cartella d;
  std::string testo = "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture\n";
  for (int i = 0; i < 30; ++i)
    testo += "R" + std::to_string(i) + "," + std::to_string(1 + i % 5) + ",0.5," + std::to_string(60 + i) +
             ",0,S=" + std::to_string(1 + i % 4) + " E=1\n";
  const std::string stanze = d.scrivi("stanze.csv", testo);
  int interi = 0;
  for (const char* limite : {"1000000", "1000000", "300000", "300000", "250000", "250000", "230000"}) {
    SCOPED_TRACE(limite);
    const std::string svg = d.path + "/svg", png = d.path + "/png", out = d.path + "/out.csv";
    std::filesystem::remove_all(svg);
    std::filesystem::remove_all(png);
    std::filesystem::remove(out);
    const auto p = quorvex_test::esegui(
        "/bin/sh",
        {"-c", std::string("ulimit -v ") + limite + " && exec \"$0\" \"$@\"", QUORVEX_CALC, "--rooms", stanze,
         "--weather", venezia, "--jobs", "15", "--year-svg-dir", svg, "--year-png-dir", png, "--out", out},
        {}, quorvex_test::uscita_catturata, std::chrono::seconds(60));
    ASSERT_EQ(0, p.segnale) << p.err;
    if (p.status == 1) {
      EXPECT_EQ("quorvex-calc: not enough memory for this run\n", p.err);
      EXPECT_FALSE(std::filesystem::exists(out));
    } else {
      ++interi;
      ASSERT_EQ(0, p.status) << p.err;
      EXPECT_EQ(31u, righe(leggi_file(out)).size());
    }
    for (const std::string& cartella : {svg, png}) {
      if (!std::filesystem::exists(cartella)) continue;
      std::size_t n = 0;
      for (const auto& f : std::filesystem::directory_iterator(cartella)) {
        const std::string nome = f.path().filename();
        ASSERT_FALSE(nome.starts_with(".")) << "a temporary file left: " << nome;
        const std::string dati = leggi_file(f.path());
        if (cartella == svg) {
          EXPECT_TRUE(dati.ends_with("</svg>\n")) << nome;
        } else {
          EXPECT_EQ(std::string("IEND\xAE\x42\x60\x82", 8), dati.substr(dati.size() - 8)) << nome;
        }
        ++n;
      }
      if (p.status == 0) {
        EXPECT_EQ(30u, n);
      }
    }
  }
  // The loosest limits leave room for the whole run.
  EXPECT_GE(interi, 2);
}

TEST(YearFaults, ASheetIsTheSameFileInEveryTimeZone) {
  // With SOURCE_DATE_EPOCH the creation date kept the clock's form: "Z" in UTC, "+00'00'" elsewhere, so two
  // time zones gave two files. The zones are written as POSIX rules, which need no zone database.
  Cartella d;
  for (const bool anno : {false, true}) {
    SCOPED_TRACE(anno);
    std::string primo;
    for (const char* zona : {"TZ=UTC0", "TZ=CET-1CEST,M3.5.0,M10.5.0/3", "TZ=JST-9", "TZ=EST5EDT"}) {
      SCOPED_TRACE(zona);
      const std::string foglio = d.path + "/foglio.pdf";
      const auto p =
          esegui_calc(con({"--sheet", foglio}, anno ? con({"--weather", venezia}, stanza) : campi_singoli),
                      {zona, "SOURCE_DATE_EPOCH=1700000000"});
      ASSERT_EQ(0, p.status) << p.err;
      const std::string pdf = leggi_file(foglio);
      EXPECT_NE(std::string::npos, pdf.find("/CreationDate (D:20231114221320Z)"));
      if (primo.empty()) primo = pdf;
      EXPECT_TRUE(pdf == primo);
    }
  }
  // A date that cannot be read is said, and no sheet is made with today's instead.
  for (const char* data : {"SOURCE_DATE_EPOCH=yesterday", "SOURCE_DATE_EPOCH=-1", "SOURCE_DATE_EPOCH="}) {
    SCOPED_TRACE(data);
    const std::string foglio = d.path + "/altro.pdf";
    const auto p = esegui_calc(con({"--sheet", foglio}, campi_singoli), {data});
    EXPECT_EQ(2, p.status);
    EXPECT_EQ("quorvex-calc: SOURCE_DATE_EPOCH \"" + std::string(data).substr(18) +
                  "\" is not a count of seconds since 1970-01-01 (0 ... 253402300799)\n",
              p.err);
    EXPECT_FALSE(std::filesystem::exists(foglio));
  }
}

}  // namespace
