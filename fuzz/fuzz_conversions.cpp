// The real and the integer input conversions on arbitrary bytes, under the point and the comma as decimal
// symbol (and a multibyte grouping symbol, as some locales have).
//
// Invariants:
// - a conversion returns a finite value or stops with one of its own messages, nothing else escapes;
// - it leaves the floating-point status flags and the rounding mode as it found them (the calculation reads
//   the sticky flags to find its faults);
// - the two settings are mirror images: a text under {".", ","} converts exactly as the same text with every
//   "." and "," swapped does under {",", "."}, to the same bits or the same message.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_invariants.h"
#include "report/calc_error.h"
#include "report/conversions.h"

namespace {

using namespace quorvex;
using quorvex::fuzz::require;

struct Esito {
  bool ok = false;
  std::uint64_t bits = 0;  // the value's bit pattern, so that -0 and 0 differ
  std::string message;

  bool operator==(const Esito&) const = default;
  std::string describe() const { return ok ? "value bits " + std::to_string(bits) : "stop: " + message; }
};

// Runs one conversion with `flags_before` raised, and checks that it leaves exactly those flags and the
// rounding mode to nearest.
template <class Convert>
Esito run(Convert convert, std::string_view text, const Separators& s, int flags_before) {
  std::feclearexcept(FE_ALL_EXCEPT);
  if (flags_before != 0) std::feraiseexcept(flags_before);
  Esito e;
  try {
    const double v = convert(text, s);
    require(std::isfinite(v), "a conversion returned a non-finite value", text);
    e.ok = true;
    std::memcpy(&e.bits, &v, sizeof v);
  } catch (const CalcError& error) {
    e.message = error.what();
  }
  require(std::fetestexcept(FE_ALL_EXCEPT) == flags_before, "a conversion changed the floating-point flags",
          text);
  require(std::fegetround() == FE_TONEAREST, "a conversion changed the rounding mode", text);
  std::feclearexcept(FE_ALL_EXCEPT);
  return e;
}

double reale(std::string_view text, const Separators& s) {
  return converti_reale(text, s);
}
double intero(std::string_view text, const Separators& s) {
  return converti_intero(text, s);
}

std::string mirrored(std::string_view text) {
  std::string m(text);
  for (char& c : m) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string mirror = mirrored(text);
  const Separators punto{".", ","};
  const Separators virgola{",", "."};
  const Separators spazio_stretto{",", "\xE2\x80\xAF"};  // narrow no-break space as grouping

  const Esito r_punto = run(reale, text, punto, 0);
  const Esito r_virgola = run(reale, mirror, virgola, FE_INEXACT | FE_INVALID);
  const Esito r_spazio = run(reale, text, spazio_stretto, FE_DIVBYZERO);
  for (const Esito* e : {&r_punto, &r_virgola, &r_spazio}) {
    require(e->ok || e->message == fuzz::kNoDouble || e->message == fuzz::kOverflowDouble,
            "the real conversion stopped with an unknown message", e->message);
  }
  require(r_punto == r_virgola, "the real conversion is not the mirror image under the comma",
          r_punto.describe() + " vs " + r_virgola.describe());

  const Esito i_punto = run(intero, text, punto, FE_UNDERFLOW);
  const Esito i_virgola = run(intero, mirror, virgola, 0);
  const Esito i_spazio = run(intero, text, spazio_stretto, FE_OVERFLOW | FE_INEXACT);
  for (const Esito* e : {&i_punto, &i_virgola, &i_spazio}) {
    require(e->ok || e->message == fuzz::kNoBoolean || e->message == fuzz::kOverflowInteger,
            "the integer conversion stopped with an unknown message", e->message);
  }
  require(i_punto == i_virgola, "the integer conversion is not the mirror image under the comma",
          i_punto.describe() + " vs " + i_virgola.describe());
  return 0;
}
