// The whole-or-nothing write: what a save leaves when it succeeds and when it fails, on every kind of target,
// through the library and through quorvex-calc's --results, --png, --svg and --ops.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "files/file_write.h"
#include "write_faults.h"

namespace {

using namespace quorvex_test;
using quorvex::write_whole_file;

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

void scrivi(const std::string& file, const std::string& testo) {
  std::ofstream(file, std::ios::binary) << testo;
}

// The kind of `p` itself (S_IFREG, S_IFLNK, S_IFIFO ...), 0 when it does not exist.
mode_t tipo(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

mode_t permessi(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The file itself (through links), 0 when there is none.
ino_t inode(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Another user, for the tests run as root: nobody.
constexpr uid_t altro = 65534;

std::vector<std::string> ordinati(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Everything read from `fd` until its end.
std::string leggi_tutto(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

struct Cartella {
  std::string path = cartella_temporanea();
  ~Cartella() { std::filesystem::remove_all(path); }
  std::string operator/(const char* nome) const { return path + "/" + nome; }
  std::vector<std::string> contenuto() const { return ordinati(nomi_in(path)); }
};

// A character device of the test's own in `d` (major 1: minor 3 the null device, 7 the full one), where the
// system lets the test make one (root, a folder that allows devices); "" otherwise. These tests never write
// through a name that leads into the system's /dev: run as root, a fault that replaces its target with a
// renamed file would replace the system's device.
std::string dispositivo(const Cartella& d, const char* nome, unsigned minore) {
  const std::string p = d / nome;
  if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minore)) != 0) return {};
  const int prova = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);  // a folder mounted nodev refuses it
  if (prova < 0) return {};
  ::close(prova);
  return p;
}

const std::string nuovo = "{\"new\": true}\n";
const std::string vecchio = "{\"from\": \"an earlier run\"}\n";

// A regular file is replaced whole; a link is followed to the file it names, which is replaced while the
// link stays; no temporary file is left beside them.
TEST(FileWrite, RegularFilesAreReplacedAndLinksFollowed) {
  const struct {
    const char* nome;
    void (*prepara)(const Cartella& d);
    const char* file;     // the name written
    const char* scritto;  // the file that holds the new bytes afterwards
    std::vector<std::string> dopo;
  } casi[] = {
      {"a new file", [](const Cartella&) {}, "r.json", "r.json", {"r.json"}},
      {"an existing file",
       [](const Cartella& d) { scrivi(d / "r.json", vecchio); },
       "r.json",
       "r.json",
       {"r.json"}},
      {"a link to a file",
       [](const Cartella& d) {
         scrivi(d / "vero.json", vecchio);
         ASSERT_EQ(0, ::symlink("vero.json", (d / "link.json").c_str()));
       },
       "link.json",
       "vero.json",
       {"link.json", "vero.json"}},
      {"a link to a link in another folder",
       [](const Cartella& d) {
         ASSERT_EQ(0, ::mkdir((d / "sub").c_str(), 0755));
         scrivi(d / "sub/vero.json", vecchio);
         ASSERT_EQ(0, ::symlink("vero.json", (d / "sub/link2").c_str()));
         ASSERT_EQ(0, ::symlink("sub/link2", (d / "link.json").c_str()));
       },
       "link.json",
       "sub/vero.json",
       {"link.json", "sub"}},
      {"a link to no file yet",
       [](const Cartella& d) { ASSERT_EQ(0, ::symlink("nuovo.json", (d / "link.json").c_str())); },
       "link.json",
       "nuovo.json",
       {"link.json", "nuovo.json"}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Cartella d;
    c.prepara(d);
    const mode_t tipo_prima = tipo(d / c.file);
    QString motivo;
    ASSERT_TRUE(write_whole_file(q(d / c.file), QByteArray::fromStdString(nuovo), &motivo))
        << motivo.toStdString();
    EXPECT_EQ(nuovo, leggi_file(d / c.scritto));
    EXPECT_EQ(c.dopo, d.contenuto());
    if (tipo_prima == S_IFLNK) {
      EXPECT_EQ(static_cast<mode_t>(S_IFLNK), tipo(d / c.file)) << "the link stays a link";
    }
  }
}

TEST(FileWrite, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  Cartella d;
  scrivi(d / "privato.json", vecchio);
  ASSERT_EQ(0, ::chmod((d / "privato.json").c_str(), 0640));
  const mode_t umask_prima = ::umask(027);
  const bool scritti = write_whole_file(q(d / "privato.json"), "x", nullptr) &&
                       write_whole_file(q(d / "nuovo.json"), "x", nullptr);
  ::umask(umask_prima);
  ASSERT_TRUE(scritti);
  EXPECT_EQ(0640u, permessi(d / "privato.json"));
  EXPECT_EQ(0640u, permessi(d / "nuovo.json"));  // 0666 less the umask 027
}

// What is not a regular file is written in place and stays what it was. Before: the rename of a temporary
// file replaced it (run as root, a save to /dev/null replaced the system's /dev/null).
TEST(FileWrite, WhatIsNotARegularFileIsWrittenInPlace) {
  const QByteArray dati = QByteArray::fromStdString(nuovo);

  {
    SCOPED_TRACE("a FIFO");
    Cartella d;
    ASSERT_EQ(0, ::mkfifo((d / "fifo").c_str(), 0644));
    // A reader that does not wait: the writer's open finds it, and the few bytes fit in the pipe.
    const int lettore = ::open((d / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lettore, 0);
    QString motivo;
    EXPECT_TRUE(write_whole_file(q(d / "fifo"), dati, &motivo)) << motivo.toStdString();
    EXPECT_EQ(nuovo, leggi_tutto(lettore));
    ::close(lettore);
    EXPECT_EQ(static_cast<mode_t>(S_IFIFO), tipo(d / "fifo"));
    EXPECT_EQ(std::vector<std::string>{"fifo"}, d.contenuto());
  }
  {
    SCOPED_TRACE("a pipe named as a descriptor");
    int tubo[2];
    ASSERT_EQ(0, ::pipe(tubo));
    const std::string nome = "/dev/fd/" + std::to_string(tubo[1]);
    EXPECT_TRUE(write_whole_file(q(nome), dati, nullptr));
    ::close(tubo[1]);
    EXPECT_EQ(nuovo, leggi_tutto(tubo[0]));
    ::close(tubo[0]);
  }
  {
    // As /dev/stdout when standard output is a file: the bytes follow what the descriptor wrote.
    SCOPED_TRACE("a regular file named as a descriptor");
    Cartella d;
    const int fd = ::open((d / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(7, ::write(fd, "report\n", 7));
    EXPECT_TRUE(write_whole_file(q("/proc/self/fd/" + std::to_string(fd)), dati, nullptr));
    ::close(fd);
    EXPECT_EQ("report\n" + nuovo, leggi_file(d / "out.txt"));
    EXPECT_EQ(std::vector<std::string>{"out.txt"}, d.contenuto());
  }
  {
    SCOPED_TRACE("a link to a full device");
    Cartella d;
    std::string full = dispositivo(d, "full", 7);
    if (full.empty() && ::geteuid() != 0) full = "/dev/full";  // a user's save cannot replace it
    if (!full.empty()) {
      ASSERT_EQ(0, ::symlink(full.c_str(), (d / "full.json").c_str()));
      QString motivo;
      EXPECT_FALSE(write_whole_file(q(d / "full.json"), dati, &motivo));
      EXPECT_EQ("No space left on device", motivo.toStdString());
      EXPECT_EQ(static_cast<mode_t>(S_IFCHR), tipo(full));
      EXPECT_EQ(static_cast<mode_t>(S_IFLNK), tipo(d / "full.json"));
    } else {
      std::printf("(no full device of the test's own could be made here: that row is not run)\n");
    }
  }
  {
    SCOPED_TRACE("a null device");
    Cartella d;
    const std::string null = dispositivo(d, "null", 3);
    if (!null.empty()) {
      QString motivo;
      EXPECT_TRUE(write_whole_file(q(null), dati, &motivo)) << motivo.toStdString();
      EXPECT_EQ(static_cast<mode_t>(S_IFCHR), tipo(null));
      EXPECT_EQ(std::vector<std::string>{"null"}, d.contenuto());
    } else {
      std::printf("(no null device of the test's own could be made here: that row is not run)\n");
    }
  }
}

TEST(FileWrite, TargetsThatCannotBeWrittenSayWhy) {
  Cartella d;
  ASSERT_EQ(0, ::mkdir((d / "cartella").c_str(), 0755));
  ASSERT_EQ(0, ::symlink("giro2", (d / "giro1").c_str()));
  ASSERT_EQ(0, ::symlink("giro1", (d / "giro2").c_str()));
  const struct {
    const char* file;
    const char* motivo;
  } casi[] = {
      {"cartella", "Is a directory"},
      {"manca/r.json", "No such file or directory"},
      {"giro1", "Too many levels of symbolic links"},
      {"", "No such file or directory"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.file);
    QString motivo;
    EXPECT_FALSE(write_whole_file(*c.file ? q(d / c.file) : QString(), "x", &motivo));
    EXPECT_EQ(c.motivo, motivo.toStdString());
  }
  EXPECT_EQ(static_cast<mode_t>(S_IFDIR), tipo(d / "cartella"));
  EXPECT_EQ((std::vector<std::string>{"cartella", "giro1", "giro2"}), d.contenuto());
}

// A write that fails part way (the last, buffered bytes included) leaves the existing file as it was and no
// temporary file. Before: the failure of the last buffered write was lost, the target became an empty or
// short file and the save reported success.
TEST(FileWrite, AFailedWriteLeavesTheExistingFileUntouched) {
  const QByteArray grande(100000, 'x');
  {
    SCOPED_TRACE("a file size limit (injected)");
    Cartella d;
    scrivi(d / "r.json", vecchio);
    QString motivo;
    bool scritto;
    {
      const LimiteFile limite(4096);
      scritto = write_whole_file(q(d / "r.json"), grande, &motivo);
    }
    EXPECT_FALSE(scritto);
    EXPECT_EQ("File too large", motivo.toStdString());
    EXPECT_EQ(vecchio, leggi_file(d / "r.json"));
    EXPECT_EQ(std::vector<std::string>{"r.json"}, d.contenuto());
  }
  const DiscoPieno disco;
  if (!disco.valido()) GTEST_SKIP() << "no full file system here (" << disco.perche << ")";
  SCOPED_TRACE("a full file system");
  const std::string file = disco.cartella + "/r.json";
  scrivi(file, vecchio);
  ASSERT_TRUE(disco.riempi());
  for (const QByteArray& dati : {QByteArray(100, 'x'), grande}) {
    QString motivo;
    EXPECT_FALSE(write_whole_file(q(file), dati, &motivo)) << dati.size();
    EXPECT_EQ("No space left on device", motivo.toStdString());
    EXPECT_EQ(vecchio, leggi_file(file));
    EXPECT_EQ(std::vector<std::string>{"r.json"}, disco.contenuto());
    EXPECT_FALSE(write_whole_file(q(disco.cartella + "/nuovo.json"), dati, &motivo));
    EXPECT_EQ(std::vector<std::string>{"r.json"}, disco.contenuto());
  }
}

// A file made piece by piece reaches its target whole at commit() and not before; when a piece cannot be
// kept (a size limit, a full disk) the existing file stays as it was and nothing is left beside it.
TEST(FileWrite, AStreamedFileIsWholeOrNotWrittenAtAll) {
  const QByteArray pezzo(10000, 'y');
  {
    SCOPED_TRACE("pieces that fit");
    Cartella d;
    scrivi(d / "r.csv", vecchio);
    ::chmod((d / "r.csv").c_str(), 0640);
    quorvex::WholeFileStream f(q(d / "r.csv"));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(f.append(pezzo));
    EXPECT_EQ(vecchio, leggi_file(d / "r.csv")) << "nothing reaches the file before commit()";
    QString motivo;
    ASSERT_TRUE(f.commit(&motivo)) << motivo.toStdString();
    EXPECT_EQ(std::string(300000, 'y'), leggi_file(d / "r.csv"));
    EXPECT_EQ(mode_t{0640}, permessi(d / "r.csv"));
    EXPECT_EQ(std::vector<std::string>{"r.csv"}, d.contenuto());
  }
  {
    SCOPED_TRACE("a file size limit (injected)");
    Cartella d;
    scrivi(d / "r.csv", vecchio);
    QString motivo;
    bool scritto = false;
    {
      const LimiteFile limite(50000);
      quorvex::WholeFileStream f(q(d / "r.csv"));
      for (int i = 0; i < 30; ++i) f.append(pezzo);
      scritto = f.commit(&motivo);
    }
    EXPECT_FALSE(scritto);
    EXPECT_EQ("File too large", motivo.toStdString());
    EXPECT_EQ(vecchio, leggi_file(d / "r.csv"));
    EXPECT_EQ(std::vector<std::string>{"r.csv"}, d.contenuto());
  }
  const DiscoPieno disco;
  if (!disco.valido()) GTEST_SKIP() << "no full file system here (" << disco.perche << ")";
  SCOPED_TRACE("a full file system");
  const std::string file = disco.cartella + "/r.csv";
  scrivi(file, vecchio);
  ASSERT_TRUE(disco.riempi());
  quorvex::WholeFileStream f(q(file));
  for (int i = 0; i < 30; ++i) f.append(pezzo);
  QString motivo;
  EXPECT_FALSE(f.commit(&motivo));
  EXPECT_EQ("No space left on device", motivo.toStdString());
  EXPECT_EQ(vecchio, leggi_file(file));
  EXPECT_EQ(std::vector<std::string>{"r.csv"}, disco.contenuto());
}

// The staged bytes of a streamed file become the file itself where they lie in its folder: the file then has
// the permissions a file written at once has (a new one 0666 less the umask, a replaced one its own), and
// nothing else is left in the folder. A target in another folder, reached through a link, gets a copy.
TEST(FileWrite, AStreamedFileHasThePermissionsOfOneWrittenAtOnce) {
  Cartella d;
  Cartella altrove;
  scrivi(d / "privato.csv", vecchio);
  ASSERT_EQ(0, ::chmod((d / "privato.csv").c_str(), 0600));
  scrivi(altrove / "vero.csv", vecchio);
  ASSERT_EQ(0, ::chmod((altrove / "vero.csv").c_str(), 0604));
  ASSERT_EQ(0, ::symlink((altrove / "vero.csv").c_str(), (d / "collegato.csv").c_str()));
  const mode_t umask_prima = ::umask(027);
  bool scritti = true;
  for (const char* nome : {"privato.csv", "nuovo.csv", "collegato.csv"}) {
    quorvex::WholeFileStream f(q(d / nome));
    scritti = f.append(QByteArray::fromStdString(nuovo)) && f.commit(nullptr) && scritti;
  }
  ::umask(umask_prima);
  ASSERT_TRUE(scritti);
  EXPECT_EQ(0600u, permessi(d / "privato.csv"));
  EXPECT_EQ(0640u, permessi(d / "nuovo.csv"));  // 0666 less the umask 027
  EXPECT_EQ(0604u, permessi(altrove / "vero.csv"));
  for (const char* nome : {"privato.csv", "nuovo.csv", "collegato.csv"})
    EXPECT_EQ(nuovo, leggi_file(d / nome));
  EXPECT_EQ(static_cast<mode_t>(S_IFLNK), tipo(d / "collegato.csv")) << "the link stays a link";
  EXPECT_EQ((std::vector<std::string>{"collegato.csv", "nuovo.csv", "privato.csv"}), d.contenuto());
  EXPECT_EQ(std::vector<std::string>{"vero.csv"}, altrove.contenuto());
}

// A streamed file goes to its target by the same rules as bytes in memory, whatever the target can take:
// a file with a second link is written in place, a pipe and a file named as a descriptor (open to append)
// get the bytes in order after what they hold.
TEST(FileWrite, AStreamedFileReachesEveryKindOfTarget) {
  std::string atteso;
  for (int i = 0; i < 3; ++i) atteso += std::string(10000, static_cast<char>('a' + i));
  const auto in_pezzi = [&](const std::string& nome) {
    quorvex::WholeFileStream f(QString::fromStdString(nome));
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_TRUE(f.append(QByteArray::fromStdString(atteso.substr(10000 * i, 10000))));
    QString motivo;
    EXPECT_TRUE(f.commit(&motivo)) << motivo.toStdString();
  };
  {
    SCOPED_TRACE("a file with a second link");
    Cartella d;
    scrivi(d / "r.csv", vecchio);
    ASSERT_EQ(0, ::link((d / "r.csv").c_str(), (d / "altro.csv").c_str()));
    in_pezzi(d / "r.csv");
    EXPECT_EQ(atteso, leggi_file(d / "r.csv"));
    EXPECT_EQ(atteso, leggi_file(d / "altro.csv"));
  }
  {
    SCOPED_TRACE("a pipe named as a descriptor");
    int tubo[2];
    ASSERT_EQ(0, ::pipe(tubo));
    ASSERT_GE(::fcntl(tubo[1], F_SETPIPE_SZ, 1 << 16), 1 << 15);
    in_pezzi("/dev/fd/" + std::to_string(tubo[1]));
    ::close(tubo[1]);
    EXPECT_EQ(atteso, leggi_tutto(tubo[0]));
    ::close(tubo[0]);
  }
  {
    SCOPED_TRACE("a regular file named as a descriptor");
    Cartella d;
    const int fd = ::open((d / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(7, ::write(fd, "report\n", 7));
    in_pezzi("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    EXPECT_EQ("report\n" + atteso, leggi_file(d / "out.txt"));
  }
}

// While it lives, fs.protected_symlinks is 1, as Debian sets it, for a machine that has it off. The setting
// is the whole machine's, so a lock file keeps test processes from setting it back under each other, and
// only this test's links (another user's, in a sticky folder) meet it. `perche` says why it cannot be
// turned on, when it cannot.
class CollegamentiProtetti {
 public:
  CollegamentiProtetti() {
    blocco_ =
        ::open("/tmp/quorvex-test-protected-symlinks.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (blocco_ >= 0) ::flock(blocco_, LOCK_EX);
    prima_ = leggi_file(file_);
    if (prima_.starts_with('1')) return;
    if (prima_.empty()) {
      perche = "fs.protected_symlinks cannot be read here";
      return;
    }
    std::ofstream(file_) << "1\n";
    cambiato_ = leggi_file(file_).starts_with('1');
    if (!cambiato_) perche = "fs.protected_symlinks is off and cannot be turned on here";
  }
  ~CollegamentiProtetti() {
    if (cambiato_) std::ofstream(file_) << prima_;
    if (blocco_ >= 0) ::close(blocco_);
  }
  CollegamentiProtetti(const CollegamentiProtetti&) = delete;
  CollegamentiProtetti& operator=(const CollegamentiProtetti&) = delete;

  std::string perche;

 private:
  static constexpr const char* file_ = "/proc/sys/fs/protected_symlinks";
  int blocco_ = -1;
  std::string prima_;
  bool cambiato_ = false;
};

// A save follows a link only where the kernel follows it for any writer: in a sticky world-writable folder
// such as /tmp, a link that is neither the writer's nor the folder owner's is refused. Before: the write
// read the link itself, and run as root it replaced root's file through another user's link in /tmp (where
// `echo >` got "Permission denied").
TEST(FileWrite, ALinkIsFollowedOnlyWhereTheKernelFollowsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the links must be another user's";
  const CollegamentiProtetti protetti;
  if (!protetti.perche.empty()) GTEST_SKIP() << protetti.perche;
  const struct {
    const char* nome;
    uid_t cartella;      // the owner of the sticky folder that holds the link
    uid_t collegamento;  // the owner of the link
    bool seguito;
  } casi[] = {
      {"another user's link in root's sticky folder", 0, altro, false},
      {"root's own link there", 0, 0, true},
      {"the link of the sticky folder's owner", altro, altro, true},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Cartella d;
    const std::string prezioso = d / "prezioso.txt";
    scrivi(prezioso, vecchio);
    const std::string tmp = d / "tmp";
    ASSERT_EQ(0, ::mkdir(tmp.c_str(), 0700));
    ASSERT_EQ(0, ::chown(tmp.c_str(), c.cartella, c.cartella));
    ASSERT_EQ(0, ::chmod(tmp.c_str(), 01777));
    const std::string link = tmp + "/qv-results.csv";
    ASSERT_EQ(0, ::symlink(prezioso.c_str(), link.c_str()));
    ASSERT_EQ(0, ::lchown(link.c_str(), c.collegamento, c.collegamento));
    QString motivo;
    EXPECT_EQ(c.seguito, write_whole_file(q(link), QByteArray::fromStdString(nuovo), &motivo));
    EXPECT_EQ(c.seguito ? "" : "Permission denied", motivo.toStdString());
    EXPECT_EQ(c.seguito ? nuovo : vecchio, leggi_file(prezioso));
    EXPECT_EQ(static_cast<mode_t>(S_IFLNK), tipo(link));
    EXPECT_EQ((std::vector<std::string>{"prezioso.txt", "tmp"}), d.contenuto());
    EXPECT_EQ(std::vector<std::string>{"qv-results.csv"}, nomi_in(tmp));
    if (!c.seguito) {
      // The issue's own case: the rooms table written through that link.
      const Processo p = esegui_calc({"--rooms", QUORVEX_EXAMPLES "/rooms.csv", "--out", link});
      EXPECT_EQ(1, p.status);
      EXPECT_NE(std::string::npos, p.err.find("cannot write " + link + ": Permission denied")) << p.err;
      EXPECT_EQ(vecchio, leggi_file(prezioso));
    }
  }
}

// A replaced file keeps its owner, group and mode (set-user-ID included: a change of owner clears it, so
// the mode is set after). Before: root's save over a user's 644 file left it root's, and the user could no
// longer write it.
TEST(FileWrite, AReplacedFileKeepsItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root gives a file to another user";
  const struct {
    uid_t utente;
    gid_t gruppo;
    mode_t modo;
  } casi[] = {{altro, altro, 0644}, {0, altro, 0640}, {altro, altro, 04755}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.modo);
    Cartella d;
    const std::string file = d / "r.json";
    scrivi(file, vecchio);
    ASSERT_EQ(0, ::chown(file.c_str(), c.utente, c.gruppo));
    ASSERT_EQ(0, ::chmod(file.c_str(), c.modo));
    const ino_t prima = inode(file);
    QString motivo;
    ASSERT_TRUE(write_whole_file(q(file), QByteArray::fromStdString(nuovo), &motivo)) << motivo.toStdString();
    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(c.utente, st.st_uid);
    EXPECT_EQ(c.gruppo, st.st_gid);
    EXPECT_EQ(c.modo, st.st_mode & 07777);
    EXPECT_NE(prima, st.st_ino) << "replaced, not written in place";
    EXPECT_EQ(nuovo, leggi_file(file));
    EXPECT_EQ(std::vector<std::string>{"r.json"}, d.contenuto());
  }
}

// A file with several hard links is written in place: every name keeps showing the one file, with the new
// contents whether they are longer or shorter. A failure leaves the old contents: room is reserved before
// any byte is written. Before: a new file was renamed over one name and the others kept the old contents.
TEST(FileWrite, AFileWithSeveralLinksIsWrittenInPlace) {
  const std::string lungo(5000, 'y');
  for (const std::string* dati : {&lungo, &nuovo}) {
    SCOPED_TRACE(dati->size());
    Cartella d;
    scrivi(d / "a.json", std::string(3000, 'x'));
    ASSERT_EQ(0, ::link((d / "a.json").c_str(), (d / "b.json").c_str()));
    const ino_t prima = inode(d / "a.json");
    QString motivo;
    ASSERT_TRUE(write_whole_file(q(d / "a.json"), QByteArray::fromStdString(*dati), &motivo))
        << motivo.toStdString();
    EXPECT_EQ(*dati, leggi_file(d / "a.json"));
    EXPECT_EQ(*dati, leggi_file(d / "b.json"));
    EXPECT_EQ(prima, inode(d / "a.json"));
    EXPECT_EQ(prima, inode(d / "b.json"));
    EXPECT_EQ((std::vector<std::string>{"a.json", "b.json"}), d.contenuto());
  }
  const QByteArray grande(100000, 'x');
  {
    SCOPED_TRACE("a file size limit (injected)");
    Cartella d;
    scrivi(d / "a.json", vecchio);
    ASSERT_EQ(0, ::link((d / "a.json").c_str(), (d / "b.json").c_str()));
    QString motivo;
    bool scritto;
    {
      const LimiteFile limite(4096);
      scritto = write_whole_file(q(d / "a.json"), grande, &motivo);
    }
    EXPECT_FALSE(scritto);
    EXPECT_EQ("File too large", motivo.toStdString());
    EXPECT_EQ(vecchio, leggi_file(d / "a.json"));
    EXPECT_EQ(vecchio, leggi_file(d / "b.json"));
  }
  const DiscoPieno disco;
  if (!disco.valido()) GTEST_SKIP() << "no full file system here (" << disco.perche << ")";
  SCOPED_TRACE("a full file system");
  const std::string a = disco.cartella + "/a.json";
  scrivi(a, vecchio);
  ASSERT_EQ(0, ::link(a.c_str(), (disco.cartella + "/b.json").c_str()));
  ASSERT_TRUE(disco.riempi());
  QString motivo;
  EXPECT_FALSE(write_whole_file(q(a), grande, &motivo));
  EXPECT_EQ("No space left on device", motivo.toStdString());
  EXPECT_EQ(vecchio, leggi_file(a));
  EXPECT_EQ(vecchio, leggi_file(disco.cartella + "/b.json"));
}

// The temporary files that a process ended in the middle of a save left behind (SIGKILL cannot be caught)
// are removed by the next save of the same name, when the process that made them no longer runs and they are
// this user's. Before: they stayed for ever, tens of megabytes each.
TEST(FileWrite, ALaterWriteRemovesTheTemporaryFilesOfEndedProcesses) {
  // A process number that has just ended.
  const pid_t finito = avvia("/bin/true", {}, uscita_chiusa, "/dev/null");
  ASSERT_GT(finito, 0);
  Processo fine;
  attendi(finito, std::chrono::steady_clock::now() + limite_esecuzione, fine);
  ASSERT_EQ(0, fine.status);
  const std::string f = std::to_string(finito);
  const std::string io = std::to_string(::getpid());
  const struct {
    std::string nome;
    bool resta;
  } casi[] = {
      {".r.json." + f + ".1.tmp", false},
      {".r.json." + f + ".18446744073709551615.tmp", false},
      {".r.json." + io + ".7.tmp",
       false},                    // this process's number, but no write of its own: an earlier one's
      {".r.json.1.1.tmp", true},  // process 1 runs
      {".altro.json." + f + ".1.tmp", true},
      {".r.json." + f + ".tmp", true},
      {"r.json." + f + ".1.tmp", true},
      {".r.json.x" + f + ".1.tmp", true},
  };
  Cartella d;
  scrivi(d / "r.json", vecchio);
  std::vector<std::string> restano = {"r.json"};
  for (const auto& c : casi) {
    scrivi(d.path + "/" + c.nome, "partial");
    if (c.resta) restano.push_back(c.nome);
  }
  if (::geteuid() == 0) {
    // Another user's is not this user's to remove.
    const std::string suo = ".r.json." + f + ".2.tmp";
    scrivi(d.path + "/" + suo, "partial");
    ASSERT_EQ(0, ::chown((d.path + "/" + suo).c_str(), altro, altro));
    restano.push_back(suo);
  }
  QString motivo;
  ASSERT_TRUE(write_whole_file(q(d / "r.json"), QByteArray::fromStdString(nuovo), &motivo))
      << motivo.toStdString();
  EXPECT_EQ(nuovo, leggi_file(d / "r.json"));
  EXPECT_EQ(ordinati(restano), d.contenuto());
}

// A name as long as a file name may be (255 bytes) is written: the temporary file's name, which adds the
// process and a counter, is cut at a character boundary to fit. Before: "File name too long".
TEST(FileWrite, ANameOfTheLongestLengthIsWritten) {
  std::string cinese, faccine;
  for (int i = 0; i < 85; ++i) cinese += "\u4e2d";       // 3 bytes each
  for (int i = 0; i < 63; ++i) faccine += "\U0001F600";  // 4 bytes each
  for (const std::string& nome : {std::string(255, 'x'), cinese, faccine + "abc"}) {
    SCOPED_TRACE(nome);
    ASSERT_EQ(255u, nome.size());
    Cartella d;
    for (const std::string& dati : {vecchio, nuovo}) {  // a new file, then one replaced
      QString motivo;
      EXPECT_TRUE(
          write_whole_file(QString::fromUtf8(d.path + "/" + nome), QByteArray::fromStdString(dati), &motivo))
          << motivo.toStdString();
      EXPECT_EQ(dati, leggi_file(d.path + "/" + nome));
      EXPECT_EQ(std::vector<std::string>{nome}, d.contenuto());
    }
  }
}

// quorvex-calc's files, each on a full file system and under an injected failure: exit 1, a message that
// names the file and gives the system's reason, the earlier file as it was.
const std::vector<std::string>& esempio = quorvex_test::esempio_estivo;

const char* const opzioni_file[] = {"--results", "--png", "--svg", "--ops"};

void verifica_fallimento(const Processo& p, const std::string& file, const char* motivo) {
  EXPECT_EQ(1, p.status) << p.err;
  EXPECT_NE(std::string::npos, p.err.find(file + ": " + motivo)) << p.err;
  EXPECT_EQ(vecchio, leggi_file(file));
}

TEST(CliFileWrite, AFileThatCannotBeWrittenWhollyIsAnErrorAndTheOldOneStays) {
  for (const char* opzione : opzioni_file) {
    SCOPED_TRACE(opzione);
    Cartella d;
    const std::string file = d / "target";
    scrivi(file, vecchio);
    std::vector<std::string> args = esempio;
    args.insert(args.end(), {opzione, file});
    // The report goes to /dev/null, which no file size limit touches; the limit is below every file's size.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    Processo p;
    {
      const LimiteFile limite(1000);
      p = esegui_calc(args, {}, null);
    }
    ::close(null);
    verifica_fallimento(p, file, "File too large");
    EXPECT_EQ(std::vector<std::string>{"target"}, d.contenuto());
  }

  const DiscoPieno disco;
  if (!disco.valido()) GTEST_SKIP() << "no full file system here (" << disco.perche << ")";
  std::vector<std::string> files;
  for (const char* opzione : opzioni_file) {
    files.push_back(disco.cartella + "/" + (opzione + 2));
    scrivi(files.back(), vecchio);
  }
  ASSERT_TRUE(disco.riempi());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(opzioni_file[i]);
    std::vector<std::string> args = esempio;
    args.insert(args.end(), {opzioni_file[i], files[i]});
    const Processo p = esegui_calc(args);
    verifica_fallimento(p, files[i], "No space left on device");
    EXPECT_NE(std::string::npos, p.out.find("EPill: ")) << "the report is whole";
  }
  EXPECT_EQ(ordinati({"ops", "png", "results", "svg"}), ordinati(disco.contenuto()));
}

TEST(CliFileWrite, ResultsGoInPlaceIntoAFifoAndAfterTheReportOnStandardOutput) {
  Cartella d;
  const std::string fifo = d / "fifo";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const int lettore = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(lettore, 0);
  std::vector<std::string> args = esempio;
  args.insert(args.end(), {"--results", fifo});
  const Processo p = esegui_calc(args);
  EXPECT_EQ(0, p.status) << p.err;
  const std::string json = leggi_tutto(lettore);
  ::close(lettore);
  EXPECT_TRUE(json.starts_with("{")) << json;
  EXPECT_TRUE(json.ends_with("}\n")) << json;
  EXPECT_EQ(static_cast<mode_t>(S_IFIFO), tipo(fifo));

  // Standard output captured in a regular file: the results follow the report, which stays whole.
  args = esempio;
  args.insert(args.end(), {"--results", "/dev/stdout"});
  const Processo s = esegui_calc(args);
  EXPECT_EQ(0, s.status) << s.err;
  const std::size_t fine_report = s.out.find("EPill:  2.77777777777778E+0002\r\n");
  ASSERT_NE(std::string::npos, fine_report) << s.out;
  EXPECT_EQ(json, s.out.substr(s.out.find("\r\n", fine_report) + 2));
}

// quorvex-calc run as another user (nobody), through setpriv.
Processo esegui_calc_come_altro(const std::vector<std::string>& args) {
  std::vector<std::string> a = {"--reuid=65534", "--regid=65534", "--clear-groups", QUORVEX_CALC};
  a.insert(a.end(), args.begin(), args.end());
  return esegui("/usr/bin/setpriv", a);
}

// A file that this user may write but not replace, root's file open to all, is written in place, and keeps
// its owner: in a sticky folder (its owner could not be given to a new file) and in a folder that takes no
// new file from this user. Before: the first became nobody's, the second was refused.
TEST(CliFileWrite, AFileThatMayBeWrittenButNotReplacedIsWrittenInPlace) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv, to run as another user";
  for (const mode_t modo_cartella : {01777, 0755}) {
    SCOPED_TRACE(modo_cartella);
    Cartella d;
    ASSERT_EQ(0, ::chmod(d.path.c_str(), 0755));
    const std::string cartella = d / "c";
    ASSERT_EQ(0, ::mkdir(cartella.c_str(), 0700));
    ASSERT_EQ(0, ::chmod(cartella.c_str(), modo_cartella));
    const std::string file = cartella + "/r.json";
    scrivi(file, vecchio);
    ASSERT_EQ(0, ::chmod(file.c_str(), 0666));
    const ino_t prima = inode(file);
    std::vector<std::string> args = esempio;
    args.insert(args.end(), {"--results", file});
    const Processo p = esegui_calc_come_altro(args);
    if (p.err.find("Permission denied") != std::string::npos && p.out.empty())
      GTEST_SKIP() << "the other user cannot run " << QUORVEX_CALC << ": " << p.err;
    EXPECT_EQ(0, p.status) << p.err;
    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(0666u, st.st_mode & 07777);
    EXPECT_EQ(prima, st.st_ino);
    EXPECT_TRUE(leggi_file(file).starts_with("{\n    \"EP_BC_W\": ")) << leggi_file(file);
    EXPECT_EQ(std::vector<std::string>{"r.json"}, nomi_in(cartella));
  }
}

// A rooms file whose --out is tens of megabytes, for a save that lasts long enough to be interrupted.
std::string stanze_grandi(const Cartella& d) {
  std::string csv = "nome,t-esterna\n";
  // Appended piece by piece: GCC 12 takes "literal" + std::string for a copy that may overlap.
  for (int i = 0; i < 40000; ++i) {
    csv += 'S';
    csv += std::to_string(i);
    csv += ',';
    csv += std::to_string(i % 60 - 20);
    csv += '\n';
  }
  scrivi(d / "stanze.csv", csv);
  return d / "stanze.csv";
}

const std::vector<std::string> campi_stanze = {"--occupanti", "2",   "--ur-esterna",  "60",
                                               "--u-medio",   "0.5", "--sup-disp",    "100",
                                               "--rad-sol",   "300", "--altre-fonti", "0"};

// Starts quorvex-calc with `args`, stops it while a temporary file of `cartella` exists and returns its pid
// with the temporary's name; -1 when no save was caught in the middle.
pid_t ferma_a_meta(const std::vector<std::string>& args, const std::string& cartella,
                   std::string& provvisorio) {
  const int avvisi = ::inotify_init1(IN_CLOEXEC);
  if (avvisi < 0 || ::inotify_add_watch(avvisi, cartella.c_str(), IN_CREATE) < 0) return -1;
  const pid_t pid = avvia_calc(args, uscita_chiusa, "/dev/null");
  const auto scadenza = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool fermo = false;
  bool finito = false;
  while (pid > 0 && !fermo && !finito && std::chrono::steady_clock::now() < scadenza) {
    pollfd attesa{avvisi, POLLIN, 0};
    if (::poll(&attesa, 1, 100) <= 0) {
      finito = ::waitpid(pid, nullptr, WNOHANG) == pid;  // the save ended before it was caught
      continue;
    }
    alignas(inotify_event) char buf[4096];
    const ssize_t n = ::read(avvisi, buf, sizeof buf);
    for (ssize_t i = 0; i < n && !fermo;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
      const std::string nome = e->len ? e->name : "";
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (!nome.ends_with(".tmp")) continue;
      ::kill(pid, SIGSTOP);
      // Still being written when the process stopped: the signal comes in the middle of the save.
      fermo = ::access((cartella + "/" + nome).c_str(), F_OK) == 0;
      if (fermo) {
        provvisorio = nome;
      } else {
        ::kill(pid, SIGCONT);
      }
    }
  }
  ::close(avvisi);
  if (pid > 0 && !fermo && !finito) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return fermo ? pid : -1;
}

// A signal that ends quorvex-calc in the middle of a save removes the temporary file and ends the process as
// the signal does; the earlier file stays as it was. What SIGKILL leaves, the next save of that name removes.
// Before: the temporary files stayed, and no later run removed them.
TEST(CliFileWrite, TheSignalThatEndsARunTakesItsTemporaryFileAway) {
  Cartella d;
  std::vector<std::string> args = {"--rooms", stanze_grandi(d), "--jobs", "4"};
  args.insert(args.end(), campi_stanze.begin(), campi_stanze.end());
  for (const int segnale : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(segnale));
    const std::string cartella = d / "uscita";
    std::filesystem::remove_all(cartella);
    ASSERT_EQ(0, ::mkdir(cartella.c_str(), 0755));
    const std::string out = cartella + "/out.csv";
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--out", out});
    // A save that ends before the signal comes is run again.
    std::string provvisorio;
    pid_t pid = -1;
    for (int prova = 0; pid < 0 && prova < 5; ++prova) {
      scrivi(out, vecchio);
      pid = ferma_a_meta(a, cartella, provvisorio);
    }
    ASSERT_GT(pid, 0) << "no save was caught in the middle";
    ::kill(pid, segnale);
    ::kill(pid, SIGCONT);
    Processo p;
    attendi(pid, std::chrono::steady_clock::now() + std::chrono::seconds(30), p);
    EXPECT_FALSE(p.ucciso);
    EXPECT_EQ(segnale, p.segnale);
    EXPECT_EQ(vecchio, leggi_file(out));
    if (segnale != SIGKILL) {
      EXPECT_EQ(std::vector<std::string>{"out.csv"}, ordinati(nomi_in(cartella)));
      continue;
    }
    EXPECT_EQ(ordinati({"out.csv", provvisorio}), ordinati(nomi_in(cartella)));
    std::vector<std::string> di_nuovo = {"--rooms", QUORVEX_EXAMPLES "/rooms.csv", "--out", out};
    di_nuovo.insert(di_nuovo.end(), campi_stanze.begin(), campi_stanze.end());
    const Processo poi = esegui_calc(di_nuovo);
    EXPECT_EQ(0, poi.status) << poi.err;
    EXPECT_EQ(std::vector<std::string>{"out.csv"}, ordinati(nomi_in(cartella)));
    EXPECT_TRUE(leggi_file(out).starts_with("riga,nome,esito,")) << leggi_file(out).substr(0, 100);
  }
}

// An output that is one of the run's own inputs (the same file, by any name) is refused before anything
// runs, and the input stays as it was. Before: `--out rooms.csv` over the rooms file, or over a design file
// a row names, destroyed the input and the run ended with exit 0.
TEST(CliFileWrite, AnOutputThatIsAnInputIsRefused) {
  Cartella d;
  const std::string progetto = "{\"rend_gen\": 0.9}\n";
  scrivi(d / "d.json", progetto);
  const std::string stanze = "nome,t-esterna,design\na,30," + (d / "d.json") + "\nb,31,\n";
  scrivi(d / "r.csv", stanze);
  ASSERT_EQ(0, ::symlink((d / "r.csv").c_str(), (d / "link.csv").c_str()));
  const std::string meteo = leggi_file(QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw");
  scrivi(d / "w.epw", meteo);
  ASSERT_EQ(0, ::symlink((d / "w.epw").c_str(), (d / "w.csv").c_str()));
  ASSERT_EQ(0, ::symlink((d / "w.epw").c_str(), (d / "w.png").c_str()));
  const std::vector<std::string> anno = {"--weather", d / "w.epw", "--occupanti",   "2",
                                         "--u-medio", "0.5",       "--sup-disp",    "100",
                                         "--rad-sol", "300",       "--altre-fonti", "0"};
  const auto con = [](std::vector<std::string> a, std::initializer_list<std::string> piu) {
    a.insert(a.end(), piu);
    return a;
  };
  struct Caso {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string coda = ": an output may not replace what the run reads\n";
  const Caso casi[] = {
      {con(esempio, {"--rooms", d / "r.csv", "--out", d / "r.csv"}),
       "quorvex-calc: --out " + (d / "r.csv") + " is the rooms file" + coda},
      {con(esempio, {"--rooms", d / "r.csv", "--out", d / "link.csv"}),
       "quorvex-calc: --out " + (d / "link.csv") + " is the rooms file" + coda},
      {con(esempio, {"--rooms", d / "r.csv", "--out", d / "d.json"}),
       "quorvex-calc: --out " + (d / "d.json") + " is a design file of the rooms" + coda},
      {con(esempio, {"--design", d / "d.json", "--results", d / "d.json"}),
       "quorvex-calc: --results " + (d / "d.json") + " is the design file" + coda},
      {con(anno, {"--year-png", d / "w.png"}),
       "quorvex-calc: --year-png " + (d / "w.png") + " is the weather file" + coda},
      {con(anno, {"--hourly", d / "w.csv"}),
       "quorvex-calc: --hourly " + (d / "w.csv") + " is the weather file" + coda},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.err);
    const Processo p = esegui_calc(c.args);
    EXPECT_EQ(2, p.status);
    EXPECT_EQ(c.err, p.err);
    EXPECT_EQ(std::string::npos, p.out.find("totale")) << "no room ran";
    EXPECT_EQ(stanze, leggi_file(d / "r.csv"));
    EXPECT_EQ(progetto, leggi_file(d / "d.json"));
    EXPECT_EQ(meteo, leggi_file(d / "w.epw"));
  }

  // A room's own report named like the rooms file: that room's file is not written, the others are.
  const std::string cartella = d / "rep";
  ASSERT_EQ(0, ::mkdir(cartella.c_str(), 0755));
  const std::string dentro = "nome,t-esterna\nr,30\ns,31\n";
  scrivi(cartella + "/r.txt", dentro);
  const Processo p = esegui_calc(con(esempio, {"--rooms", cartella + "/r.txt", "--report-dir", cartella}));
  EXPECT_EQ(1, p.status);
  EXPECT_EQ("quorvex-calc: cannot write " + cartella + "/r.txt: it is the rooms file, which the run reads\n",
            p.err);
  EXPECT_EQ(dentro, leggi_file(cartella + "/r.txt"));
  EXPECT_FALSE(leggi_file(cartella + "/s.txt").empty());
}

}  // namespace
