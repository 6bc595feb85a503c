// What every fuzz target holds the core to: a stop carries one of the system's own messages, and no text that
// reaches the user spells a NaN or an infinity. A broken invariant prints what broke and aborts, which
// libFuzzer reports as a crash and keeps the input that caused it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvex::fuzz {

[[noreturn]] inline void violation(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n*** invariant broken: %.*s\n*** %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(std::min<std::size_t>(detail.size(), 2000)), detail.data());
  std::abort();
}

inline void require(bool condition, std::string_view what, std::string_view detail = {}) {
  if (!condition) violation(what, detail);
}

inline constexpr std::string_view kNoDouble = "Could not convert variant of type (String) into type (Double)";
inline constexpr std::string_view kOverflowDouble =
    "Overflow while converting variant of type (String) into type (Double)";
inline constexpr std::string_view kNoBoolean =
    "Could not convert variant of type (String) into type (Boolean)";
inline constexpr std::string_view kOverflowInteger =
    "Overflow while converting variant of type (String) into type (Integer)";

// The messages that may stop a whole "Calcola" whose report goes to memory (an in-memory report never
// fails, so no I/O error belongs here).
inline bool known_calcola_stop(std::string_view m) {
  // A message longer than a line is one literal continued, in parentheses.
  static constexpr std::string_view exact[] = {
      kNoDouble,
      kOverflowDouble,
      kNoBoolean,
      kOverflowInteger,
      "Floating point division by zero",
      "Invalid floating point operation",
      "Floating point overflow",
      ("The supply air flow search of the winter cycle does not converge: the outdoor air is too humid for "
       "this room load"),
      "The supply air flow search of the summer cycle does not converge",
      ("The room air is drier than the cooling coil can make the supply air: its dew point is below 5 "
       "\xC2\xB0"
       "C (summer cycle)"),
      ("The outdoor air is as humid as the room air: no supply air flow can carry away the room's vapour "
       "(winter cycle)"),
      ("No heating power is installed (the winter design case needs none): the heating load ratio is "
       "undefined"),
      ("No cooling power is installed (the summer design case needs none): the cooling load ratio is "
       "undefined"),
  };
  for (std::string_view e : exact) {
    if (m == e) return true;
  }
  // A field that cannot be negative names the value after its sentence.
  static constexpr std::string_view negative[] = {
      "The number of occupants cannot be negative (", "The outdoor relative humidity cannot be negative (",
      "The mean transmittance cannot be negative (",  "The dispersing area cannot be negative (",
      "The solar gain cannot be negative (",
  };
  for (std::string_view e : negative) {
    if (m.size() > e.size() + 1 && m.starts_with(e) && m.ends_with(")")) return true;
  }
  // The saturation range error names the temperature it was asked for.
  constexpr std::string_view range_head = "Temperature ";
  constexpr std::string_view range_tail =
      " \xC2\xB0"
      "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
      "C)";
  return m.size() > range_head.size() + range_tail.size() && m.starts_with(range_head) &&
         m.ends_with(range_tail);
}

// A report is a run of complete lines (empty, or ending in CR LF). Only a run that stops may end inside a
// line, and only with the items that its stopping write statement wrote before the value that stopped it: the
// one statement with a value computed at its turn is the vapour-pressure line of a humidity above 100 %,
// "taex: " taex "  ps(taex): ".
inline bool complete_lines(std::string_view report, bool stopped) {
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\n' && (i == 0 || report[i - 1] != '\r')) return false;
  }
  if (report.empty() || report.ends_with("\r\n")) return true;
  const std::size_t end = report.rfind("\r\n");
  const std::string_view last = report.substr(end == std::string_view::npos ? 0 : end + 2);
  constexpr std::string_view head = "taex: ", tail = "  ps(taex): ";
  return stopped && last.size() == head.size() + 23 + tail.size() && last.starts_with(head) &&
         last.ends_with(tail) && last.find('\r') == std::string_view::npos;
}

// True when `text` holds "nan" or "inf" in any case: the forms of a non-finite value ("Nan", "+Inf",
// "-Inf") and the C library's. No label of the report or the chart contains either.
inline bool spells_non_finite(std::string_view text) {
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    char w[3];
    for (int k = 0; k < 3; ++k) {
      const char c = text[i + k];
      w[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if ((w[0] == 'n' && w[1] == 'a' && w[2] == 'n') || (w[0] == 'i' && w[1] == 'n' && w[2] == 'f'))
      return true;
  }
  return false;
}

// True when a UTF-8 text holds no control character (C0, DEL, C1): a message that quotes a file's text shows
// them as escapes.
inline bool no_control_characters(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) return false;
  }
  return true;
}

}  // namespace quorvex::fuzz
