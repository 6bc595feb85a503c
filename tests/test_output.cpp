// The console channel: line forms, the write check after every statement, and the floating-point check
// before it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <string>

#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/output.h"

namespace quorvex {
namespace {

// A sink that fails every write with a given error code.
class FailingSink : public OutputSink {
 public:
  explicit FailingSink(int code) : code_(code) {}
  int write(std::string_view) override { return code_; }

 private:
  int code_;
};

std::string messaggio(const std::function<void()>& f) {
  try {
    f();
  } catch (const CalcError& e) {
    return e.what();
  }
  return {};
}

TEST(Output, LineItemsInTheirForms) {
  StringSink sink;
  Output out(sink);
  out.writeln("mese ", std::int32_t{0}, ' ', std::int32_t{-7}, " delta_t", 1.44, " x", 1.0L / 3);
  out.write("senza fine");
  EXPECT_EQ("mese 0 -7 delta_t 1.44000000000000E+0000 x 3.33333333333333E-0001\r\nsenza fine", sink.text);
}

TEST(Output, FailedWritesRaiseTheIoErrorByMeaning) {
  struct Caso {
    int codice;
    const char* messaggio;
  };
  const Caso casi[] = {{ENOSPC, "Disk full"},         {EACCES, "File access denied"},
                       {EPERM, "File access denied"}, {EPIPE, "I/O error 32"},
                       {EBADF, "I/O error 9"},        {EIO, "I/O error 5"},
                       {ENOENT, "File not found"}};
  for (const Caso& c : casi) {
    FailingSink sink(c.codice);
    Output out(sink);
    EXPECT_EQ(c.messaggio, messaggio([&] { out.writeln("x"); })) << c.codice;
  }
}

TEST(Output, WritingToAFullDeviceIsDiskFull) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  FdSink sink(fd);
  Output out(sink);
  EXPECT_EQ("Disk full", messaggio([&] { out.writeln("taex: ", 30.0); }));
  close(fd);
}

TEST(Output, AClosedDescriptorIsAnIoError) {
  const int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  close(fd);
  FdSink sink(fd);
  Output out(sink);
  EXPECT_EQ("I/O error 9", messaggio([&] { out.writeln("x"); }));
}

TEST(Output, APendingFaultStopsTheLineBeforeItAppears) {
  struct Caso {
    const char* nome;
    std::function<long double()> guasto;
    const char* messaggio;
  };
  volatile long double zero = 0;
  volatile long double enorme = 1e4000L;
  const Caso casi[] = {
      {"x / 0", [&] { return 1 / zero; }, "Floating point division by zero"},
      {"0 / 0", [&] { return zero / zero; }, "Invalid floating point operation"},
      {"overflow", [&] { return enorme * enorme; }, "Floating point overflow"},
      {"store beyond double", [&] { return static_cast<double>(enorme); }, "Floating point overflow"},
      {"log of a negative", [&] { return logl(-1 - zero); }, "Invalid floating point operation"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    fp_clear();
    StringSink sink;
    Output out(sink);
    out.writeln("prima");
    const long double v = c.guasto();
    EXPECT_EQ(c.messaggio, messaggio([&] { out.writeln("valore: ", v); }));
    EXPECT_EQ("prima\r\n", sink.text);
    // The check clears the flags: the next line goes out.
    out.writeln("dopo");
    EXPECT_EQ("prima\r\ndopo\r\n", sink.text);
  }
}

TEST(Output, AValueComputedAtItsTurnLeavesTheItemsBeforeIt) {
  // The value of the last item stops the run: by an error of its own, or by a fault of its arithmetic. The
  // items before it are on the report, without a line end; the value itself is not.
  struct Caso {
    const char* nome;
    std::function<long double()> valore;
    const char* messaggio;
  };
  volatile long double enorme = 1e4000L;
  const Caso casi[] = {
      {"error", []() -> long double { throw CalcError("fuori"); }, "fuori"},
      {"overflow", [&] { return static_cast<double>(enorme); }, "Floating point overflow"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    fp_clear();
    StringSink sink;
    Output out(sink);
    EXPECT_EQ(c.messaggio, messaggio([&] { out.writeln("t: ", 1.5, "  v: ", [&] { return c.valore(); }); }));
    EXPECT_EQ("t:  1.50000000000000E+0000  v: ", sink.text);
    fp_clear();
  }
  // A value that computes is written in its place, in the same line.
  StringSink sink;
  Output out(sink);
  out.writeln(
      "a ", [] { return 2.0; }, " b");
  EXPECT_EQ("a  2.00000000000000E+0000 b\r\n", sink.text);
}

// A sink that keeps what it takes, through write() alone: the channel hands each statement over to it.
class WriteOnlySink : public OutputSink {
 public:
  int write(std::string_view bytes) override {
    text.append(bytes);
    ++writes;
    return 0;
  }
  std::string text;
  int writes = 0;
};

TEST(Output, TextInMemoryGetsTheBytesAWriteWouldHand) {
  // The items go straight into a sink's text when it keeps one, and through write() otherwise: the same
  // bytes, and the same stops, either way; a copy over a discarding sink is kept the same way too.
  volatile long double zero = 0;
  const std::function<void(Output&)> rapporti[] = {
      [](Output& out) {
        out.writeln("mese ", std::int32_t{-7}, ' ', 1.44, " x", 1.0L / 3);
        out.write("senza fine");
      },
      [](Output& out) {
        out.writeln(
            "a ", [] { return 2.0; }, " b");
        out.writeln("t: ", 1.5, "  v: ", []() -> long double { throw CalcError("fuori"); });
      },
      [&](Output& out) {
        out.writeln("prima");
        const long double v = 1 / zero;
        out.writeln("valore: ", v);
      },
  };
  for (std::size_t k = 0; k < std::size(rapporti); ++k) {
    SCOPED_TRACE(k);
    const auto rapporto = [&](OutputSink& sink) {
      fp_clear();
      Output out(sink);
      std::string fermo = messaggio([&] { rapporti[k](out); });
      fp_clear();
      return fermo;
    };
    WriteOnlySink scritto;
    const std::string fermo = rapporto(scritto);
    EXPECT_GT(scritto.writes, 0);
    StringSink in_memoria;
    EXPECT_EQ(fermo, rapporto(in_memoria));
    EXPECT_EQ(scritto.text, in_memoria.text);
    DiscardSink scarta;
    CopySink copia_scartata(scarta);
    EXPECT_EQ(fermo, rapporto(copia_scartata));
    EXPECT_EQ(scritto.text, copia_scartata.text);
    WriteOnlySink destinazione;
    CopySink copia(destinazione);
    EXPECT_EQ(fermo, rapporto(copia));
    EXPECT_EQ(scritto.text, copia.text);
    EXPECT_EQ(scritto.text, destinazione.text);
  }
}

TEST(Output, ACopyKeepsOnlyWhatItsTargetTook) {
  FailingSink guasto(ENOSPC);
  CopySink copia(guasto);
  Output out(copia);
  EXPECT_EQ("Disk full", messaggio([&] { out.writeln("x"); }));
  EXPECT_EQ("", copia.text);
}

TEST(Output, UnderflowAndInexactPassSilently) {
  fp_clear();
  volatile double piccolo = 1e-300;
  const double v = piccolo * piccolo;
  const double terzo = 1.0 / 3;
  StringSink sink;
  Output out(sink);
  out.writeln(v, terzo);
  EXPECT_EQ(" 0.00000000000000E+0000 3.33333333333333E-0001\r\n", sink.text);
}

}  // namespace
}  // namespace quorvex
