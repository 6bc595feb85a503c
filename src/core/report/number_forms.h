// The text forms of numbers, on the console and on the window. The console forms never depend on the
// regional settings; the general real form takes the decimal separator as a plain value.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

// Default real form of the console: exactly 23 characters, a sign position (space or "-", negative zero
// with "-"), 15 significant digits rounded half away from zero from the exact value, "E", the exponent's sign
// and 4 exponent digits: " 1.01325000000000E+0005". Non-finite values (which a run never reaches) give
// "Nan", "+Inf" or "-Inf" right-aligned in 23 positions.
std::string forma_reale(long double value);

// Appends the default real form to `out` (no allocation when `out` has room).
void append_forma_reale(std::string& out, long double value);

// Writes the 23 characters of the default real form at `out`.
void write_forma_reale_at(char* out, long double value);
inline constexpr std::size_t larghezza_forma_reale = 23;

// Integer form: decimal digits, "-" before a negative value, no padding or grouping.
std::string forma_intera(std::int64_t value);

// Appends the integer form to `out`.
void append_forma_intera(std::string& out, std::int64_t value);

// General real form of the humidity-ratio labels: up to 15 significant digits, trailing zeros dropped, the
// given decimal separator, exponent notation ("1E-5", "1.5E20") outside 1e-4 ... 1e15. Zero is "0".
std::string forma_reale_generale(long double value, std::string_view decimal_separator);

// The shortest text that reads back as the same double (std::to_chars), with `decimal_separator` for the
// point: "0.1", "1e-07", "-2310.75". The result files and the sheet's inputs write every real so. Non-finite
// values give "nan", "inf" or "-inf"; callers that can meet them say what they write instead.
std::string forma_esatta(double value, std::string_view decimal_separator = ".");

// A real with `decimali` digits after `decimal_separator`, correctly rounded (an exact tie to the even
// digit), never "-" before a value that shows as zero: "-0.0004" with 3 decimals is "0.000". The tables of
// the rooms runner, the sheet and the chart's readout write their values so. Non-finite values as
// forma_esatta.
std::string forma_fissa(double value, int decimali, std::string_view decimal_separator = ".");

// The one rounding to an integer of the program, for display and for pixel positions alike: nearest, an exact
// half to the even neighbour. It is the processor's rounding in its round-to-nearest mode, which the program
// never leaves, so one instruction does it (a paint rounds some eight thousand positions, and the library's
// roundevenl would take half of its time). The callers differ only in what they do beyond their range.
inline long double arrotonda_pari(long double value) {
  return std::rintl(value);
}

// Rounding to an integer for display (arrotonda_pari): nearest, an exact half to the even neighbour (2.5 ->
// 2, 3.5 -> 4). A value beyond the 64-bit range raises the invalid-operation fault flag (as the x87 store
// would) and returns the smallest 64-bit integer.
std::int64_t arrotonda(long double value);

}  // namespace quorvex
