// Runs quorvex-calc (QUORVEX_CALC) as a child process with its standard output and error captured, for the
// tests that look at what the program writes and how it ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvex_test {

// The README's worked example as field options: the summer case of 2 occupants at 30 °C and 60 %, U 0.5 on
// 100 m2, 300 W of sun, no other sources.
inline const std::vector<std::string> esempio_estivo = {
    "--occupanti", "2",   "--t-esterna", "30",  "--ur-esterna",  "60", "--u-medio", "0.5",
    "--sup-disp",  "100", "--rad-sol",   "300", "--altre-fonti", "0"};

// The worked example's room for a year of hours (the weather gives the outdoor condition and the sun), with
// glass on two facades.
inline const std::vector<std::string> stanza_con_vetri = {"--occupanti", "2",      "--u-medio",     "0.5",
                                                          "--sup-disp",  "100",    "--altre-fonti", "0",
                                                          "--aperture",  "S=2 E=1"};

struct Processo {
  bool avviato = false;  // the program could be started
  bool ucciso = false;   // still running after the time bound: killed
  int status = -1;       // exit status, or -1 when the process did not exit normally
  int segnale = 0;       // the signal that ended it, 0 when it exited
  std::string out;       // standard output, when captured
  std::string err;       // standard error
};

// A run that takes longer than this is a hang: it is killed. A normal run takes a few tens of milliseconds,
// the slowest hostile one well under a second even under the sanitizers.
inline constexpr std::chrono::seconds limite_esecuzione{5};

// Standard output captured into a file (the default of esegui_calc), or closed.
inline constexpr int uscita_catturata = -2;
inline constexpr int uscita_chiusa = -1;

inline std::string leggi_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh empty folder under TMPDIR (or /tmp), for files that a test lets the program write.
inline std::string cartella_temporanea() {
  const char* dir = std::getenv("TMPDIR");
  std::string modello = std::string(dir ? dir : "/tmp") + "/quorvex-test-XXXXXX";
  if (!mkdtemp(modello.data())) return {};
  return modello;
}

// A fresh folder for a test's files, removed with what it holds when the test is done.
struct CartellaDiProva {
  std::string path = cartella_temporanea();
  CartellaDiProva() = default;
  CartellaDiProva(const CartellaDiProva&) = delete;
  CartellaDiProva& operator=(const CartellaDiProva&) = delete;
  ~CartellaDiProva() { std::filesystem::remove_all(path); }
  // Writes `testo` into the file `nome` of the folder; returns its path.
  std::string scrivi(const std::string& nome, const std::string& testo) const {
    const std::string file = path + "/" + nome;
    std::ofstream(file, std::ios::binary) << testo;
    return file;
  }
};

// Starts `programma` with standard output on `fd_out` (closed for uscita_chiusa), standard error into
// `err_file` and `env` added to the environment. Returns the child's pid, or -1.
inline pid_t avvia(const char* programma, const std::vector<std::string>& args, int fd_out,
                   const std::string& err_file, const std::vector<std::string>& env = {}) {
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
  if (fd_out < 0) {
    posix_spawn_file_actions_addclose(&azioni, 1);
  } else {
    posix_spawn_file_actions_adddup2(&azioni, fd_out, 1);
  }
  posix_spawn_file_actions_addopen(&azioni, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(programma)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> ambiente_s;
  for (char** e = environ; *e; ++e) ambiente_s.emplace_back(*e);
  for (const std::string& e : env) ambiente_s.push_back(e);
  std::vector<char*> ambiente;
  for (std::string& e : ambiente_s) ambiente.push_back(e.data());
  ambiente.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, programma, &azioni, nullptr, argv.data(), ambiente.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&azioni);
  return pid;
}

inline pid_t avvia_calc(const std::vector<std::string>& args, int fd_out, const std::string& err_file,
                        const std::vector<std::string>& env = {}) {
  return avvia(QUORVEX_CALC, args, fd_out, err_file, env);
}

// Waits for `pid` until `scadenza`, then kills it; records how it ended in `p`.
inline void attendi(pid_t pid, std::chrono::steady_clock::time_point scadenza, Processo& p) {
  int wstatus = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &wstatus, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > scadenza) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      p.ucciso = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(wstatus)) p.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) p.segnale = WTERMSIG(wstatus);
}

// Runs `programma` with `args` to its end (or the time bound). Standard output is captured into `out`
// unless `fd_out` gives another descriptor (or uscita_chiusa); standard error is always captured.
// `limite` is for the few runs that are meant to be long (a file of hundreds of thousands of rooms).
inline Processo esegui(const char* programma, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}, int fd_out = uscita_catturata,
                       std::chrono::seconds limite = limite_esecuzione) {
  const std::string dir = cartella_temporanea();
  const std::string out_file = dir + "/stdout";
  const std::string err_file = dir + "/stderr";
  Processo p;
  int fd = fd_out;
  if (fd_out == uscita_catturata) fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_out != uscita_catturata || fd >= 0) {
    const pid_t pid = avvia(programma, args, fd, err_file, env);
    if (fd_out == uscita_catturata) close(fd);
    if (pid > 0) {
      p.avviato = true;
      attendi(pid, std::chrono::steady_clock::now() + limite, p);
    }
  }
  if (fd_out == uscita_catturata) p.out = leggi_file(out_file);
  p.err = leggi_file(err_file);
  unlink(out_file.c_str());
  unlink(err_file.c_str());
  rmdir(dir.c_str());
  return p;
}

inline Processo esegui_calc(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                            int fd_out = uscita_catturata) {
  return esegui(QUORVEX_CALC, args, env, fd_out);
}

}  // namespace quorvex_test
