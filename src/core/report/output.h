// The console channel `Output`: the report of a calculation, line by line. Reals are written in the
// 23-character default real form from their extended value, integers in plain decimal, lines end with CR LF.
//
// Each statement (`writeln` or `write`) is one write statement of the report: it first checks the
// floating-point state (a pending fault stops the run before the line appears; a run that defers its
// statement checks skips this, see fp_fault.h), formats its items, hands the bytes to the sink in one go and
// checks the result; a failed write raises CalcError with the I/O error's message ("Disk full", "File access
// denied", "I/O error 32" ...). An item may be a callable, computed only
// when its turn comes (see put below). On a sink that discards, nothing is formatted and nothing written,
// while the checks and the items' computations run exactly as they would otherwise: formatting a finite
// value raises no fault flag, so what a run computes cannot depend on whether its report is read. On a sink
// that keeps the report in memory, the items are formatted straight into its text: a write to memory cannot
// fail, so handing the bytes over would only copy them.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"

namespace quorvex {

// Where the report's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of `bytes`. Returns 0 on success, or the system's error code (an errno value) on failure.
  virtual int write(std::string_view bytes) = 0;
  // True for a sink that drops every byte and takes every write: the channel then skips formatting its items
  // altogether.
  virtual bool discards() const { return false; }
  // For a sink that keeps the report in memory and takes every write, the text it keeps: the channel appends
  // each statement to it directly, instead of calling write. nullptr for the others.
  virtual std::string* text_in_memory() { return nullptr; }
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
// appendix). It drops nothing itself: a copy of a discarded report is still kept, and then, the target taking
// every write, the copy is all there is to write.
class CopySink : public OutputSink {
 public:
  explicit CopySink(OutputSink& target) : target_(target) {}
  int write(std::string_view bytes) override {
    const int error = target_.write(bytes);
    if (error == 0) text.append(bytes);
    return error;
  }
  std::string* text_in_memory() override { return target_.discards() ? &text : nullptr; }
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
  std::string* text_in_memory() override { return &text; }
  std::string text;
};

// The message of the I/O error for a system error code, as the run-time library words it.
std::string io_error_message(int error_code);

class Output {
 public:
  explicit Output(OutputSink& sink) { bind(sink); }

  // The sink the statements go to.
  OutputSink& sink() const { return *sink_; }
  // Whether that sink drops every statement.
  bool discards() const { return discard_; }

  // Sends the following statements to another sink.
  void bind(OutputSink& sink) {
    sink_ = &sink;
    discard_ = sink.discards();
    text_ = discard_ ? nullptr : sink.text_in_memory();
  }

  // One report line: the items in order, then CR LF.
  template <class... Items>
  void writeln(const Items&... items) {
    begin();
    if constexpr ((std::invocable<const Items&> || ...)) {
      (put(items), ...);
      if (discard_) return;
      buffer() += "\r\n";
    } else {
      // Every item's width is known before it is formatted (an integer's at most): the line takes its room
      // in the buffer at once and the items are written into it.
      if (discard_) return;
      std::string& b = buffer();
      const std::size_t inizio = b.size();
      const std::size_t fine = inizio + (larghezza(items) + ... + 2);
      b.resize(fine);
      char* p = b.data() + inizio;
      ((p = scrivi(p, items)), ...);
      *p++ = '\r';
      *p++ = '\n';
      if (p != b.data() + fine) b.resize(static_cast<std::size_t>(p - b.data()));
    }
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
  void begin() {
    // A fault in the arithmetic behind this statement stops the run before the line appears.
    fp_check_statement();
    if (!text_) pending_.clear();
  }
  // Where the items go: the sink's own text, or the statement's bytes until they are handed over.
  std::string& buffer() { return text_ ? *text_ : pending_; }
  void flush() {
    if (!discard_ && !text_) hand_over();
  }
  void hand_over();
  // The room an item takes in a line, and its writing there.
  static std::size_t larghezza(std::string_view text) { return text.size(); }
  static std::size_t larghezza(const char* text) { return std::strlen(text); }
  static std::size_t larghezza(const std::string& text) { return text.size(); }
  static std::size_t larghezza(char) { return 1; }
  static std::size_t larghezza(std::int32_t) { return 11; }  // "-2147483648"
  static std::size_t larghezza(double) { return larghezza_forma_reale; }
  static std::size_t larghezza(long double) { return larghezza_forma_reale; }
  static char* scrivi(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }
  static char* scrivi(char* p, const char* text) { return scrivi(p, std::string_view(text)); }
  static char* scrivi(char* p, const std::string& text) { return scrivi(p, std::string_view(text)); }
  static char* scrivi(char* p, char c) {
    *p = c;
    return p + 1;
  }
  static char* scrivi(char* p, std::int32_t value) { return std::to_chars(p, p + 11, value).ptr; }
  static char* scrivi(char* p, double value) { return scrivi(p, static_cast<long double>(value)); }
  static char* scrivi(char* p, long double value) {
    write_forma_reale_at(p, value);
    return p + larghezza_forma_reale;
  }
  void put(std::string_view text) {
    if (!discard_) buffer() += text;
  }
  void put(const char* text) {
    if (!discard_) buffer() += text;
  }
  void put(const std::string& text) {
    if (!discard_) buffer() += text;
  }
  void put(char c) {
    if (!discard_) buffer() += c;
  }
  void put(std::int32_t value) {
    if (!discard_) append_forma_intera(buffer(), value);
  }
  void put(double value) { put(static_cast<long double>(value)); }
  void put(long double value) {
    if (!discard_) append_forma_reale(buffer(), value);
  }
  // A value computed at its turn (a callable): the items before it reach the channel first, so that a value
  // whose computation stops the run leaves them on the report, without a line end.
  template <class Value>
  requires std::invocable<const Value&>
  void put(const Value& value) {
    flush();
    const auto v = value();
    // A fault in the value's own arithmetic stops the run before the value appears.
    fp_check_statement();
    put(v);
  }

  OutputSink* sink_ = nullptr;
  bool discard_ = false;
  std::string* text_ = nullptr;  // the sink's text, when the items go straight into it
  std::string pending_;
};

}  // namespace quorvex
