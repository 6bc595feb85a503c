// The bounded read of an input file (a design basis, a rooms file): a file up to the bound is read whole, a
// larger one and a device that never ends are refused, and the memory it takes follows what the file holds,
// not the bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "files/file_names.h"
#include "files/input_file.h"
#include "files/text_file.h"

namespace {

using namespace quorvex_test;

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

constexpr qint64 limite = 1000;

TEST(InputFile, AFileUpToTheBoundIsReadWholeAndALargerOneIsRefused) {
  const struct {
    const char* nome;
    std::string testo;
    bool letto;
  } casi[] = {
      {"an empty file", "", true},
      {"a small file", "nome,occupanti\r\nUfficio,2\r\n", true},
      {"a file of the bound", std::string(limite, 'x'), true},
      {"one byte more", std::string(limite + 1, 'x'), false},
      {"many times the bound", std::string(100 * limite, 'x'), false},
  };
  const CartellaDiProva d;
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string file = d.scrivi("f.csv", c.testo);
    QString errore;
    const std::optional<QByteArray> letto = quorvex::read_input_file(q(file), limite, "too large", &errore);
    ASSERT_EQ(c.letto, letto.has_value());
    if (c.letto) {
      EXPECT_EQ(c.testo, letto->toStdString());
    } else {
      EXPECT_EQ(file + ": too large", errore.toStdString());
    }
  }
}

TEST(InputFile, WhatIsNotARegularFile) {
  const CartellaDiProva d;
  QString errore;
  EXPECT_FALSE(quorvex::read_input_file("/dev/zero", limite, "too large", &errore));
  EXPECT_EQ("/dev/zero: too large", errore.toStdString()) << "a device that never ends";

  EXPECT_FALSE(quorvex::read_input_file(q(d.path), limite, "too large", &errore));
  EXPECT_EQ(d.path + ": file to open is a directory", errore.toStdString());

  EXPECT_FALSE(quorvex::read_input_file(q(d.path + "/manca.csv"), limite, "too large", &errore));
  EXPECT_EQ(d.path + "/manca.csv: No such file or directory", errore.toStdString());

  // A FIFO has no size: what its writer sends, many times the first buffer, is read to its end.
  const std::string fifo = d.path + "/fifo";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string testo(300000, 'y');
  std::thread scrittore([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    for (std::size_t fatto = 0; fd >= 0 && fatto < testo.size();) {
      const ssize_t n = ::write(fd, testo.data() + fatto, testo.size() - fatto);
      if (n <= 0) break;
      fatto += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
  });
  const std::optional<QByteArray> letto = quorvex::read_input_file(q(fifo), 1 << 20, "too large", &errore);
  scrittore.join();
  ASSERT_TRUE(letto) << errore.toStdString();
  EXPECT_EQ(testo, letto->toStdString());
}

// quorvex-calc under a limit of its address space (ulimit -v, 600 MB), which the sanitizers' own
// reservations exceed.
Processo esegui_con_poca_memoria(const std::vector<std::string>& args) {
  std::vector<std::string> a = {"-c", "ulimit -v 600000 && exec \"$0\" \"$@\"", QUORVEX_CALC};
  a.insert(a.end(), args.begin(), args.end());
  return esegui("/bin/sh", a);
}

// A rooms run takes the memory its rooms need. Before: every --rooms run asked for 2 GiB of address space
// to read its file, and under a memory limit it aborted with std::bad_alloc (exit 134). A file whose
// contents do not fit in the memory there is says so, as a file that cannot be read.
TEST(CliInputFile, ARoomsRunUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  const Processo p = esegui_con_poca_memoria({"--rooms", QUORVEX_EXAMPLES "/rooms.csv", "--jobs", "2"});
  EXPECT_EQ(0, p.segnale) << p.err;
  EXPECT_EQ(0, p.status) << p.err;
  EXPECT_NE(std::string::npos, p.out.find("totale")) << p.out;

  // 1000 MB, under the 1 GiB bound, and sparse: it takes no room on the disk.
  const CartellaDiProva d;
  const std::string grande = d.scrivi("grande.csv", "nome,occupanti\n");
  ASSERT_EQ(0, ::truncate(grande.c_str(), off_t{1000} * 1000 * 1000));
  const Processo g = esegui_con_poca_memoria({"--rooms", grande});
  EXPECT_EQ(0, g.segnale) << g.err;
  EXPECT_EQ(2, g.status) << g.err;
  EXPECT_EQ("quorvex-calc: " + grande + ": not enough memory to read the file\n", g.err);
}

// More jobs than the memory allows threads: before, std::system_error ended the process with an abort
// (exit 134); now the run stops before any room runs and says how many threads could be started.
TEST(CliInputFile, MoreJobsThanThreadsCanStart) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  const CartellaDiProva d;
  const std::string out = d.path + "/out.csv";
  const Processo p = esegui_con_poca_memoria(
      {"--rooms", (QUORVEX_EXAMPLES "/rooms.csv"), "--jobs", "1024", "--out", out, "--t-esterna", "30"});
  EXPECT_EQ(0, p.segnale) << p.err;
  EXPECT_EQ(2, p.status) << p.err;
  EXPECT_TRUE(p.err.starts_with("quorvex-calc: --jobs 1024: only ")) << p.err;
  EXPECT_TRUE(
      p.err.ends_with(" threads could be started (Resource temporarily unavailable); ask for fewer\n"))
      << p.err;
  EXPECT_EQ(std::string::npos, p.out.find("totale")) << p.out;
  EXPECT_NE(0, ::access(out.c_str(), F_OK)) << "no result file after a run that did not run";
}

// A name is the bytes given: UTF-8 comes back as its text, any other byte through a carrier that no text
// holds, and every name goes back to its own bytes; a message shows the stray bytes as \xNN.
TEST(FileNames, EveryNameGoesThroughWhole) {
  const struct {
    const char* byte;
    const char* mostrato;  // escape_controls of the name
  } casi[] = {
      {"plain.epw", "plain.epw"},
      {"caf\xC3\xA9.epw", "caf\xC3\xA9.epw"},   // UTF-8
      {"caf\xE9.epw", "caf\\xe9.epw"},          // Latin-1
      {"\xFF\xFE/x\x80", "\\xff\\xfe/x\\x80"},  // bytes that start no character, a lone continuation
      {"a\xC3", "a\\xc3"},                      // a character cut at the end
      {"\xE2\x82", "\\xe2\\x82"},               // two of a three-byte character
      {"\xC0\xAF", "\\xc0\\xaf"},               // an overlong '/'
      {"\xED\xB2\x80", "\\xed\\xb2\\x80"},      // a surrogate written in UTF-8: the carrier of 0x80 itself
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},       // above U+10FFFF
      {"\xF0\x9F\x98\x80\xE9", "\xF0\x9F\x98\x80\\xe9"},  // a character outside the BMP, then a stray byte
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.mostrato);
    const QByteArray byte(c.byte);
    const QString nome = quorvex::nome_da_byte(byte);
    EXPECT_EQ(byte, quorvex::byte_del_nome(nome));
    EXPECT_EQ(QString::fromUtf8(c.mostrato), quorvex::escape_controls(nome));
  }
}

}  // namespace
