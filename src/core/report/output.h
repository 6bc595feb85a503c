// The console channel `Output`: the report of a calculation, line by line. Reals are written in the
// 23-character default real form from their extended value, integers in plain decimal, lines end with CR LF.
//
// Each statement (`writeln` or `write`) is one write statement of the report: it first checks the
// floating-point state (a pending fault stops the run before the line appears), formats its items, hands the
// bytes to the sink in one go and checks the result; a failed write raises CalcError with the I/O error's
// message ("Disk full", "File access denied", "I/O error 32" ...). An item may be a callable, computed only
// when its turn comes (see put below). On a sink that discards, nothing is formatted and nothing written,
// while the checks and the items' computations run exactly as they would otherwise: formatting a finite
// value raises no fault flag, so what a run computes cannot depend on whether its report is read.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

// Where the report's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of `bytes`. Returns 0 on success, or the system's error code (an errno value) on failure.
  virtual int write(std::string_view bytes) = 0;
  // True for a sink that drops every byte: the channel then skips formatting its items altogether.
  virtual bool discards() const { return false; }
};

// Binds the channel to a file descriptor (standard output in the programs). SIGPIPE must be ignored by the
// program so that a closed pipe comes back as EPIPE instead of killing the process.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  int write(std::string_view bytes) override;

 private:
  int fd_;
};

// Drops the report: a run whose report nobody reads (a rooms run without --report-dir, the hours of a year,
// benchmarks). The channel does not even format for it.
class DiscardSink : public OutputSink {
 public:
  int write(std::string_view) override { return 0; }
  bool discards() const override { return true; }
};

// Passes the report on to another sink and keeps a copy of what that sink took (the calculation sheet's
// appendix). It drops nothing itself: a copy of a discarded report is still kept.
class CopySink : public OutputSink {
 public:
  explicit CopySink(OutputSink& target) : target_(target) {}
  int write(std::string_view bytes) override {
    const int error = target_.write(bytes);
    if (error == 0) text.append(bytes);
    return error;
  }
  std::string text;

 private:
  OutputSink& target_;
};

// Keeps the report in memory (tests, fuzzing, benchmarks).
class StringSink : public OutputSink {
 public:
  int write(std::string_view bytes) override {
    text.append(bytes);
    return 0;
  }
  std::string text;
};

// The message of the I/O error for a system error code, as the run-time library words it.
std::string io_error_message(int error_code);

class Output {
 public:
  explicit Output(OutputSink& sink) : sink_(&sink), discard_(sink.discards()) {}

  // Sends the following statements to another sink.
  void bind(OutputSink& sink) {
    sink_ = &sink;
    discard_ = sink.discards();
  }

  // One report line: the items in order, then CR LF.
  template <class... Items>
  void writeln(const Items&... items) {
    begin();
    (put(items), ...);
    if (discard_) return;
    pending_ += "\r\n";
    flush();
  }

  // One write statement without a line end.
  template <class... Items>
  void write(const Items&... items) {
    begin();
    (put(items), ...);
    flush();
  }

 private:
  void begin();
  void flush();
  void put(std::string_view text) {
    if (!discard_) pending_ += text;
  }
  void put(const char* text) {
    if (!discard_) pending_ += text;
  }
  void put(const std::string& text) {
    if (!discard_) pending_ += text;
  }
  void put(char c) {
    if (!discard_) pending_ += c;
  }
  void put(std::int32_t value);
  void put(double value) { put(static_cast<long double>(value)); }
  void put(long double value);
  // A value computed at its turn (a callable): the items before it reach the channel first, so that a value
  // whose computation stops the run leaves them on the report, without a line end.
  template <class Value>
  requires std::invocable<const Value&>
  void put(const Value& value) {
    flush();
    const auto v = value();
    check_value();
    put(v);
  }
  void check_value();

  OutputSink* sink_;
  bool discard_;
  std::string pending_;
};

}  // namespace quorvex
