// Write failures for the tests of what a failed save leaves behind: a real full file system (a small tmpfs,
// mounted in a private mount namespace so that nothing outside the test process sees it; root only), and a
// failure the kernel injects on any machine (a file size limit, under which a write past the limit fails
// with EFBIG, "File too large").
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli_process.h"

namespace quorvex_test {

// The names in `cartella`, in the order the system lists them.
inline std::vector<std::string> nomi_in(const std::string& cartella) {
  std::vector<std::string> nomi;
  if (DIR* d = ::opendir(cartella.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") nomi.push_back(n);
    }
    ::closedir(d);
  }
  return nomi;
}

// A tmpfs of 64 KiB in a fresh folder, filled up by riempi(). `valido()` is false, with the reason in
// `perche`, where the process may not mount (not root, or a container without the capability).
class DiscoPieno {
 public:
  DiscoPieno() {
    // 0, or why this process has no mount namespace of its own. The mount stays inside this process and
    // its children, and goes away with them.
    static const int spazio_privato = [] {
      return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                 ? 0
                 : errno;
    }();
    if (spazio_privato != 0) {
      perche = std::string("no private mount namespace: ") + std::strerror(spazio_privato);
      return;
    }
    cartella = cartella_temporanea();
    if (cartella.empty() || ::mount("tmpfs", cartella.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      perche = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      if (!cartella.empty()) ::rmdir(cartella.c_str());
      cartella.clear();
      return;
    }
    montato_ = true;
  }
  ~DiscoPieno() {
    if (!montato_) return;
    ::umount2(cartella.c_str(), MNT_DETACH);
    ::rmdir(cartella.c_str());
  }
  DiscoPieno(const DiscoPieno&) = delete;
  DiscoPieno& operator=(const DiscoPieno&) = delete;

  bool valido() const { return montato_; }

  // Writes a filler file until the file system has no block left; true when it ended full.
  bool riempi() const {
    const std::string riempitivo = cartella + "/riempitivo";
    const int fd = ::open(riempitivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> blocco(512, 'x');
    bool pieno = false;
    for (;;) {
      if (::write(fd, blocco.data(), blocco.size()) < 0) {
        pieno = errno == ENOSPC;
        break;
      }
    }
    ::close(fd);
    return pieno;
  }

  // The names in the folder other than the filler.
  std::vector<std::string> contenuto() const {
    std::vector<std::string> nomi;
    for (const std::string& n : nomi_in(cartella)) {
      if (n != "riempitivo") nomi.push_back(n);
    }
    return nomi;
  }

  std::string cartella;
  std::string perche;

 private:
  bool montato_ = false;
};

// While it lives, a write to a regular file past `limite` bytes fails with EFBIG instead of raising
// SIGXFSZ: the soft file size limit of this process (and of what it starts) is set to `limite`.
class LimiteFile {
 public:
  explicit LimiteFile(rlim_t limite) {
    ::getrlimit(RLIMIT_FSIZE, &prima_);
    struct rlimit r = prima_;
    r.rlim_cur = limite;
    ::setrlimit(RLIMIT_FSIZE, &r);
    struct sigaction ignora {};
    ignora.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignora, &segnale_prima_);
  }
  ~LimiteFile() {
    ::setrlimit(RLIMIT_FSIZE, &prima_);
    ::sigaction(SIGXFSZ, &segnale_prima_, nullptr);
  }
  LimiteFile(const LimiteFile&) = delete;
  LimiteFile& operator=(const LimiteFile&) = delete;

 private:
  struct rlimit prima_ {};
  struct sigaction segnale_prima_ {};
};

}  // namespace quorvex_test
