// The number forms work from the exact value of an x87 extended real, rounded half away from zero to 15
// significant digits. glibc's printf converts a long double exactly, then rounds in the current rounding
// mode; its own rounding (half to even) would decide exact ties the wrong way, and rounding twice (to 18
// digits, then to 15) can push a value a hair below a half onto it. So:
//
// - printf gives 18 significant digits in whatever mode is set. That text lies less than one unit of its last
//   digit from the value, so when its digits 16 to 18 are not exactly "500" the value is on the same side of
//   the half as the text, and the text decides. (A carry into a new leading digit there only happens for a
//   value that rounds up to it anyway.)
// - Only on "500" is the value at, just below or just above the half. Then printf runs again, rounding toward
//   zero, which gives the true digits cut off; a 16th digit of 5 or more means the value is at the half or
//   beyond it. Switching the rounding mode costs about as much as the printf itself, hence this second path
//   only for the rare case.
//
// printf writes the locale's decimal point; its text is only scanned for its digits and its exponent, so the
// regional settings never reach the forms.
//
// printf's exact conversion is most of a report's cost, so the values a report actually holds (normal reals
// from 2^-193 to below 2^63) take a shorter exact road first: the integer part in 64 bits, the fraction as a
// fixed-point number of up to 256 bits multiplied by 10^9 for each nine digits, and the digits and bits after
// the 15th digit deciding the rounding. Everything else goes through printf as above.
#include "core/report/number_forms.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/report/fp_fault.h"

namespace quorvex {
namespace {

constexpr int kDigits = 15;         // significant digits of both real forms
constexpr std::size_t kWidth = 23;  // width of the default real form

// The magnitude of a finite value to kDigits significant digits, rounded half away from zero:
// value = d[0].d[1]...d[14] x 10^exponent, with d[0] nonzero unless the value is zero.
struct Digits {
  char d[kDigits];
  int exponent;
};

// The significant digits and the decimal exponent of printf's "%.*Le" text.
struct Printed {
  char d[kDigits + 3];
  int exponent;
};

Printed print_digits(long double magnitude, int significant) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%.*Le", significant - 1, magnitude);
  Printed out{};
  int count = 0;
  int i = 0;
  for (; i < length && text[i] != 'e'; ++i) {
    if (text[i] < '0' || text[i] > '9') continue;  // the decimal point, whatever the locale made of it
    if (count < significant) out.d[count++] = text[i];
  }
  // The exponent: "e", a sign, two to four digits.
  int exponent = 0;
  bool negative = false;
  for (++i; i < length; ++i) {
    if (text[i] == '-') {
      negative = true;
    } else if (text[i] >= '0' && text[i] <= '9') {
      exponent = exponent * 10 + (text[i] - '0');
    }
  }
  out.exponent = negative ? -exponent : exponent;
  return out;
}

__extension__ typedef unsigned __int128 u128;

constexpr std::uint64_t kChunk = 1000000000;  // the fraction yields its digits nine at a time

// Writes the nine decimal digits of `chunk` (below 10^9, leading zeros kept) at `p`.
void write_chunk(char* p, std::uint32_t chunk) {
  // Two independent halves, so the divisions by ten of one overlap those of the other.
  std::uint32_t high = chunk / 10000;
  std::uint32_t low = chunk % 10000;
  for (int k = 3; k >= 0; --k) {
    p[5 + k] = static_cast<char>('0' + low % 10);
    low /= 10;
    p[k + 1] = static_cast<char>('0' + high % 10);
    high /= 10;
  }
  p[0] = static_cast<char>('0' + high);
}

// The first kDigits digits of a positive or zero `magnitude`, cut off, its exponent, and in `up` whether the
// rest is at least half a unit of the last digit. Returns false, leaving the work to printf, for a value
// outside the range above.
bool exact_digits(long double magnitude, Digits& out, bool& up) {
  std::uint64_t m;  // the explicit 64-bit significand: magnitude = m x 2^-s
  std::uint16_t biased;
  std::memcpy(&m, &magnitude, sizeof m);
  std::memcpy(&biased, reinterpret_cast<const char*>(&magnitude) + sizeof m, sizeof biased);
  biased &= 0x7fff;
  if (m == 0 && biased == 0) {
    std::fill(out.d, out.d + kDigits, '0');
    out.exponent = 0;
    up = false;
    return true;
  }
  const int s = 16383 + 63 - biased;
  if (biased == 0 || !(m >> 63) || s < 1 || s > 256) return false;

  // The fraction, left-aligned in n limbs (least significant first): f = fraction x 2^(64 n). Multiplying it
  // by 10^9 carries the next nine digits out of the top limb and leaves the new fraction behind, exactly.
  std::uint64_t f[4] = {};
  int n;
  std::uint64_t integer;
  if (s < 64) {
    n = 1;
    integer = m >> s;
    f[0] = m << (64 - s);
  } else {
    n = (s + 63) / 64;
    integer = 0;
    const int k = 64 * n - s;  // 0 ... 63
    f[0] = m << k;
    f[1] = k == 0 ? 0 : m >> (64 - k);
  }

  // The digits from the integer part on; `first` is the first nonzero one.
  char text[128] = {};
  int length = 0;
  int first = 0;
  // The next nine digits: the fraction times 10^9, its carry out of the top limb written as digits.
  const auto next_chunk = [&] {
    u128 carry = 0;
    for (int i = 0; i < n; ++i) {
      const u128 p = u128{f[i]} * kChunk + carry;
      f[i] = static_cast<std::uint64_t>(p);
      carry = p >> 64;
    }
    write_chunk(text + length, static_cast<std::uint32_t>(carry));
    length += 9;
    return carry;
  };
  if (integer != 0) {
    length = static_cast<int>(std::to_chars(text, text + sizeof text, integer).ptr - text);
    out.exponent = length - 1;
  } else {
    // The digits up to the first nonzero one: 256 fraction bits hold at most 78 leading zeros.
    while (next_chunk() == 0) continue;
    while (text[first] == '0') ++first;
    out.exponent = -(first + 1);
  }
  while (length - first < kDigits) next_chunk();
  std::copy(text + first, text + first + kDigits, out.d);

  // The rest: j more digits r and the fraction below them. With j > 0, r + fraction >= 10^j / 2 exactly when
  // 2 r >= 10^j, both being even; with none, the fraction's first bit decides.
  const int rest = length - first - kDigits;
  if (rest == 0) {
    up = (f[n - 1] >> 63) != 0;
    return true;
  }
  std::uint64_t r = 0;
  std::uint64_t unit = 1;
  for (int i = first + kDigits; i < length; ++i) {
    r = r * 10 + static_cast<std::uint64_t>(text[i] - '0');
    unit *= 10;
  }
  up = 2 * r >= unit;
  return true;
}

Digits round_digits(long double magnitude) {
  Digits out{};
  bool up;
  if (!exact_digits(magnitude, out, up)) {
    Printed printed = print_digits(magnitude, kDigits + 3);
    const std::string_view tail(printed.d + kDigits, 3);
    up = tail > "500";
    if (tail == "500") {
      const int old_mode = std::fegetround();
      std::fesetround(FE_TOWARDZERO);
      printed = print_digits(magnitude, kDigits + 1);
      std::fesetround(old_mode);
      up = printed.d[kDigits] >= '5';
    }
    std::copy(printed.d, printed.d + kDigits, out.d);
    out.exponent = printed.exponent;
  }

  if (up) {
    int k = kDigits - 1;
    while (k >= 0 && out.d[k] == '9') out.d[k--] = '0';
    if (k >= 0) {
      ++out.d[k];
    } else {  // 9.99...9 rounded up to the next power of ten
      out.d[0] = '1';
      ++out.exponent;
    }
  }
  return out;
}

// Writes the 23 characters of the default real form at `p`.
[[gnu::always_inline]] inline void write_forma_reale(char* p, long double value) {
  if (!std::isfinite(value)) {
    const std::string_view word = std::isnan(value) ? "Nan" : (value > 0 ? "+Inf" : "-Inf");
    std::fill(p, p + kWidth - word.size(), ' ');
    std::copy(word.begin(), word.end(), p + kWidth - word.size());
    return;
  }
  const Digits digits = round_digits(std::fabs(value));
  *p++ = std::signbit(value) ? '-' : ' ';
  *p++ = digits.d[0];
  *p++ = '.';
  for (int k = 1; k < kDigits; ++k) *p++ = digits.d[k];
  *p++ = 'E';
  *p++ = digits.exponent < 0 ? '-' : '+';
  int e = std::abs(digits.exponent);
  for (int k = 3; k >= 0; --k) {
    p[k] = static_cast<char>('0' + e % 10);
    e /= 10;
  }
}

}  // namespace

std::string forma_reale(long double value) {
  std::string out;
  append_forma_reale(out, value);
  return out;
}

void write_forma_reale_at(char* out, long double value) {
  write_forma_reale(out, value);
}

void append_forma_reale(std::string& out, long double value) {
  const std::size_t start = out.size();
  out.resize(start + kWidth);
  write_forma_reale(out.data() + start, value);
}

std::string forma_intera(std::int64_t value) {
  std::string out;
  append_forma_intera(out, value);
  return out;
}

void append_forma_intera(std::string& out, std::int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

std::string forma_reale_generale(long double value, std::string_view decimal_separator) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (value == 0) return "0";  // negative zero too: a label shows no sign on zero

  const Digits digits = round_digits(std::fabs(value));
  int n = kDigits;
  while (n > 1 && digits.d[n - 1] == '0') --n;
  const int e = digits.exponent + 1;  // the value is 0.d1 d2 ... dn x 10^e

  std::string out;
  out.reserve(24 + decimal_separator.size());
  if (value < 0) out += '-';
  if (e > kDigits || e < -3) {
    out += digits.d[0];
    if (n > 1) {
      out += decimal_separator;
      out.append(digits.d + 1, n - 1);
    }
    out += 'E';
    out += forma_intera(e - 1);
  } else if (e <= 0) {
    out += '0';
    out += decimal_separator;
    out.append(-e, '0');
    out.append(digits.d, n);
  } else if (n <= e) {
    out.append(digits.d, n);
    out.append(e - n, '0');
  } else {
    out.append(digits.d, e);
    out += decimal_separator;
    out.append(digits.d + e, n - e);
  }
  return out;
}

namespace {

// `text` with its "." replaced by `decimal_separator`.
std::string con_separatore(std::string_view text, std::string_view decimal_separator) {
  std::string out;
  const std::size_t punto = text.find('.');
  if (punto == std::string_view::npos) return std::string(text);
  out.reserve(text.size() + decimal_separator.size());
  out.append(text.substr(0, punto));
  out.append(decimal_separator);
  out.append(text.substr(punto + 1));
  return out;
}

}  // namespace

std::string forma_esatta(double value, std::string_view decimal_separator) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return con_separatore(std::string_view(text, static_cast<std::size_t>(r.ptr - text)), decimal_separator);
}

std::string forma_fissa(double value, int decimali, std::string_view decimal_separator) {
  char text[400];  // the longest fixed text of a double: 309 digits, a sign, a point and the decimals
  decimali = std::clamp(decimali, 0, 60);
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimali);
  std::string_view t(text, static_cast<std::size_t>(r.ptr - text));
  // A negative value that shows only zeros says nothing that zero does not.
  if (t.starts_with('-') && t.find_first_not_of("0.", 1) == std::string_view::npos) t.remove_prefix(1);
  return con_separatore(t, decimal_separator);
}

std::int64_t arrotonda(long double value) {
  // Rounded first, then range-checked, so that a value just below 2^63 that rounds up to it is refused.
  const long double rounded = arrotonda_pari(value);
  if (!(rounded >= -0x1p63L && rounded < 0x1p63L)) {
    fp_raise_invalid();
    return INT64_MIN;
  }
  return static_cast<std::int64_t>(rounded);
}

}  // namespace quorvex
