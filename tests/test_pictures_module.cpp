// quorvex-calc's pictures' module as a user's installation has it or lacks it: the program copied into a
// folder of its own (bin/), with the module in the library folder an installation puts it in, beside the
// program, missing, or a file that is not it. A run that draws finds it or stops with a message that names
// it; a run that draws nothing never needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"

namespace {

namespace fs = std::filesystem;
using quorvex_test::CartellaDiProva;
using quorvex_test::esegui;
using quorvex_test::leggi_file;
using quorvex_test::Processo;

const std::vector<std::string>& campi = quorvex_test::esempio_estivo;
const std::string venezia = QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw";
const std::string stanze = QUORVEX_EXAMPLES "/rooms.csv";

std::vector<std::string> con(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The module as the build made it, beside the program.
fs::path modulo_costruito() {
  return fs::path(QUORVEX_CALC).parent_path() / "quorvex-pictures.so";
}

// The file of a shared library this test process has loaded, from its map: zlib's, which the tests link.
fs::path libreria_caricata(const std::string& nome) {
  std::ifstream mappa("/proc/self/maps");
  for (std::string riga; std::getline(mappa, riga);) {
    const std::size_t inizio = riga.find('/');
    if (inizio != std::string::npos && riga.find("/" + nome, inizio) != std::string::npos)
      return riga.substr(inizio);
  }
  return {};
}

// An installation in a folder of its own: bin/quorvex-calc, and the module where `dove` says (or a file
// that is not it there).
enum class Modulo { installato, accanto, assente, non_una_libreria, altra_libreria };

struct Installazione {
  CartellaDiProva d;
  fs::path programma = fs::path(d.path) / "bin" / "quorvex-calc";
  fs::path modulo;

  explicit Installazione(Modulo dove) {
    fs::create_directories(programma.parent_path());
    fs::copy_file(QUORVEX_CALC, programma);
    const fs::path installato = programma.parent_path() / QUORVEX_PICTURES_FROM_BIN / "quorvex-pictures.so";
    modulo = dove == Modulo::installato ? installato : programma.parent_path() / "quorvex-pictures.so";
    if (dove == Modulo::assente) return;
    fs::create_directories(modulo.parent_path());
    if (dove == Modulo::non_una_libreria) {
      d.scrivi(fs::relative(modulo, d.path).string(), "not a shared library\n");
    } else if (dove == Modulo::altra_libreria) {
      // A shared library that loads, but is no pictures' module.
      fs::copy_file(libreria_caricata("libz.so"), modulo);
    } else {
      fs::copy_file(modulo_costruito(), modulo);
    }
  }
  Processo esegui(const std::vector<std::string>& args) const {
    return quorvex_test::esegui(programma.c_str(), args);
  }
};

// Every kind of output that draws, one run each: the chart, the sheet, a year's pictures, a rooms run's.
struct Disegno {
  const char* nome;
  std::vector<std::string> args;  // the output's path is the last argument but for a folder's
  bool cartella;                  // the output is a folder the run writes into
};

std::vector<Disegno> disegni(const std::string& uscita) {
  return {
      {"--png", con(campi, {"--png", uscita}), false},
      {"--svg", con(campi, {"--svg", uscita}), false},
      {"--sheet", con(campi, {"--sheet", uscita}), false},
      {"--year-png", con(campi, {"--weather", venezia, "--year-png", uscita}), false},
      {"--rooms --svg-dir", {"--rooms", stanze, "--svg-dir", uscita}, true},
  };
}

// Found where an installation puts it, and beside the program as in the build tree: every picture is
// written, the same bytes as the build's own program writes.
TEST(PicturesModule, FoundInstalledAndBesideTheProgram) {
  for (const Modulo dove : {Modulo::installato, Modulo::accanto}) {
    SCOPED_TRACE(dove == Modulo::installato ? "installed" : "beside");
    const Installazione inst(dove);
    const std::string uscita = inst.d.path + "/uscita.png";
    const Processo p = inst.esegui(con(campi, {"--png", uscita}));
    EXPECT_EQ(0, p.status) << p.err;
    EXPECT_EQ("", p.err);
    const std::string atteso = inst.d.path + "/atteso.png";
    const Processo q = quorvex_test::esegui_calc(con(campi, {"--png", atteso}));
    ASSERT_EQ(0, q.status) << q.err;
    EXPECT_EQ(leggi_file(atteso), leggi_file(uscita));
    EXPECT_EQ(q.out, p.out);
  }
}

// Missing, not a shared library, or a library that is not the module: a run that draws stops with exit 1
// before it writes anything and says which file it looked for and why; a run that draws nothing is as it
// always was.
TEST(PicturesModule, WithoutItARunThatDrawsStopsAndSaysWhy) {
  struct Caso {
    Modulo dove;
    const char* messaggio;  // how standard error begins; the file's path follows
  };
  const Caso casi[] = {
      {Modulo::assente, "quorvex-calc: cannot find the pictures' module quorvex-pictures.so (looked for "},
      {Modulo::non_una_libreria, "quorvex-calc: cannot load the pictures' module "},
      {Modulo::altra_libreria, "quorvex-calc: cannot load the pictures' module "},
  };
  ASSERT_FALSE(libreria_caricata("libz.so").empty());
  for (const Caso& c : casi) {
    const Installazione inst(c.dove);
    SCOPED_TRACE(c.messaggio);
    for (const Disegno& d : disegni(inst.d.path + "/uscita")) {
      SCOPED_TRACE(d.nome);
      const Processo p = inst.esegui(d.args);
      EXPECT_FALSE(p.segnale) << "killed by signal " << p.segnale;
      EXPECT_EQ(1, p.status);
      EXPECT_EQ(0u, p.err.find(c.messaggio)) << p.err;
      EXPECT_NE(std::string::npos, p.err.find(inst.modulo.string())) << p.err;
      EXPECT_EQ(1, std::count(p.err.begin(), p.err.end(), '\n')) << p.err;
      EXPECT_EQ("", p.out);
      EXPECT_FALSE(fs::exists(inst.d.path + "/uscita"));
    }
    // Without pictures: the report, the year's summary and the rooms' table as the build's program gives.
    const std::vector<std::string> senza[] = {
        campi, {"--version"}, con(campi, {"--weather", venezia}), {"--rooms", stanze}};
    for (const auto& args : senza) {
      SCOPED_TRACE(args.front());
      const Processo p = inst.esegui(args);
      const Processo atteso = quorvex_test::esegui_calc(args);
      EXPECT_EQ(atteso.status, p.status) << p.err;
      EXPECT_EQ(atteso.out, p.out);
      EXPECT_EQ(atteso.err, p.err);
    }
  }
}

}  // namespace
