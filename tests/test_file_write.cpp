// The whole-or-nothing write: what a save leaves when it succeeds and when it fails, on every kind of target,
// through the library and through quorvex-calc's --results, --png, --svg and --ops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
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

// quorvex-calc's files, each on a full file system and under an injected failure: exit 1, a message that
// names the file and gives the system's reason, the earlier file as it was.
const std::vector<std::string> esempio = {"--occupanti",   "2",   "--t-esterna", "30",  "--ur-esterna", "60",
                                          "--u-medio",     "0.5", "--sup-disp",  "100", "--rad-sol",    "300",
                                          "--altre-fonti", "0"};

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

}  // namespace
