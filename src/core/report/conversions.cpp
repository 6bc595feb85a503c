// The input conversions read the text byte by byte. The separators are UTF-8 strings and are matched as
// byte sequences, so a multibyte symbol (a narrow no-break space as grouping, say) works like a single
// character, and bytes that are no valid UTF-8 or control characters simply fail to match: such a text is no
// number. Nothing in these grammars takes "nan", "inf" or a hexadecimal real, so a conversion never yields a
// NaN or an infinity.
//
// A number's value comes from std::from_chars on a canonical ASCII text built here (the significant digits
// and a decimal exponent): it rounds correctly and, unlike strtod, ignores the C library's locale.
#include "core/report/conversions.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"

namespace quorvex {
namespace {

const char* const kNoDouble = "Could not convert variant of type (String) into type (Double)";
const char* const kOverflowDouble = "Overflow while converting variant of type (String) into type (Double)";
const char* const kNoBoolean = "Could not convert variant of type (String) into type (Boolean)";
const char* const kOverflowInteger = "Overflow while converting variant of type (String) into type (Integer)";

// The calculation reads the sticky fault flags, so a conversion must leave them as it found them: parsing
// "1e-400" raises underflow and inexact, and the rounding of the integer conversion raises inexact. Parsing
// also runs rounding to nearest, whatever mode the caller left: from_chars's fast path multiplies in floating
// point. The program never leaves that mode, so only the flags are kept on the way; a caller in another mode
// has its whole environment saved and put back.
class ConversionGuard {
 public:
  ConversionGuard() {
    constexpr unsigned kSseRounding = 0x6000;  // the rounding control of the SSE register; 0 is nearest
    if (std::fegetround() != FE_TONEAREST || (_mm_getcsr() & kSseRounding) != 0) {
      std::fegetenv(&saved_);
      std::fesetround(FE_TONEAREST);
      restore_ = true;
    }
  }
  ~ConversionGuard() {
    if (restore_) std::fesetenv(&saved_);
  }
  ConversionGuard(const ConversionGuard&) = delete;
  ConversionGuard& operator=(const ConversionGuard&) = delete;

 private:
  StatusFlagsKept flags_;  // made first and ended last: the flags as the caller left them
  std::fenv_t saved_{};
  bool restore_ = false;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A read position in the text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void advance(std::size_t n = 1) { pos_ += n; }

  bool starts_with(std::string_view token) const {
    return !token.empty() && text_.substr(pos_).substr(0, token.size()) == token;
  }
  bool eat(std::string_view token) {
    if (!starts_with(token)) return false;
    pos_ += token.size();
    return true;
  }
  bool eat(char c) {
    if (peek() != c || at_end()) return false;
    ++pos_;
    return true;
  }
  void skip_spaces() {
    while (!at_end() && text_[pos_] == ' ') ++pos_;
  }
  // Reads a run of decimal digits; returns it (possibly empty).
  std::string_view digits() {
    const std::size_t start = pos_;
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Reads an optional sign; true for "-".
  bool sign() {
    if (eat('-')) return true;
    eat('+');
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A decimal number as written: its sign, its mantissa digits (integer and fraction part run together), how
// many of them stand before the decimal symbol, and the written exponent.
struct Decimal {
  bool negative = false;
  std::string mantissa;
  std::int64_t integer_digits = 0;
  std::int64_t exponent = 0;
};

// Reads an exponent's digits, saturating: any exponent beyond this bound already leaves the double range
// whatever the mantissa, even one of a million digits.
std::int64_t exponent_value(std::string_view digits) {
  constexpr std::int64_t kBound = 1'000'000'000;
  std::int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > kBound) return kBound;
  }
  return value;
}

// What a number grammar accepts: spaces, a sign, digits, the decimal symbol and digits, an exponent
// ("e" or "E", a sign, digits), spaces, nothing else. With a grouping symbol, the integer digits may come in
// groups: a first group of 1 to 3 digits, then groups of exactly 3, each after the symbol. Without one, no
// grouping. `lone_separator` lets the decimal symbol alone stand for the mantissa (the program's own syntax
// takes "." as zero).
struct Grammar {
  std::string_view decimal;
  std::string_view group;  // empty: no grouping
  bool lone_separator = false;
};

bool parse_decimal(std::string_view text, const Grammar& grammar, Decimal& out) {
  Cursor in(text);
  in.skip_spaces();
  out.negative = in.sign();

  const std::string_view first = in.digits();
  out.mantissa.assign(first);
  // A grouping symbol counts only where a digit follows it, so that a symbol that is also a space can still
  // end the number.
  while (!grammar.group.empty() && in.starts_with(grammar.group) && is_digit(in.peek(grammar.group.size()))) {
    if (first.empty() || first.size() > 3) return false;
    in.advance(grammar.group.size());
    const std::string_view group = in.digits();
    if (group.size() != 3) return false;
    out.mantissa.append(group);
  }
  out.integer_digits = static_cast<std::int64_t>(out.mantissa.size());

  bool separator = false;
  if (in.eat(grammar.decimal)) {
    separator = true;
    out.mantissa.append(in.digits());
  }
  if (out.mantissa.empty() && !(separator && grammar.lone_separator)) return false;

  out.exponent = 0;
  if (in.peek() == 'e' || in.peek() == 'E') {
    in.advance();
    const bool negative_exponent = in.sign();
    const std::string_view digits = in.digits();
    if (digits.empty()) return false;
    out.exponent = negative_exponent ? -exponent_value(digits) : exponent_value(digits);
  }
  in.skip_spaces();
  return in.at_end();
}

// The nearest double to a decimal number. False when its magnitude is beyond the largest double; a value
// below the smallest denormal gives a zero of its sign.
bool to_double(const Decimal& number, double& value) {
  const double zero = number.negative ? -0.0 : 0.0;
  const std::size_t first = number.mantissa.find_first_not_of('0');
  if (first == std::string::npos) {
    value = zero;
    return true;
  }
  const std::size_t last = number.mantissa.find_last_not_of('0');
  const std::string_view significant = std::string_view(number.mantissa).substr(first, last - first + 1);
  // The decimal exponent of the first significant digit, and the one of the last, for an integer mantissa.
  const std::int64_t leading = number.integer_digits - static_cast<std::int64_t>(first) - 1 + number.exponent;
  if (leading > 400) return false;
  if (leading < -400) {
    value = zero;
    return true;
  }
  const std::int64_t scale = leading - static_cast<std::int64_t>(significant.size()) + 1;

  std::string canonical;
  canonical.reserve(significant.size() + 24);
  if (number.negative) canonical += '-';
  canonical.append(significant);
  canonical += 'e';
  char exponent_text[24];
  const auto end = std::to_chars(exponent_text, exponent_text + sizeof exponent_text, scale).ptr;
  canonical.append(exponent_text, end);

  double parsed = 0;
  const auto result = std::from_chars(canonical.data(), canonical.data() + canonical.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) {
    if (leading > 0) return false;
    value = zero;  // below half the smallest denormal
    return true;
  }
  value = parsed;
  return std::isfinite(value);
}

enum class Outcome { kValue, kNoNumber, kOverflow };

// The regional decimal symbol; "." when none was given.
std::string_view decimal_symbol(const Separators& separators) {
  return separators.decimal.empty() ? std::string_view(".") : std::string_view(separators.decimal);
}

// The locale-aware stage: the regional decimal and grouping symbols. A grouping symbol equal to the decimal
// one would make "1,234" ambiguous; it is then not taken as grouping.
Outcome locale_real(std::string_view text, const Separators& separators, double& value) {
  const std::string_view decimal = decimal_symbol(separators);
  const std::string_view group = separators.group == decimal ? std::string_view() : separators.group;
  Decimal number;
  if (!parse_decimal(text, Grammar{decimal, group, false}, number)) return Outcome::kNoNumber;
  return to_double(number, value) ? Outcome::kValue : Outcome::kOverflow;
}

// The program's own real syntax: the regional decimal symbol, no grouping.
Outcome program_real(std::string_view text, const Separators& separators, double& value) {
  const std::string_view decimal = decimal_symbol(separators);
  Decimal number;
  if (!parse_decimal(text, Grammar{decimal, {}, true}, number)) return Outcome::kNoNumber;
  return to_double(number, value) ? Outcome::kValue : Outcome::kOverflow;
}

// The program's own integer syntax: spaces, a sign, then decimal digits or a hexadecimal number after "$",
// "x", "X", "0x" or "0X", and nothing after it. The value must fit in 32 bits.
Outcome program_integer(std::string_view text, std::int32_t& value) {
  Cursor in(text);
  in.skip_spaces();
  const bool negative = in.sign();
  int base = 10;
  if (in.eat('$') || in.eat('x') || in.eat('X')) {
    base = 16;
  } else if (in.peek() == '0' && (in.peek(1) == 'x' || in.peek(1) == 'X')) {
    in.advance(2);
    base = 16;
  }
  // The magnitude saturates just past the 32-bit range, so that a long text cannot wrap it.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  bool any = false;
  for (; !in.at_end(); in.advance()) {
    const int digit = base == 16 ? hex_value(in.peek()) : (is_digit(in.peek()) ? in.peek() - '0' : -1);
    if (digit < 0) return Outcome::kNoNumber;
    any = true;
    magnitude = std::min(magnitude * base + digit, kLimit + 1);
  }
  if (!any) return Outcome::kNoNumber;
  if (magnitude > (negative ? kLimit : kLimit - 1)) return Outcome::kOverflow;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return Outcome::kValue;
}

// A truth word, "True" or "False" in any case, between optional spaces.
bool truth_word(std::string_view text, bool& truth) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view word = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const auto equals = [word](std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (lower_ascii(word[i]) != lower[i]) return false;
    }
    return true;
  };
  if (equals("true")) {
    truth = true;
    return true;
  }
  if (equals("false")) {
    truth = false;
    return true;
  }
  return false;
}

}  // namespace

double converti_reale(std::string_view text, const Separators& separators) {
  ConversionGuard guard;
  double value = 0;
  // The locale-aware stage first, then the program's own syntax; a stage that finds a number decides.
  for (const auto stage : {locale_real, program_real}) {
    switch (stage(text, separators, value)) {
      case Outcome::kValue:
        return value;
      case Outcome::kOverflow:
        throw CalcError(kOverflowDouble);
      case Outcome::kNoNumber:
        break;
    }
  }
  throw CalcError(kNoDouble);
}

std::int32_t converti_intero(std::string_view text, const Separators& separators) {
  ConversionGuard guard;

  // A decimal value is rounded to the nearest integer, an exact half to the even one; the test is written so
  // that it holds for the whole 32-bit range and for nothing beyond it.
  double real = 0;
  switch (locale_real(text, separators, real)) {
    case Outcome::kValue: {
      const double rounded = ::roundeven(real);  // independent of the rounding mode
      if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) throw CalcError(kOverflowInteger);
      return static_cast<std::int32_t>(rounded);
    }
    case Outcome::kOverflow:
      throw CalcError(kOverflowInteger);
    case Outcome::kNoNumber:
      break;
  }

  std::int32_t integer = 0;
  switch (program_integer(text, integer)) {
    case Outcome::kValue:
      return integer;
    case Outcome::kOverflow:
      throw CalcError(kOverflowInteger);
    case Outcome::kNoNumber:
      break;
  }

  // The truth value: a number of the program's real syntax (true when not zero), or a truth word.
  bool truth = false;
  switch (program_real(text, separators, real)) {
    case Outcome::kValue:
      return real != 0 ? 1 : 0;
    case Outcome::kOverflow:
      return 1;  // a magnitude beyond the double range is not zero
    case Outcome::kNoNumber:
      break;
  }
  if (truth_word(text, truth)) return truth ? 1 : 0;
  throw CalcError(kNoBoolean);
}

}  // namespace quorvex
