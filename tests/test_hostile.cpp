// Hostile input and output faults, through quorvex-calc as a process: whatever a user types and whatever
// state standard output is in, the tool ends with a complete report and exit 0, or with one clear message and
// exit 1; it never hangs, never dies by a signal and never prints a NaN or an infinity.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli_process.h"
#include "core/calculation/corsa.h"
#include "core/chart/recording_canvas.h"
#include "core/report/calc_error.h"
#include "core/report/output.h"
#include "fuzz_invariants.h"

namespace {

using namespace std::chrono_literals;

// The stop messages, shared with the fuzz targets.
const std::string kNoDouble{quorvex::fuzz::kNoDouble};
const std::string kOverflowDouble{quorvex::fuzz::kOverflowDouble};
const std::string kNoBoolean{quorvex::fuzz::kNoBoolean};
const std::string kOverflowInteger{quorvex::fuzz::kOverflowInteger};

std::string fuori_intervallo(const std::string& t) {
  return "Temperature " + t +
         " \xC2\xB0"
         "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
         "C)";
}

// The messages a calculation may stop with, when standard output works.
bool messaggio_noto(const std::string& m) {
  return quorvex::fuzz::known_calcola_stop(m);
}

// "nan" or "inf" in any case: the forms of a non-finite value. No label of the report contains either.
bool non_finito(const std::string& text) {
  return quorvex::fuzz::spells_non_finite(text);
}

// Complete lines only (every line feed ends a CR LF, and nothing follows the last one), except the items a
// stopping write statement wrote before the value that stopped it.
bool righe_complete(const std::string& report, bool fermo) {
  return quorvex::fuzz::complete_lines(report, fermo);
}

std::size_t righe(const std::string& report) {
  std::size_t n = 0;
  for (std::size_t p = report.find("\r\n"); p != std::string::npos; p = report.find("\r\n", p + 2)) ++n;
  return n;
}

// The last line of a report that ran to its end: the lighting part of the primary-energy demand.
bool report_completo(const std::string& report) {
  if (!report.starts_with("portata di ventilazione: ") || !report.ends_with("\r\n")) return false;
  const std::size_t inizio = report.rfind("\r\n", report.size() - 3);
  return report.compare(inizio == std::string::npos ? 0 : inizio + 2, 32,
                        "potenza da lampade: 100  EPill: ") == 0;
}

using quorvex_test::attendi;
using quorvex_test::avvia_calc;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using quorvex_test::limite_esecuzione;
using quorvex_test::Processo;

enum Campo { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7 };

const char* opzione(Campo c) {
  static const char* const nomi[] = {"--occupanti", "--t-esterna", "--ur-esterna", "--u-medio",
                                     "--sup-disp",  "--rad-sol",   "--altre-fonti"};
  return nomi[c];
}

// The seven fields of the documented example (2 occupants, 30 °C, 60 %, U 0.5, 100 m2, 300 W, 0 W), with
// some replaced.
std::vector<std::string> argomenti(const std::vector<std::pair<Campo, std::string>>& modifiche,
                                   const char* size) {
  std::string valori[] = {"2", "30", "60", "0.5", "100", "300", "0"};
  for (const auto& [campo, testo] : modifiche) valori[campo] = testo;
  std::vector<std::string> args;
  for (int c = Edit1; c <= Edit7; ++c) {
    args.push_back(opzione(static_cast<Campo>(c)));
    args.push_back(valori[c]);
  }
  if (size) {
    args.push_back("--size");
    args.push_back(size);
  }
  return args;
}

// What a case must end with.
struct Atteso {
  enum Tipo { kCompleto, kFermo, kUnoDeiDue } tipo;
  std::string messaggio;  // kFermo: the exact stop message
  int righe = -1;         // kFermo: the report lines written before the stop, -1 when not fixed
};
Atteso completo() {
  return {Atteso::kCompleto, {}, -1};
}
Atteso fermo(std::string messaggio, int righe = -1) {
  return {Atteso::kFermo, std::move(messaggio), righe};
}
// Values far outside any room: the run may end or stop with one of the known messages, but cleanly.
Atteso uno_dei_due() {
  return {Atteso::kUnoDeiDue, {}, -1};
}

struct Caso {
  const char* nome;
  std::vector<std::pair<Campo, std::string>> campi;
  Atteso atteso;
  const char* size = nullptr;
  std::vector<std::string> env = {};
};

// The report lines written before each field is converted: none before Edit1, the flow line before Edit2,
// the flow and "taex" lines before Edit3 ... Edit7.
int righe_prima(Campo c) {
  return c == Edit1 ? 0 : c == Edit2 ? 1 : 2;
}

std::vector<Caso> casi_ostili() {
  // Qt reads the locale's name from the environment itself and carries its own locale data, so the Italian
  // cases need no Italian locale installed on the system: they run everywhere and must never become skips.
  const std::string it = "LC_ALL=it_IT.UTF-8";
  std::vector<Caso> casi = {
      // Empty and blank fields: no number for either conversion.
      {"empty occupants", {{Edit1, ""}}, fermo(kNoBoolean, 0)},
      {"blank occupants", {{Edit1, "   "}}, fermo(kNoBoolean, 0)},
      {"empty temperature", {{Edit2, ""}}, fermo(kNoDouble, 1)},
      {"blank other gains", {{Edit7, "  "}}, fermo(kNoDouble, 2)},
      // Letters.
      {"letters in occupants", {{Edit1, "abc"}}, fermo(kNoBoolean, 0)},
      {"letters in U", {{Edit4, "abc"}}, fermo(kNoDouble, 2)},
      {"truth word in occupants", {{Edit1, "tRUE"}}, completo()},
      // A lone sign, separator or exponent. The program's own real syntax takes a lone separator as zero,
      // and the truth value of Edit1 then gives no occupants.
      {"lone minus", {{Edit2, "-"}}, fermo(kNoDouble, 1)},
      {"lone plus in occupants", {{Edit1, "+"}}, fermo(kNoBoolean, 0)},
      {"lone separator", {{Edit2, "."}}, completo()},
      {"lone separator in occupants", {{Edit1, "."}}, completo()},
      {"separator and exponent", {{Edit5, ".e1"}}, completo()},
      {"lone exponent", {{Edit3, "e"}}, fermo(kNoDouble, 2)},
      {"exponent without mantissa", {{Edit3, "E5"}}, fermo(kNoDouble, 2)},
      {"exponent without digits", {{Edit6, "1e"}}, fermo(kNoDouble, 2)},
      {"exponent sign only", {{Edit6, "1e+"}}, fermo(kNoDouble, 2)},
      // Both separators in one text: only the grouping in its place before the decimal symbol passes.
      {"group then decimal", {{Edit5, "1,000.5"}}, completo()},
      {"decimal then group", {{Edit5, "0.5,1"}}, fermo(kNoDouble, 2)},
      {"Italian group then decimal", {{Edit5, "1.000,5"}, {Edit4, "0,5"}}, completo(), nullptr, {it}},
      {"Italian decimal then group",
       {{Edit5, "1,000.5"}, {Edit4, "0,5"}},
       fermo(kNoDouble, 2),
       nullptr,
       {it}},
      // Grouping in the wrong places.
      {"group of two", {{Edit5, "1,00"}}, fermo(kNoDouble, 2)},
      {"Indian grouping", {{Edit5, "10,00,000"}}, fermo(kNoDouble, 2)},
      {"leading group", {{Edit5, ",100"}}, fermo(kNoDouble, 2)},
      {"trailing group", {{Edit5, "100,"}}, fermo(kNoDouble, 2)},
      {"first group too long", {{Edit5, "1234,567"}}, fermo(kNoDouble, 2)},
      {"group in the fraction", {{Edit4, "0.5,00"}}, fermo(kNoDouble, 2)},
      {"group in the exponent", {{Edit7, "1e1,000"}}, fermo(kNoDouble, 2)},
      {"grouped occupants", {{Edit1, "1,000"}}, completo()},
      // Beyond the range of a double, and below its smallest denormal.
      {"1e400", {{Edit2, "1e400"}}, fermo(kOverflowDouble, 1)},
      {"-1e400", {{Edit7, "-1e400"}}, fermo(kOverflowDouble, 2)},
      {"1e400 occupants", {{Edit1, "1e400"}}, fermo(kOverflowInteger, 0)},
      {"occupants beyond 32 bits", {{Edit1, "2147483648"}}, fermo(kOverflowInteger, 0)},
      {"hexadecimal occupants beyond 32 bits", {{Edit1, "$80000000"}}, fermo(kOverflowInteger, 0)},
      {"1e-400", {{Edit4, "1e-400"}}, completo()},
      {"-1e-400 temperature", {{Edit2, "-1e-400"}}, completo()},
      // No spelling of a NaN or an infinity is a number.
      {"nan", {{Edit2, "nan"}}, fermo(kNoDouble, 1)},
      {"NaN", {{Edit3, "NaN"}}, fermo(kNoDouble, 2)},
      {"-NAN", {{Edit6, "-NAN"}}, fermo(kNoDouble, 2)},
      {"inf", {{Edit4, "inf"}}, fermo(kNoDouble, 2)},
      {"-Inf", {{Edit7, "-Inf"}}, fermo(kNoDouble, 2)},
      {"INFINITY", {{Edit5, "INFINITY"}}, fermo(kNoDouble, 2)},
      {"+iNfInItY", {{Edit2, "+iNfInItY"}}, fermo(kNoDouble, 1)},
      {"nan occupants", {{Edit1, "nan"}}, fermo(kNoBoolean, 0)},
      {"inf occupants", {{Edit1, "Infinity"}}, fermo(kNoBoolean, 0)},
      // Hexadecimal: only the integer conversion has it.
      {"0x in a real", {{Edit2, "0x1E"}}, fermo(kNoDouble, 1)},
      {"$ in a real", {{Edit6, "$10"}}, fermo(kNoDouble, 2)},
      {"hexadecimal float", {{Edit7, "0x1p3"}}, fermo(kNoDouble, 2)},
      {"hexadecimal occupants", {{Edit1, "0x2"}}, completo()},
      // Control characters and invalid UTF-8.
      {"tab inside", {{Edit2, "3\t0"}}, fermo(kNoDouble, 1)},
      {"carriage return after", {{Edit2, "30\r"}}, fermo(kNoDouble, 1)},
      {"newline after", {{Edit3, "60\n"}}, fermo(kNoDouble, 2)},
      {"control character", {{Edit4, "\x01"}}, fermo(kNoDouble, 2)},
      {"escape sequence", {{Edit5, "\x1b[2J100"}}, fermo(kNoDouble, 2)},
      {"invalid UTF-8", {{Edit2, "\xff\xfe"}}, fermo(kNoDouble, 1)},
      {"truncated UTF-8 after digits", {{Edit6, "300\xc3"}}, fermo(kNoDouble, 2)},
      {"no-break space",
       {{Edit2,
         "\xc2\xa0"
         "30"}},
       fermo(kNoDouble, 1)},
      {"invalid UTF-8 occupants", {{Edit1, "\xc3\x28"}}, fermo(kNoBoolean, 0)},
      {"spaces around", {{Edit2, "  30  "}}, completo()},
      // A long field: the largest single argument the system passes to a process is 128 KiB.
      {"long digits", {{Edit7, std::string(100000, '9')}}, fermo(kOverflowDouble, 2)},
      {"long zeros", {{Edit7, std::string(100000, '0')}}, completo()},
      {"long letters", {{Edit1, std::string(100000, 'x')}}, fermo(kNoBoolean, 0)},
      // Outdoor temperatures beyond the saturation pressure's range stop at the current condition; its
      // bounds themselves pass.
      {"-60 degrees", {{Edit2, "-60"}}, fermo(fuori_intervallo("-60"))},
      {"55 degrees", {{Edit2, "55"}}, fermo(fuori_intervallo("55"))},
      {"1e6 degrees", {{Edit2, "1e6"}}, fermo(fuori_intervallo("1000000"))},
      {"just below -50", {{Edit2, "-50.0001"}}, fermo(fuori_intervallo("-50.0001"))},
      {"-50 degrees", {{Edit2, "-50"}}, completo()},
      {"50 degrees", {{Edit2, "50"}}, completo()},
      // Relative humidity: 0 and 100 are ordinary, above 100 it is read as a vapour pressure.
      {"RH 0", {{Edit3, "0"}}, completo()},
      {"RH 100", {{Edit3, "100"}}, completo()},
      {"RH 150", {{Edit3, "150"}}, completo()},
      {"RH 150 winter", {{Edit3, "150"}, {Edit2, "10"}}, completo()},
      {"RH 1e9", {{Edit3, "1e9"}}, uno_dei_due()},
      {"RH 1e9 intermediate", {{Edit3, "1e9"}, {Edit2, "22"}}, uno_dei_due()},
      {"RH 1e9 winter", {{Edit3, "1e9"}, {Edit2, "10"}}, uno_dei_due()},
      {"RH negative", {{Edit3, "-10"}}, fermo("The outdoor relative humidity cannot be negative (-10)", 2)},
      {"RH very negative intermediate",
       {{Edit3, "-1e9"}, {Edit2, "22"}},
       fermo("The outdoor relative humidity cannot be negative (-1e+09)", 2)},
      // Zero and negative areas, U values and occupant counts. No envelope (zero area or U) is an ordinary
      // room, and no occupants take the substitute flow; a negative one cannot be physical and stops at its
      // field, after the lines before it.
      {"zero area", {{Edit5, "0"}}, completo()},
      {"zero U", {{Edit4, "0"}, {Edit2, "10"}}, completo()},
      {"zero occupants", {{Edit1, "0"}}, completo()},
      {"negative area", {{Edit5, "-100"}}, fermo("The dispersing area cannot be negative (-100)", 2)},
      {"negative area winter",
       {{Edit5, "-100"}, {Edit2, "10"}},
       fermo("The dispersing area cannot be negative (-100)", 2)},
      {"negative U", {{Edit4, "-0.5"}}, fermo("The mean transmittance cannot be negative (-0.5)", 2)},
      {"negative occupants", {{Edit1, "-2"}}, fermo("The number of occupants cannot be negative (-2)", 0)},
      {"most negative occupants",
       {{Edit1, "-2147483648"}},
       fermo("The number of occupants cannot be negative (-2147483648)", 0)},
      {"most occupants", {{Edit1, "2147483647"}}, uno_dei_due()},
      {"huge area", {{Edit5, "1e300"}}, uno_dei_due()},
      {"huge negative area",
       {{Edit5, "-1e300"}},
       fermo("The dispersing area cannot be negative (-1e+300)", 2)},
      {"huge solar gain", {{Edit6, "1e300"}}, uno_dei_due()},
      {"huge other gains", {{Edit7, "1e300"}}, uno_dei_due()},
      {"huge negative other gains", {{Edit7, "-1e300"}}, uno_dei_due()},
      // Stops that say why, after every line before them, and runs that go on where a guard or a wrapped
      // position once stopped them.
      {"outdoor air as humid as the room air",
       {{Edit2, "20"}, {Edit3, "50"}},
       fermo("The outdoor air is as humid as the room air: no supply air flow can carry away the room's "
             "vapour (winter cycle)")},
      // The winter design case needs no heating: the summer design case's post-heating sizes the heater.
      {"no installed heating", {{Edit2, "22"}, {Edit3, "50"}, {Edit4, "2"}, {Edit7, "100000"}}, completo()},
      {"vapour pressure beyond the property range",
       {{Edit2, "60"}, {Edit3, "150"}},
       fermo(fuori_intervallo("60"))},
      // Winter air more humid than the room's is dried by the summer cycle, whether the room gains or loses.
      {"humid winter with a room gain",
       {{Edit2, "19"}, {Edit3, "100"}, {Edit4, "1"}, {Edit5, "254.5"}, {Edit6, "0"}},
       completo()},
      {"humid winter with a room loss",
       {{Edit1, "1"}, {Edit2, "18"}, {Edit3, "100"}, {Edit4, "1"}, {Edit5, "200"}, {Edit6, "0"}},
       completo()},
      // Gains that once blew the supply far below the chart: the flow grows until it is within 12 K.
      {"huge winter gains on a bare room",
       {{Edit1, "0"},
        {Edit2, "6.7"},
        {Edit3, "5"},
        {Edit4, "0.1"},
        {Edit5, "1000"},
        {Edit6, "10000"},
        {Edit7, "100000"}},
       completo()},
      {"marker corners beyond the int range",
       {{Edit3, "10132469.1297640067525207996368408203125"}},
       fermo(fuori_intervallo("51.4251953818191"))},
      // Client sizes: the smallest, the last without a chart, the first with one, the largest.
      {"1x1", {}, completo(), "1x1"},
      {"748x200", {}, completo(), "748x200"},
      {"748x201", {}, completo(), "748x201"},
      {"4000x4000", {}, completo(), "4000x4000"},
      {"1x1 winter", {{Edit2, "10"}}, completo(), "1x1"},
      {"748x200 intermediate", {{Edit2, "22"}}, completo(), "748x200"},
      {"748x201 winter", {{Edit2, "10"}}, completo(), "748x201"},
      {"4000x4000 intermediate", {{Edit2, "22"}}, completo(), "4000x4000"},
  };
  return casi;
}

TEST(Hostile, EveryInputEndsCleanly) {
  for (const Caso& c : casi_ostili()) {
    SCOPED_TRACE(c.nome);
    const Processo e = esegui_calc(argomenti(c.campi, c.size), c.env);
    ASSERT_TRUE(e.avviato);
    EXPECT_FALSE(e.ucciso) << "still running after the time bound";
    EXPECT_EQ(0, e.segnale) << "died by a signal";
    EXPECT_FALSE(non_finito(e.out)) << "the report spells a NaN or an infinity";
    EXPECT_TRUE(righe_complete(e.out, e.status != 0)) << "the report ends inside a line";
    // A humidity above 100 read as a vapour pressure is said first, on a line of its own.
    std::string err = e.err;
    if (const std::size_t riga = err.find(" is read as a vapour pressure of "); riga != std::string::npos) {
      EXPECT_TRUE(err.starts_with("quorvex-calc: --ur-esterna ")) << err;
      err.erase(0, err.find('\n', riga) + 1);
    }
    if (e.status == 0) {
      EXPECT_NE(Atteso::kFermo, c.atteso.tipo) << "ended normally, expected: " << c.atteso.messaggio;
      EXPECT_TRUE(report_completo(e.out)) << "exit 0 without a complete report";
      EXPECT_EQ("", err);
      continue;
    }
    EXPECT_EQ(1, e.status);
    EXPECT_NE(Atteso::kCompleto, c.atteso.tipo) << e.err;
    ASSERT_TRUE(err.starts_with("quorvex-calc: ") && err.ends_with("\n")) << e.err;
    std::string messaggio = err.substr(14, err.size() - 15);
    // A refused field is named by its option first (the first field the case changes); no other stop is.
    std::string opzione_detta;
    if (messaggio.starts_with("--")) {
      const std::size_t fine = messaggio.find(": ");
      ASSERT_NE(std::string::npos, fine) << messaggio;
      opzione_detta = messaggio.substr(0, fine);
      messaggio.erase(0, fine + 2);
    }
    // A field refused as no number says, after the message, the text it held.
    std::string nota;
    for (const char* inizio : {" (the text is '", " (not given: "}) {
      if (const std::size_t n = messaggio.find(inizio); n != std::string::npos && messaggio.ends_with(")")) {
        nota = messaggio.substr(n);
        messaggio.erase(n);
        break;
      }
    }
    const bool non_numero = messaggio == kNoDouble || messaggio == kOverflowDouble ||
                            messaggio == kNoBoolean || messaggio == kOverflowInteger;
    EXPECT_EQ(non_numero, !nota.empty()) << e.err;
    const bool di_campo = non_numero || messaggio.find(" cannot be negative (") != std::string::npos;
    EXPECT_EQ(di_campo, !opzione_detta.empty()) << e.err;
    if (di_campo && !c.campi.empty()) {
      EXPECT_EQ(opzione(c.campi.front().first), opzione_detta);
    }
    EXPECT_TRUE(messaggio_noto(messaggio)) << messaggio;
    EXPECT_FALSE(non_finito(messaggio)) << messaggio;
    if (c.atteso.tipo == Atteso::kFermo) {
      EXPECT_EQ(c.atteso.messaggio, messaggio);
      if (c.atteso.righe >= 0) {
        EXPECT_EQ(static_cast<std::size_t>(c.atteso.righe), righe(e.out));
      }
    }
  }
}

// `prima`, `n` times `c`, then `dopo`. Built by appending: GCC 12 takes "literal" + std::string for a copy
// that may overlap (-Wrestrict) where there is none.
std::string lungo(std::string prima, std::size_t n, char c, std::string_view dopo = {}) {
  prima.append(n, c);
  prima.append(dopo);
  return prima;
}

// A field of a megabyte cannot travel as one argument, so it goes through the tool's own core path (the
// same call on a recording canvas, the report in memory), in every field.
TEST(Hostile, MegabyteFieldsEndCleanly) {
  const std::string mb(1 << 20, '1');
  struct CasoMb {
    Campo campo;
    std::string testo;
    std::optional<std::string> messaggio;  // nullopt: a complete run
  };
  const CasoMb casi[] = {
      {Edit1, mb, kOverflowInteger},
      {Edit1, lungo("2", 1 << 20, ' '), std::nullopt},
      {Edit1, std::string(1 << 20, ','), kNoBoolean},
      {Edit2, lungo("0.", 1 << 20, '0', "3e1000001"), std::nullopt},  // 30
      {Edit2, mb, kOverflowDouble},
      {Edit3, lungo("6", 1 << 20, '0', "e-1048575"), std::nullopt},  // 60
      {Edit4, std::string(1 << 20, '\x80'), kNoDouble},
      {Edit5, lungo("1", 1 << 20, '.'), kNoDouble},
      {Edit6, std::string(1 << 20, '0') + "300", std::nullopt},
      {Edit7, std::string(1 << 20, '-'), kNoDouble},
  };
  for (const CasoMb& c : casi) {
    SCOPED_TRACE(std::string(opzione(c.campo)) + " " + c.testo.substr(0, 12));
    quorvex::Campi campi{"2", "30", "60", "0.5", "100", "300", "0"};
    std::string* campo[] = {&campi.occupanti, &campi.t_esterna, &campi.ur_esterna, &campi.u_medio,
                            &campi.sup_disp,  &campi.rad_sol,   &campi.altre_fonti};
    *campo[c.campo] = c.testo;
    quorvex::DiscardSink scarta;
    quorvex::Telaio telaio;
    const auto inizio = std::chrono::steady_clock::now();
    const quorvex::Corsa corsa = quorvex::esegui_corsa({campi, {}, {}, 748, 761, {}}, scarta, true, telaio);
    const std::optional<std::string> messaggio =
        corsa.conclusa ? std::nullopt : std::optional<std::string>(corsa.messaggio);
    EXPECT_LT(std::chrono::steady_clock::now() - inizio, limite_esecuzione);
    EXPECT_EQ(c.messaggio, messaggio);
    EXPECT_FALSE(non_finito(corsa.rapporto));
    if (messaggio) {
      EXPECT_EQ(static_cast<std::size_t>(righe_prima(c.campo)), righe(corsa.rapporto)) << corsa.rapporto;
    } else {
      EXPECT_TRUE(report_completo(corsa.rapporto));
    }
  }
}

// Output faults the command-line tests do not cover: a pipe whose reader is gone before the first line, one
// whose reader leaves after the first line (as "| head -1" does), and an output open only for reading.
// Each gives the I/O error of its system code and exit 1, never a death by SIGPIPE.
class OutputFault : public ::testing::Test {
 protected:
  void TearDown() override {
    unlink(err_file.c_str());
    rmdir(dir.c_str());
  }
  std::vector<std::string> args = argomenti({}, nullptr);
  std::string dir = quorvex_test::cartella_temporanea();
  std::string err_file = dir + "/stderr";
};

TEST_F(OutputFault, PipeClosedBeforeTheFirstLine) {
  int p[2];
  ASSERT_EQ(0, pipe2(p, O_CLOEXEC));
  close(p[0]);
  const pid_t pid = avvia_calc(args, p[1], err_file);
  close(p[1]);
  ASSERT_GT(pid, 0);
  Processo e;
  attendi(pid, std::chrono::steady_clock::now() + limite_esecuzione, e);
  EXPECT_FALSE(e.ucciso);
  EXPECT_EQ(0, e.segnale);
  EXPECT_EQ(1, e.status);
  EXPECT_EQ("quorvex-calc: I/O error 32\n", leggi_file(err_file));
}

TEST_F(OutputFault, ReaderLeavingAfterTheFirstLine) {
  // The pipe holds one page, far less than the report: the tool is still writing when the reader leaves,
  // whatever the scheduling, so the fault is certain to hit a write.
  int p[2];
  ASSERT_EQ(0, pipe2(p, O_CLOEXEC));
  ASSERT_GT(fcntl(p[1], F_SETPIPE_SZ, 4096), 0);
  const pid_t pid = avvia_calc(args, p[1], err_file);
  close(p[1]);
  ASSERT_GT(pid, 0);
  const auto scadenza = std::chrono::steady_clock::now() + limite_esecuzione;
  std::string prima_riga;
  char c = 0;
  while (prima_riga.empty() || prima_riga.back() != '\n') {
    pollfd pfd{p[0], POLLIN, 0};
    if (poll(&pfd, 1, 5000) <= 0 || read(p[0], &c, 1) != 1) break;
    prima_riga += c;
  }
  close(p[0]);
  Processo e;
  attendi(pid, scadenza, e);
  EXPECT_EQ("portata di ventilazione:  1.00000000000000E-0002\r\n", prima_riga);
  EXPECT_FALSE(e.ucciso);
  EXPECT_EQ(0, e.segnale);
  EXPECT_EQ(1, e.status);
  EXPECT_EQ("quorvex-calc: I/O error 32\n", leggi_file(err_file));
}

TEST_F(OutputFault, OutputOpenOnlyForReading) {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const pid_t pid = avvia_calc(args, fd, err_file);
  close(fd);
  ASSERT_GT(pid, 0);
  Processo e;
  attendi(pid, std::chrono::steady_clock::now() + limite_esecuzione, e);
  EXPECT_EQ(0, e.segnale);
  EXPECT_EQ(1, e.status);
  EXPECT_EQ("quorvex-calc: I/O error 9\n", leggi_file(err_file));
}

}  // namespace
