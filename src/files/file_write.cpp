// The whole-or-nothing write. Built on the system calls rather than on QSaveFile: QSaveFile loses the error
// of its last buffered write before it commits (a full disk gave an empty file and success), and it replaces
// a device or a FIFO with a regular file (run as root, a save to /dev/null replaced the system's /dev/null).
// No link is read and followed here: a path read from a link and used again would sidestep the rules the
// kernel applies when it follows one (fs.protected_symlinks replaced root's file through another user's link
// in /tmp), so the named path is opened once and the file it leads to is found from what was opened.
#include "files/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/report/output.h"
#include "files/file_names.h"

namespace quorvex {

namespace {

// What sostituisci() returns for a file that may be written but not replaced: it is written in place.
constexpr int non_sostituibile = -1;
// The file that was opened is no longer the one at its name.
constexpr int cambiato = -2;

// A descriptor, closed when it goes out of scope.
class Descrittore {
 public:
  explicit Descrittore(int fd = -1) : fd_(fd) {}
  ~Descrittore() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descrittore(Descrittore&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Descrittore& operator=(Descrittore&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now. Returns 0, or the error of a write the system deferred to the close (NFS, quotas).
  int chiudi() {
    const int fd = release();
    return fd < 0 || ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

std::string cartella_di(const std::string& p) {
  const std::size_t barra = p.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : p.substr(0, barra);
}

std::string nome_di(const std::string& p) {
  const std::size_t barra = p.rfind('/');
  return barra == std::string::npos ? p : p.substr(barra + 1);
}

bool stesso_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string nome_in_proc(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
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

// True when `p`, or a link on the way from it, names an open descriptor (/dev/stdout leads to
// /proc/self/fd/1). The links are read only to tell how to write: the name is then opened by the kernel.
bool porta_a_descrittore(std::string p) {
  // Links followed before giving up, as the kernel's own limit for a path.
  for (int salti = 0; salti <= 40; ++salti) {
    if (nome_di_descrittore(p)) return true;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    std::string destinazione(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), destinazione.data(), destinazione.size());
    if (n <= 0 || n >= static_cast<ssize_t>(destinazione.size())) return false;
    destinazione.resize(static_cast<std::size_t>(n));
    p = destinazione.starts_with('/') ? destinazione : cartella_di(p) + "/" + destinazione;
  }
  return false;
}

// What a write puts into the file: bytes in memory, or the whole of an open file that holds them (the
// contents of a WholeFileStream, kept on disk while they are made).
struct Contenuto {
  const QByteArray* dati = nullptr;
  int sorgente = -1;  // read from its start, `lunghezza` bytes
  off_t lunghezza = 0;
  // The folder that the unnamed file `sorgente` was made in, when it holds exactly the bytes to write: a
  // new file in that folder can be that file itself, given a name, instead of a copy of it.
  bool collegabile = false;
  dev_t cartella_dev = 0;
  ino_t cartella_ino = 0;

  off_t size() const { return dati ? static_cast<off_t>(dati->size()) : lunghezza; }
};

// Writes all of `c` to `fd`, as the report's channel writes. Returns 0, or the error code.
int scrivi_tutto(int fd, const Contenuto& c) {
  FdSink out(fd);
  if (c.dati)
    return out.write(std::string_view(c.dati->constData(), static_cast<std::size_t>(c.dati->size())));
  off_t fatto = 0;
  // The kernel copies between two files without the bytes coming up to the process, and the disk starts
  // writing each piece while the next is copied, so that the fsync that follows waits for little. Where it
  // cannot (another file system, a pipe, a terminal, a file opened to append), the bytes are read and
  // written.
  for (bool nel_kernel = true; nel_kernel && fatto < c.lunghezza;) {
    loff_t da = fatto;
    const ssize_t n =
        ::copy_file_range(c.sorgente, &da, fd, nullptr,
                          static_cast<std::size_t>(std::min<off_t>(c.lunghezza - fatto, 8 << 20)), 0);
    if (n > 0) {
      ::sync_file_range(fd, fatto, n, SYNC_FILE_RANGE_WRITE);  // a hint: the fsync still decides
      fatto += n;
    } else if (n == 0) {
      return EIO;  // the source is shorter than it was
    } else if (errno == EXDEV || errno == EINVAL || errno == EBADF || errno == ENOSYS ||
               errno == EOPNOTSUPP || errno == ETXTBSY || errno == EPERM) {
      nel_kernel = false;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  std::vector<char> blocco(fatto < c.lunghezza ? std::size_t{1} << 20 : 0);
  while (fatto < c.lunghezza) {
    const ssize_t n = ::pread(
        c.sorgente, blocco.data(),
        static_cast<std::size_t>(std::min<off_t>(c.lunghezza - fatto, static_cast<off_t>(blocco.size()))),
        fatto);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the source is shorter than it was
    if (const int e = out.write(std::string_view(blocco.data(), static_cast<std::size_t>(n))); e != 0)
      return e;
    fatto += n;
  }
  return 0;
}

// ---- The temporary files and the signals that end the process ----

// A temporary file being written, as the signal handler finds it: no allocation and no lock is needed to
// remove it.
struct Provvisorio {
  int cartella = -1;  // its folder, open while the entry is registered
  dev_t dev = 0;      // the folder's identity
  ino_t ino = 0;
  char nome[NAME_MAX + 1] = {};
};

// More than the writes that can be in progress at once: one per room worker and the main thread. A write
// beyond them is not removed on a signal, only by a later write of the same name.
constexpr std::size_t posti_registro = 2048;
std::array<std::atomic<Provvisorio*>, posti_registro> registro{};
static_assert(std::atomic<Provvisorio*>::is_always_lock_free, "the signal handler reads the registry");
// Set by the signal handler before it reads the registry: an entry that it may be reading is then never
// freed (the process ends).
std::atomic<bool> in_chiusura{false};
// Registering and unregistering, and reading the entries outside the handler.
std::mutex registro_mutex;

// Registers `p`; the slot, or -1 when none is free.
int registra(Provvisorio* p) {
  const std::lock_guard<std::mutex> blocco(registro_mutex);
  for (std::size_t i = 0; i < registro.size(); ++i) {
    if (!registro[i].load()) {
      registro[i].store(p);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void togli(int posto, std::unique_ptr<Provvisorio> p) {
  if (posto >= 0) {
    const std::lock_guard<std::mutex> blocco(registro_mutex);
    registro[static_cast<std::size_t>(posto)].store(nullptr);
  }
  if (in_chiusura.load()) static_cast<void>(p.release());  // the handler may be reading it: left to the exit
}

// True when the temporary file `nome` of the folder (dev, ino) belongs to a write of this process now.
bool in_corso(dev_t dev, ino_t ino, const char* nome) {
  const std::lock_guard<std::mutex> blocco(registro_mutex);
  for (const auto& posto : registro) {
    const Provvisorio* p = posto.load();
    if (p && p->dev == dev && p->ino == ino && std::strcmp(p->nome, nome) == 0) return true;
  }
  return false;
}

void pulisci_e_termina(int segnale) {
  remove_temporaries_now();
  // SA_RESETHAND restored the default action; the signal, blocked while the handler runs, ends the process
  // as soon as the handler returns.
  ::raise(segnale);
}

// The longest process number and counter a temporary file's name holds: a name's target part is then the
// same in every process, so that a later write finds the temporary files that an earlier one left.
constexpr std::size_t cifre_pid = 10;
constexpr std::size_t cifre_contatore = 20;
constexpr std::size_t aggiunta_provvisorio = 1 + 1 + cifre_pid + 1 + cifre_contatore + 4;  // . . . .tmp

// The part of a temporary file's name that names its target: the target's name, cut at a character
// boundary where the whole would exceed the longest file name.
std::string_view parte_del_nome(std::string_view nome) {
  std::size_t taglio = std::min<std::size_t>(nome.size(), NAME_MAX - aggiunta_provvisorio);
  if (taglio < nome.size()) {
    while (taglio > 0 && (static_cast<unsigned char>(nome[taglio]) & 0xC0) == 0x80) --taglio;
  }
  return nome.substr(0, taglio);
}

// Reads a temporary file's name, `.PARTE.PID.N.tmp`. False for any other name.
bool leggi_provvisorio(std::string_view n, std::string_view& parte, pid_t& pid) {
  if (!n.starts_with('.') || !n.ends_with(".tmp")) return false;
  n.remove_prefix(1);
  n.remove_suffix(4);
  const auto ultimo_numero = [&n](std::size_t max_cifre, std::string_view& cifre) {
    const std::size_t punto = n.rfind('.');
    if (punto == std::string_view::npos) return false;
    cifre = n.substr(punto + 1);
    n = n.substr(0, punto);
    if (cifre.empty() || cifre.size() > max_cifre) return false;
    for (char c : cifre) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  std::string_view contatore, processo;
  if (!ultimo_numero(cifre_contatore, contatore) || !ultimo_numero(cifre_pid, processo)) return false;
  long long numero = 0;
  std::from_chars(processo.data(), processo.data() + processo.size(), numero);
  if (numero <= 0 || numero > INT_MAX) return false;
  pid = static_cast<pid_t>(numero);
  parte = n;
  return true;
}

// True when the process that made a temporary file no longer runs. A file of this process's own number is
// an earlier process's (the number came round again, as it does in containers) unless a write of this one
// is making it now.
bool abbandonato(pid_t pid, dev_t dev, ino_t ino, const char* nome) {
  if (pid == ::getpid()) return !in_corso(dev, ino, nome);
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The folder that holds a file, and the file's name in it.
struct Posto {
  Descrittore cartella;  // opened with O_PATH: it pins the folder whatever happens to its path
  std::string nome;
};

// Temporary files left in a folder by processes that had ended, as of a look at the folder. A folder is
// looked at again only when the last look is older than a second: a rooms run writes thousands of files
// into one folder, and a look at every write would cost the square of their number. Each look keeps its
// folder open, so that no other folder can take its number while it is remembered.
struct Sguardo {
  Descrittore cartella;
  dev_t dev;
  ino_t ino;
  std::chrono::steady_clock::time_point quando;
  std::vector<std::string> abbandonati;
};
constexpr std::size_t max_sguardi = 16;
std::mutex sguardi_mutex;
std::vector<Sguardo> sguardi;

std::vector<std::string> abbandonati_in(int cartella, dev_t dev, ino_t ino) {
  std::vector<std::string> nomi;
  Descrittore lettura(::openat(cartella, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lettura) return nomi;  // a folder this user may not list keeps what it holds
  DIR* d = ::fdopendir(lettura.get());
  if (!d) return nomi;
  lettura.release();
  while (const dirent* e = ::readdir(d)) {
    std::string_view parte;
    pid_t pid = 0;
    if (leggi_provvisorio(e->d_name, parte, pid) && abbandonato(pid, dev, ino, e->d_name))
      nomi.emplace_back(e->d_name);
  }
  ::closedir(d);
  return nomi;
}

// Removes from the folder the temporary files of `posto.nome` that a process that no longer runs left
// there, when they are this user's.
void rimuovi_abbandonati(const Posto& posto) {
  struct stat sc;
  if (::fstat(posto.cartella.get(), &sc) != 0) return;
  const std::string_view mia_parte = parte_del_nome(posto.nome);
  std::vector<std::string> da_togliere;
  {
    const std::lock_guard<std::mutex> blocco(sguardi_mutex);
    const auto adesso = std::chrono::steady_clock::now();
    Sguardo* s = nullptr;
    for (Sguardo& g : sguardi) {
      if (g.dev == sc.st_dev && g.ino == sc.st_ino) s = &g;
    }
    if (!s || adesso - s->quando >= std::chrono::seconds(1)) {
      if (!s) {
        if (sguardi.size() == max_sguardi) sguardi.erase(sguardi.begin());  // the folder looked at first
        s = &sguardi.emplace_back(Sguardo{Descrittore(::fcntl(posto.cartella.get(), F_DUPFD_CLOEXEC, 0)),
                                          sc.st_dev,
                                          sc.st_ino,
                                          adesso,
                                          {}});
      }
      s->abbandonati = abbandonati_in(posto.cartella.get(), sc.st_dev, sc.st_ino);
      s->quando = adesso;
    }
    std::erase_if(s->abbandonati, [&](const std::string& n) {
      std::string_view parte;
      pid_t pid = 0;
      if (!leggi_provvisorio(n, parte, pid) || parte != mia_parte) return false;
      da_togliere.push_back(n);
      return true;
    });
  }
  for (const std::string& n : da_togliere) {
    struct stat st;
    std::string_view parte;
    pid_t pid = 0;
    // Looked at again just before: the name may have been taken since.
    if (::fstatat(posto.cartella.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && leggi_provvisorio(n, parte, pid) &&
        abbandonato(pid, sc.st_dev, sc.st_ino, n.c_str()))
      ::unlinkat(posto.cartella.get(), n.c_str(), 0);
  }
}

// ---- Writing ----

// Opens again, for writing, what `fd` (an O_PATH descriptor of `st`) opened, through /proc; where /proc is
// not there, `nome` is opened again under the same rules. Returns the descriptor, or nothing with the
// error in `errore`.
Descrittore riapri(int fd, const struct stat& st, const std::string& nome, int flags, int& errore) {
  Descrittore w(::open(nome_in_proc(fd).c_str(), flags));
  if (!w && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
    w = Descrittore(::open(nome.c_str(), flags));
  if (!w) {
    errore = errno;
    return w;
  }
  struct stat s;
  if (::fstat(w.get(), &s) != 0 || !stesso_file(s, st)) {
    errore = cambiato;
    return Descrittore();
  }
  return w;
}

// The folder that holds the regular file `st` that `fd` opened through `nome`, and its name there; nothing
// when it cannot be found (a file removed meanwhile, no /proc for a name that is a link).
std::optional<Posto> posto_di(int fd, const struct stat& st, const std::string& nome) {
  const auto prova = [&st](const std::string& p) -> std::optional<Posto> {
    const std::string base = nome_di(p);
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    Descrittore cartella(::open(cartella_di(p).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat s;
    if (!cartella || ::fstatat(cartella.get(), base.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 ||
        !stesso_file(s, st))
      return std::nullopt;
    return Posto{std::move(cartella), base};
  };
  // The name itself, when it is the file (no link at its end): the usual case, and one without /proc.
  if (std::optional<Posto> p = prova(nome)) return p;
  // Through links, the path the kernel followed, as /proc gives it for the descriptor.
  std::string reale(PATH_MAX, '\0');
  const ssize_t n = ::readlink(nome_in_proc(fd).c_str(), reale.data(), reale.size());
  if (n <= 0 || n >= static_cast<ssize_t>(reale.size())) return std::nullopt;
  reale.resize(static_cast<std::size_t>(n));
  if (!reale.starts_with('/')) return std::nullopt;
  return prova(reale);
}

// Writes `data` through a temporary file in the folder of `posto` and renames it to `posto.nome`. `vecchio`
// is the file it replaces (its owner and permission bits are kept, and it must still be at that name), or
// null for a new name. Returns 0, an error code, or non_sostituibile (vecchio only) when the file may not
// be replaced but may be written in place.
int sostituisci(const Posto& posto, const Contenuto& data, const struct stat* vecchio) {
  struct stat sc;
  if (::fstat(posto.cartella.get(), &sc) != 0) return errno;
  static std::atomic<unsigned long long> contatore{0};
  // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in the chain of operator+ inlined here.
  std::string inizio(1, '.');
  inizio.append(parte_del_nome(posto.nome)).append(1, '.').append(std::to_string(::getpid())).append(1, '.');
  const int cartella = posto.cartella.get();

  std::unique_ptr<Provvisorio> p;
  int slot = -1;
  Descrittore fd;
  // A fresh temporary name in the folder, registered for removal before any file has it.
  const auto nuovo_provvisorio = [&] {
    auto n = std::make_unique<Provvisorio>();
    n->cartella = cartella;
    n->dev = sc.st_dev;
    n->ino = sc.st_ino;
    const std::string nome = inizio + std::to_string(++contatore) + ".tmp";
    std::memcpy(n->nome, nome.c_str(), nome.size() + 1);
    slot = registra(n.get());
    return n;
  };
  // The new file `f` takes the owner and permission bits of the file it replaces.
  const auto come_il_vecchio = [&](int f) {
    struct stat nuovo;
    if (::fstat(f, &nuovo) != 0) return errno;
    if ((nuovo.st_uid != vecchio->st_uid || nuovo.st_gid != vecchio->st_gid) &&
        ::fchown(f, vecchio->st_uid, vecchio->st_gid) != 0)
      return errno == EPERM || errno == EINVAL ? non_sostituibile : errno;
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    return ::fchmod(f, vecchio->st_mode & 07777) != 0 ? errno : 0;
  };
  // The staged file of this very folder becomes the new file: it was made as a new file here is (the
  // folder's default permissions and group), and its bytes went to the disk while they were made. Its owner
  // and permission bits are those of the file it replaces before it has a name, as a copy's would be.
  bool collegato = false;
  int errore = 0;
  if (data.collegabile && data.sorgente >= 0 && data.cartella_dev == sc.st_dev &&
      data.cartella_ino == sc.st_ino) {
    if (vecchio) {
      if (const int e = come_il_vecchio(data.sorgente); e != 0) return e;
    }
    const std::string sorgente = nome_in_proc(data.sorgente);
    for (int tentativo = 0; !collegato && tentativo < 100; ++tentativo) {
      p = nuovo_provvisorio();
      if (::linkat(AT_FDCWD, sorgente.c_str(), cartella, p->nome, AT_SYMLINK_FOLLOW) == 0) {
        collegato = true;
        break;
      }
      const int e = errno;
      togli(slot, std::move(p));
      slot = -1;
      // Any other refusal (no /proc, a file system without links): the bytes are copied.
      if (e != EEXIST) break;
    }
  }
  for (int tentativo = 0; !collegato && !fd; ++tentativo) {
    if (tentativo == 100) return EEXIST;
    p = nuovo_provvisorio();
    fd = Descrittore(
        ::openat(cartella, p->nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, vecchio ? 0600 : 0666));
    if (!fd) {
      const int e = errno;
      togli(slot, std::move(p));
      if (e == EEXIST) continue;
      return vecchio && (e == EACCES || e == EPERM) ? non_sostituibile : e;
    }
  }

  if (vecchio && !collegato) errore = come_il_vecchio(fd.get());
  if (errore == 0 && !collegato) errore = scrivi_tutto(fd.get(), data);
  // The bytes are on the disk before the name points at them; a file system without fsync says EINVAL.
  if (errore == 0 && ::fsync(collegato ? data.sorgente : fd.get()) != 0 && errno != EINVAL) errore = errno;
  const int chiusura = fd.chiudi();
  if (errore == 0) errore = chiusura;
  if (errore == 0 && vecchio) {
    // Renamed only over the file that was opened: one that took its name meanwhile is not replaced unseen.
    struct stat ora;
    if (::fstatat(cartella, posto.nome.c_str(), &ora, AT_SYMLINK_NOFOLLOW) != 0 ||
        !stesso_file(ora, *vecchio))
      errore = cambiato;
  }
  // p was made anew by the second loop whenever the first moved it without a link: that loop then runs.
  // NOLINTNEXTLINE(bugprone-use-after-move)
  if (errore == 0 && ::renameat(cartella, p->nome, cartella, posto.nome.c_str()) != 0) {
    // A name that is a mount point (a file bound into a container) cannot be renamed over.
    errore = vecchio && errno == EBUSY ? non_sostituibile : errno;
  }
  if (errore != 0) ::unlinkat(cartella, p->nome, 0);
  togli(slot, std::move(p));
  if (errore != 0) return errore;
  // The rename itself reaches the disk with its folder; its written bytes are safe already.
  Descrittore dir(::openat(cartella, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
  return 0;
}

// Writes the complete `data` over the regular file `st` in place: room for it first, where the file system
// reserves it, then the bytes from the start, then the length.
int scrivi_sul_posto_regolare(int fd, const struct stat& st, const std::string& nome, const Contenuto& data) {
  int errore = 0;
  Descrittore w = riapri(fd, st, nome, O_WRONLY | O_NOCTTY | O_CLOEXEC, errore);
  if (!w) return errore;
  struct stat ora;
  if (::fstat(w.get(), &ora) != 0) return errno;
  const off_t lunghezza = data.size();
  if (lunghezza > ora.st_size && ::fallocate(w.get(), 0, ora.st_size, lunghezza - ora.st_size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    // A full disk or a size limit before any old byte was touched; what the reservation added goes again.
    errore = errno;
    if (::ftruncate(w.get(), ora.st_size) != 0) {
      // The old bytes are untouched; only the length may stay longer.
    }
    return errore;
  }
  errore = scrivi_tutto(w.get(), data);
  if (errore == 0 && ::ftruncate(w.get(), lunghezza) != 0) errore = errno;
  if (errore == 0 && ::fsync(w.get()) != 0 && errno != EINVAL) errore = errno;
  const int chiusura = w.chiudi();
  return errore != 0 ? errore : chiusura;
}

// Removes the empty file `st` that a write through a link created, after that write failed.
void togli_se_creato(const Posto& posto, const struct stat& st) {
  struct stat ora;
  if (::fstatat(posto.cartella.get(), posto.nome.c_str(), &ora, AT_SYMLINK_NOFOLLOW) == 0 &&
      stesso_file(ora, st) && ora.st_size == 0)
    ::unlinkat(posto.cartella.get(), posto.nome.c_str(), 0);
}

// The regular file `st` that `fd` opened through `nome`; `creato` when this write created it.
int scrivi_regolare(int fd, const struct stat& st, const std::string& nome, const Contenuto& data,
                    bool creato) {
  const std::optional<Posto> posto = posto_di(fd, st, nome);
  if (posto) rimuovi_abbandonati(*posto);
  if (posto && st.st_nlink == 1) {
    // Replacing a file that may not be written would change what its owner protected.
    if (::faccessat(posto->cartella.get(), posto->nome.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    const int errore = sostituisci(*posto, data, &st);
    if (errore != non_sostituibile) {
      if (errore != 0 && creato) togli_se_creato(*posto, st);
      return errore;
    }
  }
  return scrivi_sul_posto_regolare(fd, st, nome, data);
}

// A name that does not exist: a new file in its folder, whose own links the kernel follows.
int crea(const std::string& nome, const Contenuto& data) {
  const std::string base = nome_di(nome);
  if (base.empty()) return EISDIR;  // "folder/" names a folder
  Posto posto{Descrittore(::open(cartella_di(nome).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), base};
  if (!posto.cartella) return errno;
  rimuovi_abbandonati(posto);
  return sostituisci(posto, data, nullptr);
}

// A link that leads to no file: the kernel follows it, under its rules, and creates the file it names.
int crea_attraverso_collegamento(const std::string& nome, const Contenuto& data) {
  const Descrittore fd(::open(nome.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return errno;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return scrivi_tutto(fd.get(), data);  // something else took the name meanwhile
  return scrivi_regolare(fd.get(), st, nome, data, true);
}

int scrivi(const std::string& nome, const Contenuto& data) {
  if (porta_a_descrittore(nome)) {
    Descrittore fd(::open(nome.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_APPEND));
    if (!fd) return errno;
    const int errore = scrivi_tutto(fd.get(), data);
    const int chiusura = fd.chiudi();
    return errore != 0 ? errore : chiusura;
  }
  // O_PATH: what the name leads to, under the kernel's rules for links, without opening it for anything yet
  // (no FIFO waits, no device acts on an open).
  const Descrittore fd(::open(nome.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) {
    if (errno != ENOENT) return errno;
    struct stat l;
    if (::lstat(nome.c_str(), &l) == 0 && S_ISLNK(l.st_mode)) return crea_attraverso_collegamento(nome, data);
    return crea(nome, data);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISREG(st.st_mode)) return scrivi_regolare(fd.get(), st, nome, data, false);
  int errore = 0;
  Descrittore w = riapri(fd.get(), st, nome, O_WRONLY | O_NOCTTY | O_CLOEXEC, errore);
  if (!w) return errore;
  errore = scrivi_tutto(w.get(), data);
  const int chiusura = w.chiudi();
  return errore != 0 ? errore : chiusura;
}

}  // namespace

namespace {

bool scrivi_file(const QString& file, const Contenuto& c, QString* reason) {
  const std::string nome = byte_del_nome(file).toStdString();
  const int errore = nome.empty() ? ENOENT : scrivi(nome, c);
  if (errore != 0 && reason) {
    *reason = errore == cambiato ? QStringLiteral("it was replaced by another file while being written")
                                 : qt_error_string(errore);
  }
  return errore == 0;
}

}  // namespace

bool make_folders(const QString& dir, QString* reason) {
  const std::string nome = byte_del_nome(dir).toStdString();
  if (nome.empty()) {
    *reason = qt_error_string(ENOENT);
    return false;
  }
  // Each prefix that ends before a '/', then the whole name.
  for (std::size_t fine = nome.find('/', 1);; fine = nome.find('/', fine + 1)) {
    const std::string parte = nome.substr(0, fine);
    if (::mkdir(parte.c_str(), 0777) != 0) {
      // Something there already: a folder, or a link to one, is what was asked; else say what it is.
      int errore = errno;
      struct stat st;
      if (errore == EEXIST)
        errore = ::stat(parte.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
      if (errore != 0) {
        *reason = qt_error_string(errore);
        return false;
      }
    }
    if (fine == std::string::npos) return true;
  }
}

bool write_whole_file(const QString& file, const QByteArray& data, QString* reason) {
  return scrivi_file(file, Contenuto{&data}, reason);
}

WholeFileStream::WholeFileStream(QString file) : file_(std::move(file)) {
  // An unnamed file (O_TMPFILE) leaves nothing behind whatever ends the process. It is made in the target's
  // own folder where it can be, so that the bytes on their way take the target's disk, not the memory of a
  // /tmp in RAM; else in the temporary folder, and where the file system cannot make one, a named file is
  // removed at once. Made in the target's folder as a new file there is (0666 less the umask, or the
  // folder's default permissions), it can become the file itself at commit() instead of being copied.
  const std::string nome = byte_del_nome(file_).toStdString();
  struct stat st;
  const bool regolare = !nome.empty() && (::stat(nome.c_str(), &st) != 0 || S_ISREG(st.st_mode));
  if (regolare) {
    const Descrittore cartella(::open(cartella_di(nome).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat sc;
    if (cartella && ::fstat(cartella.get(), &sc) == 0) {
      fd_ = ::openat(cartella.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        nella_cartella_ = true;
        cartella_dev_ = sc.st_dev;
        cartella_ino_ = sc.st_ino;
      }
    }
  }
  const QByteArray cartella = QFile::encodeName(
      qEnvironmentVariableIsEmpty("TMPDIR") ? QStringLiteral("/tmp") : qEnvironmentVariable("TMPDIR"));
  if (fd_ < 0) fd_ = ::open(cartella.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    QByteArray modello = cartella + "/.quorvex-XXXXXX";
    fd_ = ::mkostemp(modello.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(modello.constData());
  }
  if (fd_ < 0) errore_ = errno;
}

WholeFileStream::~WholeFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool WholeFileStream::append(const QByteArray& bytes) {
  if (errore_ != 0) return false;
  errore_ = FdSink(fd_).write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (errore_ == 0) lunghezza_ += bytes.size();
  // The disk takes the bytes a few MB at a time while the rest are made, so that commit() waits for little.
  if (errore_ == 0 && lunghezza_ - avviati_ >= (4 << 20)) {
    ::sync_file_range(fd_, avviati_, lunghezza_ - avviati_, SYNC_FILE_RANGE_WRITE);  // a hint only
    avviati_ = lunghezza_;
  }
  return errore_ == 0;
}

bool WholeFileStream::commit(QString* reason) {
  if (errore_ != 0) {
    if (reason) *reason = qt_error_string(errore_);
    return false;
  }
  Contenuto c{nullptr, fd_, static_cast<off_t>(lunghezza_)};
  c.collegabile = nella_cartella_;
  c.cartella_dev = static_cast<dev_t>(cartella_dev_);
  c.cartella_ino = static_cast<ino_t>(cartella_ino_);
  return scrivi_file(file_, c, reason);
}

void remove_temporaries_now() {
  in_chiusura.store(true);
  for (const auto& posto : registro) {
    if (const Provvisorio* p = posto.load()) ::unlinkat(p->cartella, p->nome, 0);
  }
}

void install_temporary_cleanup() {
  struct sigaction azione {};
  azione.sa_handler = pulisci_e_termina;
  sigemptyset(&azione.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&azione.sa_mask, s);
  azione.sa_flags = SA_RESETHAND;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction prima {};
    if (::sigaction(s, nullptr, &prima) != 0 || prima.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &azione, nullptr);
  }
}

}  // namespace quorvex
