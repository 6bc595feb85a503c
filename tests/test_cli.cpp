// quorvex-calc as a process: its interface, exit statuses, report bytes, pictures and output faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "pdf_text.h"

namespace {

using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using quorvex_test::Processo;

// A fresh folder for the files a test lets the program write, removed with what it holds.
class Cartella {
 public:
  Cartella() : path_(quorvex_test::cartella_temporanea()) {}
  ~Cartella() {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(path_.c_str());
  }
  std::string file(const char* nome) { return files_.emplace_back(path_ + "/" + nome); }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Runs with standard output on the file `path` (not captured).
Processo esegui_su(const std::vector<std::string>& args, const char* path) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  Processo p = esegui_calc(args, {}, fd);
  if (fd >= 0) close(fd);
  return p;
}

const std::vector<std::string>& esempio = quorvex_test::esempio_estivo;

std::vector<std::string> con(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Cli, HelpExplainsEveryOption) {
  const Processo e = esegui_calc({"--help"});
  EXPECT_EQ(0, e.status);
  for (const char* o : {"--size", "--png", "--svg", "--ops", "--occupanti", "--t-esterna", "--ur-esterna",
                        "--u-medio", "--sup-disp", "--rad-sol", "--altre-fonti", "Exit status"})
    EXPECT_NE(std::string::npos, e.out.find(o)) << o;
}

TEST(Cli, ValuesThatLookLikeQtOptionsAreFieldTexts) {
  // Before: Qt took "-qmljsdebugger=0", "-reverse" or "-platform" as options of its own and removed them,
  // so the field option lost its value and the run ended as a usage error.
  Cartella d;
  const std::string png = d.file("c.png");
  const struct {
    const char* valore;
    bool immagine;  // with --png the tool starts Qt's GUI application, which takes more options
  } casi[] = {
      {"-qmljsdebugger=0", false}, {"-qmljsdebugger=0", true}, {"-reverse", true}, {"-platform", true}};
  for (const auto& c : casi) {
    SCOPED_TRACE(std::string(c.valore) + (c.immagine ? " with --png" : ""));
    std::vector<std::string> args = esempio;
    args[3] = c.valore;  // --t-esterna
    if (c.immagine) args = con(args, {"--png", png});
    const Processo p = esegui_calc(args);
    EXPECT_EQ(1, p.status);
    EXPECT_EQ(
        "quorvex-calc: --t-esterna: Could not convert variant of type (String) into type (Double) (the "
        "text is '" +
            std::string(c.valore) + "')\n",
        p.err);
  }
  EXPECT_EQ(std::string::npos, esegui_calc({"--help"}).out.find("--help-all"));
}

TEST(Cli, ExampleReportsInTheFinalForm) {
  const Processo e = esegui_calc(esempio);
  EXPECT_EQ(0, e.status) << e.err;
  EXPECT_EQ("", e.err);
  EXPECT_EQ(0u, e.out.find(
                    "portata di ventilazione:  1.00000000000000E-0002\r\ntaex:  3.00000000000000E+0001\r\n"));
  EXPECT_TRUE(e.out.ends_with("potenza da lampade: 100  EPill:  2.77777777777778E+0002\r\n"));
}

// --help says a field not given stops the calculation as an empty field would: the same report lines, the
// same message, the same status, for each of the seven fields; what follows the message says which it was.
TEST(Cli, AFieldNotGivenStopsAsAnEmptyOne) {
  for (std::size_t i = 0; i < esempio.size(); i += 2) {
    SCOPED_TRACE(esempio[i]);
    std::vector<std::string> senza = esempio;
    senza.erase(senza.begin() + static_cast<std::ptrdiff_t>(i),
                senza.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    std::vector<std::string> vuoto = esempio;
    vuoto[i + 1] = "";
    const Processo a = esegui_calc(senza);
    const Processo b = esegui_calc(vuoto);
    EXPECT_EQ(1, a.status);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    const std::string messaggio = a.err.substr(0, a.err.find(" (not given: "));
    ASSERT_NE(a.err, messaggio);
    EXPECT_EQ(messaggio + " (not given: the field keeps its initial text 'Edit" + std::to_string(i / 2 + 1) +
                  "')\n",
              a.err);
    EXPECT_EQ(messaggio + " (the text is '')\n", b.err);
    EXPECT_NE(std::string::npos, a.err.find("Could not convert variant of type (String)")) << a.err;
  }
}

TEST(Cli, NoFieldsStopAtTheFirstConversion) {
  const Processo e = esegui_calc({});
  EXPECT_EQ(1, e.status);
  EXPECT_EQ("", e.out);
  EXPECT_EQ(
      "quorvex-calc: --occupanti: Could not convert variant of type (String) into type (Boolean) (not given: "
      "the field keeps its initial text 'Edit1')\n",
      e.err);
}

// A refused field is named by its option before the conversion's message, and its text after it; other stops
// name none.
TEST(Cli, AStopInAFieldNamesItsOption) {
  struct Caso {
    const char* opzione;
    const char* testo;
    const char* err;
  };
  const Caso casi[] = {
      {"--t-esterna", "trenta",
       "quorvex-calc: --t-esterna: Could not convert variant of type (String) into type (Double) (the text "
       "is "
       "'trenta')\n"},
      {"--altre-fonti", "1e400",
       "quorvex-calc: --altre-fonti: Overflow while converting variant of type (String) into type "
       "(Double) (the text is '1e400')\n"},
      {"--occupanti", "2147483648",
       "quorvex-calc: --occupanti: Overflow while converting variant of type (String) into type (Integer) "
       "(the "
       "text is '2147483648')\n"},
      {"--t-esterna", "55",
       "quorvex-calc: Temperature 55 \xC2\xB0"
       "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
       "C)\n"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    std::vector<std::string> args = esempio;
    const auto it = std::find(args.begin(), args.end(), c.opzione);
    ASSERT_NE(args.end(), it);
    *(it + 1) = c.testo;
    const Processo e = esegui_calc(args);
    EXPECT_EQ(1, e.status);
    EXPECT_EQ(c.err, e.err);
  }
}

TEST(Cli, UsageErrorsExitWithTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                               {"--size", "0x10"},
                                               {"--size", "abc"},
                                               // each side overflowed an int while it was read
                                               {"--size", "99999999999x1"},
                                               {"--size", "1x99999999999"},
                                               {"stray"},
                                               {"--occupanti"}}) {
    const Processo e = esegui_calc(args);
    EXPECT_EQ(2, e.status) << args[0];
    EXPECT_EQ("", e.out);
    EXPECT_NE("", e.err);
  }
}

TEST(Cli, OutputFaultsAreReportedNotFatal) {
  const Processo pieno = esegui_su(esempio, "/dev/full");
  EXPECT_EQ(1, pieno.status);
  EXPECT_NE(std::string::npos, pieno.err.find("Disk full")) << pieno.err;
  // Started without a standard output, the report fails at its first write with the bad-descriptor error
  // (the first file Qt opened took descriptor 1 and the report went into it: "I/O error 22").
  const Processo chiuso = esegui_calc(esempio, {}, quorvex_test::uscita_chiusa);
  EXPECT_EQ(1, chiuso.status);
  EXPECT_EQ(0, chiuso.segnale);
  EXPECT_EQ("quorvex-calc: I/O error 9\n", chiuso.err);
}

TEST(Cli, TextsThatCannotBeWrittenSayWhy) {
  // --help and --version to a full or a closed standard output exited 1 without a word; the rooms table to
  // a closed one exited 0 and said nothing.
  const std::vector<std::string> stanze =
      con({"--rooms", QUORVEX_EXAMPLES "/rooms.csv"}, {"--t-esterna", "30", "--ur-esterna", "60"});
  const struct {
    std::vector<std::string> argomenti;
    const char* testo;
  } testi[] = {{{"--help"}, "help text"}, {{"--version"}, "version"}, {stanze, "table"}};
  for (const auto& t : testi) {
    SCOPED_TRACE(t.argomenti[0]);
    const Processo pieno = esegui_su(t.argomenti, "/dev/full");
    EXPECT_EQ(1, pieno.status);
    EXPECT_EQ("quorvex-calc: cannot write the " + std::string(t.testo) +
                  " to standard output: No space left on device\n",
              pieno.err);
    const Processo chiuso = esegui_calc(t.argomenti, {}, quorvex_test::uscita_chiusa);
    EXPECT_EQ(1, chiuso.status);
    EXPECT_EQ("quorvex-calc: cannot write the " + std::string(t.testo) +
                  " to standard output: Bad file descriptor\n",
              chiuso.err);
  }
}

TEST(Cli, ItalianLocaleTakesTheComma) {
  // Qt reads the locale's name from the environment itself and carries its own locale data, so this needs no
  // Italian locale installed on the system: the case runs everywhere and must never become a skip.
  const std::vector<std::string> it = {"LC_ALL=it_IT.UTF-8"};
  std::vector<std::string> virgola = esempio;
  virgola[7] = "0,5";
  const Processo ok = esegui_calc(virgola, it);
  EXPECT_EQ(0, ok.status) << ok.err;
  const Processo punto = esegui_calc(esempio, it);
  EXPECT_EQ(1, punto.status);
  EXPECT_NE(std::string::npos, punto.err.find("into type (Double)")) << punto.err;
}

TEST(Cli, OpsListThePaintThenTheCalculation) {
  Cartella dir;
  const std::string ops = dir.file("ops.txt");
  const Processo e = esegui_calc(con(esempio, {"--ops", ops}));
  ASSERT_EQ(0, e.status) << e.err;
  const std::string testo = leggi_file(ops);
  EXPECT_EQ(0u, testo.find("# paint\npen 0 0 0\nmove 37 28\nline 711 28\n"));
  const std::size_t calcola = testo.find("# calcola\n");
  ASSERT_NE(std::string::npos, calcola);
  EXPECT_EQ(calcola + 10, testo.find("pen 255 255 255\n", calcola));
  EXPECT_NE(std::string::npos,
            testo.find("text 470 580 0 portata di ventilazione [g/s]: \ntext 610 580 0 10\n"));
  EXPECT_NE(std::string::npos, testo.find(" -605 "));
}

TEST(Cli, PicturesAreWrittenAlsoWhenTheCalculationStops) {
  Cartella dir;
  const std::string png = dir.file("chart.png");
  const std::string svg = dir.file("chart.svg");
  const Processo e = esegui_calc({"--occupanti", "2", "--png", png, "--svg", svg, "--size", "400x500"});
  EXPECT_EQ(1, e.status);
  const std::string png_bytes = leggi_file(png);
  const std::string svg_bytes = leggi_file(svg);
  EXPECT_EQ(0u, png_bytes.find("\x89PNG"));
  EXPECT_NE(std::string::npos, svg_bytes.find("<svg"));
  const Processo bad = esegui_calc(con(esempio, {"--png", "/nonexistent-dir/x.png"}));
  EXPECT_EQ(1, bad.status);
  EXPECT_NE(std::string::npos, bad.err.find("/nonexistent-dir/x.png"));
}

// quorvex-calc draws on the offscreen platform whatever QT_QPA_PLATFORM names: under "minimal", a platform
// with no fonts, the pictures and the sheet are byte for byte those of offscreen, text included. Before:
// every character was an empty box and the sheet had no text, with exit 0.
TEST(Cli, PicturesAreTheSameWhateverPlatformIsNamed) {
  const quorvex_test::CartellaDiProva d;
  std::vector<std::string> file[2];
  for (int i = 0; i < 2; ++i) {
    const char* piattaforma = i == 0 ? "offscreen" : "minimal";
    SCOPED_TRACE(piattaforma);
    for (const char* nome : {".png", ".svg", ".pdf"}) file[i].push_back(d.path + "/" + piattaforma + nome);
    // Through env, which sets the variable over the one the tests run with.
    const Processo p = quorvex_test::esegui(
        "/usr/bin/env",
        con({std::string("QT_QPA_PLATFORM=") + piattaforma, "SOURCE_DATE_EPOCH=1700000000", QUORVEX_CALC},
            con(esempio, {"--png", file[i][0], "--svg", file[i][1], "--sheet", file[i][2]})));
    EXPECT_EQ(0, p.status) << p.err;
  }
  for (std::size_t k = 0; k < file[0].size(); ++k) {
    SCOPED_TRACE(file[1][k]);
    EXPECT_FALSE(leggi_file(file[0][k]).empty());
    EXPECT_EQ(leggi_file(file[0][k]), leggi_file(file[1][k]));
  }
  EXPECT_NE(std::string::npos,
            quorvex_test::comando("pdftotext '" + file[1][2] + "' -").find("Relazione di calcolo"));
}

// Without a font that draws letters (fontconfig given no font folder) no picture or sheet is written: the
// run stops before it starts and says why. A run without pictures needs no font. Before: pictures and
// sheets with an empty box for every character, and exit 0.
TEST(Cli, WithoutAFontNoPictureIsWritten) {
  const quorvex_test::CartellaDiProva d;
  const std::string senza_font = "FONTCONFIG_FILE=" + d.scrivi("fonts.conf",
                                                               "<?xml version=\"1.0\"?>\n"
                                                               "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                                               "<fontconfig></fontconfig>\n");
  const std::string rooms = QUORVEX_EXAMPLES "/rooms.csv";
  const std::string uscita = d.path + "/uscita";
  const std::vector<std::string> casi[] = {
      con(esempio, {"--png", uscita}),         con(esempio, {"--svg", uscita}),
      con(esempio, {"--sheet", uscita}),       {"--rooms", rooms, "--png-dir", uscita},
      {"--rooms", rooms, "--svg-dir", uscita}, {"--rooms", rooms, "--sheet-dir", uscita},
  };
  for (const auto& args : casi) {
    SCOPED_TRACE(args[args.size() - 2]);
    const Processo p = esegui_calc(args, {senza_font});
    EXPECT_EQ(1, p.status);
    EXPECT_EQ(
        "quorvex-calc: no font to draw text with (fontconfig finds none): no picture or sheet is written; "
        "install fonts, such as the package fonts-dejavu-core\n",
        p.err);
    EXPECT_EQ("", p.out);
    EXPECT_FALSE(std::filesystem::exists(uscita));
  }
  const Processo testo = esegui_calc(con(esempio, {"--results", uscita}), {senza_font});
  EXPECT_EQ(0, testo.status) << testo.err;
  EXPECT_NE(std::string::npos, testo.out.find("EPill:  2.77777777777778E+0002")) << testo.out;
}

// Each usage error names the option and why, and where two apply the command line says the one it checks
// first: the words, then the values (the client size before the options' texts), the mode and the options
// it does not take, the choices, the outputs' names, the shard. None of these runs anything or reads a
// file, so the names need not exist.
TEST(Cli, UsageErrorsNameTheOptionInTheOrderTheyAreChecked) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } casi[] = {
      {{"stray"},
       "quorvex-calc: unexpected argument 'stray'\nTry 'quorvex-calc --help' for more information.\n"},
      {{"--size", "3x"}, "quorvex-calc: invalid --size '3x': expected WxH with sides from 1 to 16384\n"},
      {{"--png", ""}, "quorvex-calc: --png: the value is empty; it must name a file\n"},
      {{"--report-dir", ""}, "quorvex-calc: --report-dir: the value is empty; it must name a folder\n"},
      // The size is read before the options' texts, and an empty name is refused before the mode is known.
      {{"--size", "abc", "--png", ""},
       "quorvex-calc: invalid --size 'abc': expected WxH with sides from 1 to 16384\n"},
      {{"--png", "", "--rooms", "r.csv"}, "quorvex-calc: --png: the value is empty; it must name a file\n"},
      {{"--weather", "w.epw", "--png", "p.png"},
       "quorvex-calc: --png does not apply to a year of hours (--weather)\n"},
      {{"--hourly", "h.csv"}, "quorvex-calc: --hourly needs --weather\n"},
      {{"--out", "o.csv"}, "quorvex-calc: --out needs --rooms\n"},
      {{"--merge", "x", "--jobs", "2"},
       "quorvex-calc: --jobs does not apply to --merge, which takes what the shards ran\n"},
      {{"--merge", "x", "--t-esterna", "3", "--weather", "w.epw"},
       "quorvex-calc: --weather does not apply to --merge, which takes what the shards ran\n"},
      {{"--merge", "x", "--occupanti", "2"},
       "quorvex-calc: --occupanti does not apply to --merge, which takes what the shards ran\n"},
      {{"--merge"}, "quorvex-calc: --merge needs the shards: their result files, manifests or folders\n"},
      {{"--weather", "w.epw", "--t-esterna", "3"},
       "quorvex-calc: --t-esterna is not used with --weather: the weather file gives the outdoor temperature "
       "of "
       "every hour\n"},
      {{"--weather", "w.epw", "--ur-esterna", "3"},
       "quorvex-calc: --ur-esterna is not used with --weather: the weather file gives the outdoor relative "
       "humidity of every hour\n"},
      {{"--weather", "w.epw", "--massa", "media"},
       "quorvex-calc: --massa needs --sup-pavimento (the floor area, m2)\n"},
      {{"--sheet-appendix"}, "quorvex-calc: --sheet-appendix needs --sheet\n"},
      {{"--rooms", "r.csv", "--sheet-appendix"}, "quorvex-calc: --sheet-appendix needs --sheet-dir\n"},
      {{"--rooms", "r.csv", "--jobs", "0"},
       "quorvex-calc: invalid --jobs '0': expected a whole number from 1 to 1024\n"},
      {{"--rooms", "r.csv", "--csv", "excel"},
       "quorvex-calc: invalid --csv 'excel': expected standard or excel-it\n"},
      {{"--weather", "w.epw", "--hourly", "h.txt"},
       "quorvex-calc: invalid --hourly 'h.txt': the name must end in .csv\n"},
      {{"--weather", "w.epw", "--year-png", "y.jpg"},
       "quorvex-calc: invalid --year-png 'y.jpg': the name must end in .png\n"},
      {{"--rooms", "r.csv", "--out", "o.txt"},
       "quorvex-calc: invalid --out 'o.txt': the name must end in .csv or .json\n"},
      // The result file's name is checked before the shard that goes beside it.
      {{"--rooms", "r.csv", "--out", "o.txt", "--shard", "1/2"},
       "quorvex-calc: invalid --out 'o.txt': the name must end in .csv or .json\n"},
      {{"--rooms", "r.csv", "--out", "o.csv", "--shards", "3"}, "quorvex-calc: --shards needs --shard env\n"},
      {{"--rooms", "r.csv", "--shard", "1/2"},
       "quorvex-calc: --shard needs --out: the shard's results and manifest go beside it, for --merge\n"},
      {{"--rooms", "r.csv", "--out", "o.csv", "--shard", "3/2"},
       "quorvex-calc: invalid --shard '3/2': expected K/N with 1 <= K <= N <= 1000000, or env\n"},
  };
  for (const auto& c : casi) {
    std::string riga;
    for (const std::string& a : c.args) riga += a + " ";
    SCOPED_TRACE(riga);
    const Processo e = esegui_calc(c.args);
    EXPECT_EQ(2, e.status);
    EXPECT_EQ("", e.out);
    EXPECT_EQ(c.err, e.err);
  }
}

}  // namespace
