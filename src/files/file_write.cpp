// The whole-or-nothing write. Built on the system calls rather than on QSaveFile: QSaveFile loses the error
// of its last buffered write before it commits (a full disk gave an empty file and success), and it replaces
// a device or a FIFO with a regular file (run as root, a save to /dev/null replaced the system's /dev/null).
#include "files/file_write.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/report/output.h"

namespace quorvex {

namespace {

// Where and how a file name is written.
struct Bersaglio {
  enum class Modo { sostituisci, sul_posto } modo = Modo::sostituisci;
  std::string percorso;  // sostituisci: the regular file to replace or create; sul_posto: the name to open
  bool esiste = false;   // sostituisci: the regular file exists
  mode_t permessi = 0;   // sostituisci: its permission bits
  bool in_coda = false;  // sul_posto: a descriptor's name, written after what it already holds
};

// Links followed before giving up, as the kernel's own limit for a path.
constexpr int max_collegamenti = 40;

std::string cartella_di(const std::string& p) {
  const std::size_t barra = p.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : p.substr(0, barra);
}

std::string nome_di(const std::string& p) {
  const std::size_t barra = p.rfind('/');
  return barra == std::string::npos ? p : p.substr(barra + 1);
}

// True for the name of an open descriptor, /proc/PID/fd/N (what /dev/stdout and /dev/fd/N lead to): it
// stands for the descriptor's open file, whose position the file name knows nothing of.
bool nome_di_descrittore(const std::string& p) {
  // With its folder resolved (realpath turns /proc/self into the process number).
  std::string cartella = cartella_di(p);
  if (char* vera = ::realpath(cartella.c_str(), nullptr)) {
    cartella = vera;
    std::free(vera);
  }
  const std::string_view c = cartella;
  if (!c.starts_with("/proc/") || !c.ends_with("/fd")) return false;
  const std::string n = nome_di(p);
  if (n.empty()) return false;
  for (char ch : n) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// Follows `file` through its symbolic links to what it names. Returns 0, or the error code.
int risolvi(const std::string& file, Bersaglio& b) {
  std::string p = file;
  for (int salti = 0; salti <= max_collegamenti; ++salti) {
    if (nome_di_descrittore(p)) {
      b = Bersaglio{Bersaglio::Modo::sul_posto, file, false, 0, true};
      return 0;
    }
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      b = Bersaglio{Bersaglio::Modo::sostituisci, p, false, 0, false};  // a new file (or a dangling link's)
      return 0;
    }
    if (S_ISREG(st.st_mode)) {
      b = Bersaglio{Bersaglio::Modo::sostituisci, p, true, static_cast<mode_t>(st.st_mode & 07777), false};
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      b = Bersaglio{Bersaglio::Modo::sul_posto, file, false, 0, false};
      return 0;
    }
    std::string destinazione(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), destinazione.data(), destinazione.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= destinazione.size()) return ENAMETOOLONG;
    destinazione.resize(static_cast<std::size_t>(n));
    p = destinazione.starts_with('/') ? destinazione : cartella_di(p) + "/" + destinazione;
  }
  return ELOOP;
}

// Writes all of `data` to `fd`, as the report's channel writes. Returns 0, or the error code.
int scrivi_tutto(int fd, const QByteArray& data) {
  return FdSink(fd).write(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

// Closes `fd`; a close that fails reports the error of a write the system deferred (NFS, quotas).
int chiudi(int fd) {
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int scrivi_sul_posto(const Bersaglio& b, const QByteArray& data) {
  const int fd = ::open(b.percorso.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (b.in_coda ? O_APPEND : 0));
  if (fd < 0) return errno;
  const int errore = scrivi_tutto(fd, data);
  const int chiusura = chiudi(fd);
  return errore != 0 ? errore : chiusura;
}

int sostituisci(const Bersaglio& b, const QByteArray& data) {
  // Replacing a file that may not be written would change what its owner protected.
  if (b.esiste && ::access(b.percorso.c_str(), W_OK) != 0) return errno;
  const std::string cartella = cartella_di(b.percorso);
  const std::string inizio = cartella + "/." + nome_di(b.percorso) + ".";
  std::string provvisorio;
  int fd = -1;
  for (int tentativo = 0; fd < 0 && tentativo < 100; ++tentativo) {
    provvisorio = inizio + std::to_string(QRandomGenerator::global()->generate()) + ".tmp";
    fd = ::open(provvisorio.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, b.esiste ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int errore = b.esiste && ::fchmod(fd, b.permessi) != 0 ? errno : 0;
  if (errore == 0) errore = scrivi_tutto(fd, data);
  // The bytes are on the disk before the name points at them; a file system without fsync says EINVAL.
  if (errore == 0 && ::fsync(fd) != 0 && errno != EINVAL) errore = errno;
  const int chiusura = chiudi(fd);
  if (errore == 0) errore = chiusura;
  if (errore == 0 && ::rename(provvisorio.c_str(), b.percorso.c_str()) != 0) errore = errno;
  if (errore != 0) {
    ::unlink(provvisorio.c_str());
    return errore;
  }
  // The rename itself reaches the disk with its folder; its written bytes are safe already.
  const int dir = ::open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace

bool write_whole_file(const QString& file, const QByteArray& data, QString* reason) {
  const std::string nome = QFile::encodeName(file).toStdString();
  int errore = nome.empty() ? ENOENT : 0;
  Bersaglio b;
  if (errore == 0) errore = risolvi(nome, b);
  if (errore == 0) {
    errore = b.modo == Bersaglio::Modo::sostituisci ? sostituisci(b, data) : scrivi_sul_posto(b, data);
  }
  if (errore != 0 && reason) *reason = qt_error_string(errore);
  return errore == 0;
}

}  // namespace quorvex
