// Whole reports: one "Calcola" through the core with the report in memory, compared byte for byte (CR LF
// line ends included) with a report kept in tests/data. A change anywhere in the report, a label, a digit
// or a line end, fails here with the first line that differs.
//
// The kept reports were written by quorvex-calc with the same field texts; the README's worked example is
// the summer one. The intermediate case types its reals with a decimal comma under injected separators, as
// an Italian user would, so the conversions' locale path is part of the whole report too.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "clic.h"
#include "core/chart/recording_canvas.h"
#include "core/report/calc_error.h"

#ifndef QUORVEX_TEST_DATA
#error "QUORVEX_TEST_DATA must name the folder of the kept reports"
#endif

namespace quorvex {
namespace {

std::string leggi(const std::string& nome) {
  std::ifstream in(std::string(QUORVEX_TEST_DATA) + "/" + nome, std::ios::binary);
  std::ostringstream testo;
  testo << in.rdbuf();
  return testo.str();
}

// The 1-based number of the first line where the two reports differ, and both versions of it.
std::string prima_differenza(const std::string& atteso, const std::string& ottenuto) {
  std::istringstream a(atteso), b(ottenuto);
  std::string la, lb;
  for (int riga = 1;; ++riga) {
    const bool ha_a = static_cast<bool>(std::getline(a, la));
    const bool ha_b = static_cast<bool>(std::getline(b, lb));
    if (!ha_a && !ha_b) return "no line differs (a difference in the last line end)";
    if (ha_a != ha_b || la != lb)
      return "line " + std::to_string(riga) + "\n  expected: " + la + "\n  actual:   " + lb;
  }
}

struct Caso {
  const char* file;  // the kept report in tests/data
  Campi campi;
  Separators separatori;
};

// Names the case by its file in failure messages, instead of a dump of its bytes.
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.file;
}

class WholeReport : public ::testing::TestWithParam<Caso> {};

TEST_P(WholeReport, MatchesTheKeptReportByteForByte) {
  const Caso& c = GetParam();
  const std::string atteso = leggi(c.file);
  ASSERT_FALSE(atteso.empty()) << "missing kept report " << c.file;

  Clic clic;
  try {
    clic.calcola(c.campi, 748, 761, c.separatori);
  } catch (const CalcError& e) {
    FAIL() << "the calculation stopped: " << e.what();
  }
  EXPECT_TRUE(atteso == clic.sink.text) << prima_differenza(atteso, clic.sink.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeReport,
    ::testing::Values(
        // The README's worked example: summer regime, summer cycle.
        Caso{"report-estivo-30C.txt", {"2", "30", "60", "0.5", "100", "300", "0"}, Separators{}},
        // Winter regime, winter cycle, with other gains and a sunless winter day.
        Caso{"report-invernale-5C.txt", {"3", "5", "80", "0.8", "150", "50", "200"}, Separators{}},
        // Intermediate regime, typed with a decimal comma.
        Caso{"report-intermedio-23C5-virgola.txt",
             {"2", "23,5", "55", "0,5", "100", "300", "100"},
             Separators{",", "."}}),
    [](const ::testing::TestParamInfo<Caso>& caso) {
      const std::string nome = caso.param.file;
      std::string id;
      for (char ch : nome.substr(0, nome.find('.')))
        id += (std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
      return id;
    });

}  // namespace
}  // namespace quorvex
