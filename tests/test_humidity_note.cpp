// An outdoor humidity above 100 is read, as the calculation always read it, as a vapour pressure (the value
// / 100 in Pa), which is seldom what was meant: quorvex-calc says so on standard error, and a rooms table
// marks the row; the report on standard output stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "cli_process.h"

namespace {

using quorvex_test::esegui_calc;

TEST(HumidityNote, AboveAHundredIsSaidAndTheReportIsUnchanged) {
  const struct Caso {
    const char* ur;
    std::string err;  // what standard error says (the run ends normally)
  } casi[] = {
      // 150 / 100 = 1.5 Pa, divided by the saturation pressure at 30 °C: the humidity the cycle takes.
      {"150", "quorvex-calc: --ur-esterna 150 is read as a vapour pressure of 1.5 Pa\n"},
      {"2500", "quorvex-calc: --ur-esterna 2500 is read as a vapour pressure of 25 Pa\n"},
      // Exactly 100 is saturation, not a pressure; nothing is said.
      {"100", ""},
      {"60", ""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.ur);
    const std::vector<std::string> args = {"--occupanti",   "2",   "--t-esterna", "30",  "--ur-esterna", c.ur,
                                           "--u-medio",     "0.5", "--sup-disp",  "100", "--rad-sol",    "0",
                                           "--altre-fonti", "0"};
    const auto p = esegui_calc(args);
    EXPECT_EQ(0, p.status);
    EXPECT_EQ(c.err, p.err);
    // The report is the calculation's, with its own line for a humidity above 100.
    EXPECT_EQ(0u, p.out.find("portata di ventilazione:"));
    EXPECT_EQ(!c.err.empty(), p.out.find("  ps(taex): ") != std::string::npos);
  }
}

TEST(HumidityNote, TheRoomsTableMarksTheRowAndNamesTheRoom) {
  quorvex_test::CartellaDiProva d;
  const std::string stanze =
      d.scrivi("stanze.csv",
               "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n"
               "Secca,2,30,60,0.5,100,0,0\n"
               "Pressione,2,30,150,0.5,100,0,0\n");
  const auto p = esegui_calc({"--rooms", stanze});
  EXPECT_EQ(0, p.status) << p.err;
  EXPECT_NE(std::string::npos, p.out.find("\nSecca      ok  ")) << p.out;
  EXPECT_NE(std::string::npos, p.out.find("\nPressione  ok pv  ")) << p.out;
  EXPECT_EQ(
      "quorvex-calc: 1 of 2 rooms have an outdoor humidity above 100, read as a vapour pressure (esito \"ok "
      "pv\"):\n"
      "quorvex-calc: riga 3, Pressione: ur-esterna 150 is read as a vapour pressure of 1.5 Pa\n",
      p.err);
}

}  // namespace
