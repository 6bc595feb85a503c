// --csv: every CSV file the program writes in the convention asked, read back with a reader of that
// convention and of the other one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_process.h"
#include "table_lines.h"

namespace {

using quorvex_test::con;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using quorvex_test::righe;
using Cartella = quorvex_test::CartellaDiProva;

const std::string venezia = QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw";
const std::vector<std::string> stanza = {"--occupanti",   "2", "--u-medio",  "0.5",    "--sup-disp", "100",
                                         "--altre-fonti", "0", "--aperture", "S=2 E=1"};
const std::string bom = "\xEF\xBB\xBF";

// The cells of a line as a reader of the convention (`delimitatore`, `decimale`) takes them: quoted cells
// whole and unquoted, numbers with the decimal mark turned into a point, so that the two conventions compare.
std::vector<std::string> letti(const std::string& riga, char delimitatore, char decimale) {
  std::vector<std::string> c(1);
  bool tra_virgolette = false;
  for (const char ch : riga) {
    if (ch == '"') {
      tra_virgolette = !tra_virgolette;
      c.back() += ch;
    } else if (ch == delimitatore && !tra_virgolette) {
      c.emplace_back();
    } else {
      c.back() += ch;
    }
  }
  for (std::string& cella : c) {
    if (cella.size() >= 2 && cella.front() == '"' && cella.back() == '"') {
      std::string t;
      for (std::size_t i = 1; i + 1 < cella.size(); ++i) {
        t += cella[i];
        if (cella[i] == '"') ++i;  // "" stands for "
      }
      cella = t;
      continue;
    }
    const bool numero = !cella.empty() && cella.find_first_not_of("0123456789+-eE.,") == std::string::npos;
    if (numero && decimale != '.') std::replace(cella.begin(), cella.end(), decimale, '.');
  }
  return c;
}

// Every line of two files, each read in its own convention, holds the same cells; each file's lines end in
// CR LF, and the Italian one starts with the byte-order mark.
void stesse_celle(const std::string& standard, const std::string& italiano) {
  ASSERT_FALSE(standard.starts_with(bom));
  ASSERT_TRUE(italiano.starts_with(bom));
  const std::vector<std::string> a = righe(standard), b = righe(italiano.substr(bom.size()));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 1u);
  for (const std::string* t : {&standard, &italiano}) {
    std::size_t lf = 0, crlf = 0;
    for (std::size_t i = 0; i < t->size(); ++i) {
      if ((*t)[i] != '\n') continue;
      ++lf;
      if (i > 0 && (*t)[i - 1] == '\r') ++crlf;
    }
    EXPECT_EQ(lf, crlf);
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::vector<std::string> ca = letti(a[i], ',', '.'), cb = letti(b[i], ';', ',');
    ASSERT_EQ(ca, cb) << "line " << i + 1;
    // Read the other way, a line is not its cells: a spreadsheet of the other country would see one
    // cell, or numbers cut at their decimal mark.
    if (i > 0) {
      EXPECT_NE(ca, letti(b[i], ',', '.')) << "line " << i + 1;
    }
  }
}

TEST(CsvConvention, TheHourlyTableInEitherConvention) {
  Cartella d;
  const std::string std_csv = d.path + "/ore.csv", it = d.path + "/ore-it.csv", esplicito = d.path + "/s.csv";
  ASSERT_EQ(0, esegui_calc(con({"--weather", venezia, "--hourly", std_csv}, stanza)).status);
  ASSERT_EQ(0, esegui_calc(con({"--weather", venezia, "--hourly", it, "--csv", "excel-it"}, stanza)).status);
  ASSERT_EQ(
      0, esegui_calc(con({"--weather", venezia, "--hourly", esplicito, "--csv", "standard"}, stanza)).status);
  EXPECT_EQ(leggi_file(std_csv), leggi_file(esplicito));  // the default is the standard convention
  stesse_celle(leggi_file(std_csv), leggi_file(it));
}

TEST(CsvConvention, TheRoomsFilesFollowTheOptionOverTheRoomsFile) {
  Cartella d;
  const std::string virgola =
      d.scrivi("r.csv",
               "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,"
               "aperture\nUfficio,2,30,60,0.5,100,300,0,S=2\nSala; A,12,28,55,0.4,180,"
               "600,400,E=1.5\n");
  const std::string punto_e_virgola = d.scrivi(
      "p.csv",
      "nome;occupanti;t-esterna;ur-esterna;u-medio;sup-disp;rad-sol;altre-fonti;aperture\nUfficio;2;30;60;"
      "0,5;100;300;0;S=2\n\"Sala; A\";12;28;55;0,4;180;600;400;E=1,5\n");
  const auto out = [&](const std::string& rooms, const std::string& nome, std::vector<std::string> altro) {
    const std::string f = d.path + "/" + nome;
    const auto p = esegui_calc(con({"--rooms", rooms, "--out", f}, altro));
    EXPECT_EQ(0, p.status) << p.err;
    return leggi_file(f);
  };
  for (const bool anno : {false, true}) {
    SCOPED_TRACE(anno ? "rooms' years" : "rooms");
    const std::vector<std::string> w =
        anno ? std::vector<std::string>{"--weather", venezia} : std::vector<std::string>{};
    // Without --csv each file follows its rooms file; with it, the option, whatever the rooms file holds.
    const std::string std_da_virgola = out(virgola, "a.csv", w);
    const std::string it_da_punto = out(punto_e_virgola, "b.csv", w);
    EXPECT_EQ(it_da_punto, out(virgola, "c.csv", con(w, {"--csv", "excel-it"})));
    EXPECT_EQ(std_da_virgola, out(punto_e_virgola, "e.csv", con(w, {"--csv", "standard"})));
    stesse_celle(std_da_virgola, it_da_punto);
  }
  // The hourly tables of a rooms' years run follow --csv, each room's as its own year writes it.
  const std::string ore = d.path + "/ore", una = d.path + "/una.csv";
  ASSERT_EQ(0,
            esegui_calc({"--rooms", virgola, "--weather", venezia, "--hourly-dir", ore, "--csv", "excel-it"})
                .status);
  ASSERT_EQ(0, esegui_calc({"--weather", venezia, "--occupanti", "2", "--u-medio", "0.5", "--sup-disp", "100",
                            "--altre-fonti", "0", "--aperture", "S=2", "--hourly", una, "--csv", "excel-it"})
                   .status);
  EXPECT_EQ(leggi_file(una), leggi_file(ore + "/Ufficio.csv"));
}

TEST(CsvConvention, AnUnknownConventionIsAUsageError) {
  const auto p = esegui_calc(con({"--weather", venezia, "--hourly", "/tmp/x.csv", "--csv", "excel"}, stanza));
  EXPECT_EQ(2, p.status);
  EXPECT_NE(std::string::npos, p.err.find("invalid --csv 'excel': expected standard or excel-it")) << p.err;
  const auto q = esegui_calc({"--occupanti", "2", "--csv", "excel-it"});
  EXPECT_EQ(2, q.status);
  EXPECT_NE(std::string::npos, q.err.find("--csv")) << q.err;
}

}  // namespace
