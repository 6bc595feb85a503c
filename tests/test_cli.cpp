// quorvex-calc as a process: its interface, exit statuses, report bytes, pictures and output faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Esito {
  int status = -1;  // exit status, or -1 when the process died by a signal
  int segnale = 0;  // the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string leggi(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string temporaneo(const char* nome) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/quorvex-cli-" + std::to_string(getpid()) + "-" + nome;
}

// Runs quorvex-calc with `args`. `stdout_path` replaces standard output by that file ("" for a temp file,
// "-" to close it, "|" for a pipe nobody reads); `env` adds variables.
Esito esegui(const std::vector<std::string>& args, const std::string& stdout_path = "",
             const std::vector<std::string>& env = {}) {
  const std::string out_file = temporaneo("out");
  const std::string err_file = temporaneo("err");
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  int tubo[2] = {-1, -1};
  if (stdout_path == "-") {
    posix_spawn_file_actions_addclose(&azioni, 1);
  } else if (stdout_path == "|") {
    // A pipe whose reader is already gone: every write fails with EPIPE, whatever the timing.
    if (pipe(tubo) != 0) return Esito{};
    close(tubo[0]);
    posix_spawn_file_actions_adddup2(&azioni, tubo[1], 1);
    posix_spawn_file_actions_addclose(&azioni, tubo[1]);
  } else {
    posix_spawn_file_actions_addopen(&azioni, 1, stdout_path.empty() ? out_file.c_str() : stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&azioni, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv{const_cast<char*>(QUORVEX_CALC)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> ambiente_s;
  for (char** e = environ; *e; ++e) ambiente_s.emplace_back(*e);
  for (const std::string& e : env) ambiente_s.push_back(e);
  std::vector<char*> ambiente;
  for (std::string& e : ambiente_s) ambiente.push_back(e.data());
  ambiente.push_back(nullptr);
  pid_t pid = 0;
  Esito esito;
  const int avvio = posix_spawn(&pid, QUORVEX_CALC, &azioni, nullptr, argv.data(), ambiente.data());
  posix_spawn_file_actions_destroy(&azioni);
  if (tubo[1] >= 0) close(tubo[1]);
  if (avvio != 0) return esito;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) esito.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) esito.segnale = WTERMSIG(wstatus);
  if (stdout_path.empty()) esito.out = leggi(out_file);
  esito.err = leggi(err_file);
  unlink(out_file.c_str());
  unlink(err_file.c_str());
  return esito;
}

const std::vector<std::string> esempio = {"--occupanti",   "2",   "--t-esterna", "30",  "--ur-esterna", "60",
                                          "--u-medio",     "0.5", "--sup-disp",  "100", "--rad-sol",    "300",
                                          "--altre-fonti", "0"};

std::vector<std::string> con(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Cli, HelpExplainsEveryOption) {
  const Esito e = esegui({"--help"});
  EXPECT_EQ(0, e.status);
  for (const char* o : {"--size", "--png", "--svg", "--ops", "--occupanti", "--t-esterna", "--ur-esterna",
                        "--u-medio", "--sup-disp", "--rad-sol", "--altre-fonti", "Exit status"})
    EXPECT_NE(std::string::npos, e.out.find(o)) << o;
}

TEST(Cli, ExampleReportsInTheFinalForm) {
  const Esito e = esegui(esempio);
  EXPECT_EQ(0, e.status) << e.err;
  EXPECT_EQ("", e.err);
  EXPECT_EQ(0u, e.out.find(
                    "portata di ventilazione:  1.00000000000000E-0002\r\ntaex:  3.00000000000000E+0001\r\n"));
  EXPECT_TRUE(e.out.ends_with("potenza da lampade: 100  EPill:  2.77777777777778E+0002\r\n"));
}

TEST(Cli, NoFieldsStopAtTheFirstConversion) {
  const Esito e = esegui({});
  EXPECT_EQ(1, e.status);
  EXPECT_EQ("", e.out);
  EXPECT_NE(std::string::npos, e.err.find("Could not convert variant of type (String) into type (Boolean)"))
      << e.err;
}

TEST(Cli, UsageErrorsExitWithTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                               {"--size", "0x10"},
                                               {"--size", "abc"},
                                               {"stray"},
                                               {"--occupanti"}}) {
    const Esito e = esegui(args);
    EXPECT_EQ(2, e.status) << args[0];
    EXPECT_EQ("", e.out);
    EXPECT_NE("", e.err);
  }
}

TEST(Cli, OutputFaultsAreReportedNotFatal) {
  const Esito pieno = esegui(esempio, "/dev/full");
  EXPECT_EQ(1, pieno.status);
  EXPECT_NE(std::string::npos, pieno.err.find("Disk full")) << pieno.err;
  const Esito chiuso = esegui(esempio, "-");
  EXPECT_EQ(1, chiuso.status);
  EXPECT_EQ(0, chiuso.segnale);
  EXPECT_NE(std::string::npos, chiuso.err.find("I/O error")) << chiuso.err;
}

TEST(Cli, ClosedPipeGivesTheIoErrorNotASignal) {
  const Esito e = esegui(esempio, "|");
  EXPECT_EQ(0, e.segnale);
  EXPECT_EQ(1, e.status);
  EXPECT_NE(std::string::npos, e.err.find("I/O error 32")) << e.err;
}

TEST(Cli, ItalianLocaleTakesTheComma) {
  const std::vector<std::string> it = {"LC_ALL=it_IT.UTF-8"};
  std::vector<std::string> virgola = esempio;
  virgola[7] = "0,5";
  const Esito ok = esegui(virgola, "", it);
  EXPECT_EQ(0, ok.status) << ok.err;
  const Esito punto = esegui(esempio, "", it);
  EXPECT_EQ(1, punto.status);
  EXPECT_NE(std::string::npos, punto.err.find("into type (Double)")) << punto.err;
}

TEST(Cli, OpsListThePaintThenTheCalculation) {
  const std::string ops = temporaneo("ops.txt");
  const Esito e = esegui(con(esempio, {"--ops", ops}));
  ASSERT_EQ(0, e.status) << e.err;
  const std::string testo = leggi(ops);
  unlink(ops.c_str());
  EXPECT_EQ(0u, testo.find("# paint\npen 0 0 0\nmove 37 28\nline 711 28\n"));
  const std::size_t calcola = testo.find("# calcola\n");
  ASSERT_NE(std::string::npos, calcola);
  EXPECT_EQ(calcola + 10, testo.find("pen 255 255 255\n", calcola));
  EXPECT_NE(std::string::npos,
            testo.find("text 470 580 0 portata di ventilazione [g/s]: \ntext 610 580 0 10\n"));
  EXPECT_NE(std::string::npos, testo.find(" -605 "));
}

TEST(Cli, PicturesAreWrittenAlsoWhenTheCalculationStops) {
  const std::string png = temporaneo("chart.png");
  const std::string svg = temporaneo("chart.svg");
  const Esito e = esegui({"--occupanti", "2", "--png", png, "--svg", svg, "--size", "400x500"});
  EXPECT_EQ(1, e.status);
  const std::string png_bytes = leggi(png);
  const std::string svg_bytes = leggi(svg);
  unlink(png.c_str());
  unlink(svg.c_str());
  EXPECT_EQ(0u, png_bytes.find("\x89PNG"));
  EXPECT_NE(std::string::npos, svg_bytes.find("<svg"));
  const Esito bad = esegui(con(esempio, {"--png", "/nonexistent-dir/x.png"}));
  EXPECT_EQ(1, bad.status);
  EXPECT_NE(std::string::npos, bad.err.find("/nonexistent-dir/x.png"));
}

}  // namespace
