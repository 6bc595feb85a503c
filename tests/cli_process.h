// Runs quorvex-calc (QUORVEX_CALC) as a child process with standard output and error captured, for the
// tests that look at what the program writes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace quorvex_test {

struct Processo {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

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

inline Processo esegui_calc(const std::vector<std::string>& args) {
  const std::string dir = cartella_temporanea();
  const std::string out_file = dir + "/stdout";
  const std::string err_file = dir + "/stderr";
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&azioni, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&azioni, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(QUORVEX_CALC)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Processo p;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, QUORVEX_CALC, &azioni, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  if (rc == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) p.status = WEXITSTATUS(wstatus);
    p.out = leggi_file(out_file);
    p.err = leggi_file(err_file);
  }
  unlink(out_file.c_str());
  unlink(err_file.c_str());
  rmdir(dir.c_str());
  return p;
}

}  // namespace quorvex_test
