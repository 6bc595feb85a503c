// The real and the integer input conversions on arbitrary bytes, under the point and the comma as decimal
// symbol (and a multibyte grouping symbol, as some locales have).
//
// Invariants:
// - a conversion returns a finite value or stops with one of its own messages, nothing else escapes;
// - it leaves the floating-point status flags and the rounding mode as it found them (the calculation reads
//   the sticky flags to find its faults);
// - the two settings are mirror images: a text under {".", ","} converts exactly as the same text with every
//   "." and "," swapped does under {",", "."}, to the same bits or the same message;
// - each result agrees with an independent reading of the same text: the text is cut into its parts by
//   plain string searches (sign, integer digits and their groups, fraction, exponent), rewritten in the C
//   library's own form and read by strtod (or from_chars for the integer syntax), which rounds correctly.
//   An accepted value must have the bits of that reading, an overflow must be one there too, and a text the
//   conversion refuses must have no reading.
#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "fuzz_invariants.h"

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

// The independent reading. Its outcome in the terms of Esito: the bits of the value, or the message the
// conversion must give.
Esito valore(double v) {
  Esito e;
  e.ok = true;
  std::memcpy(&e.bits, &v, sizeof v);
  return e;
}
Esito fermo(std::string_view message) {
  Esito e;
  e.message = message;
  return e;
}

bool solo_cifre(std::string_view t) {
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view senza_spazi(std::string_view t) {
  const std::size_t a = t.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

enum class Lettura { valore, nessuna, overflow };

// A real number: spaces, a sign, integer digits (in groups of three after a first group of one to three
// when `gruppo` is not empty), the decimal symbol and fraction digits, "e" or "E" with a signed exponent,
// spaces. `separatore_solo` lets the decimal symbol alone stand for a zero mantissa.
Lettura leggi_reale(std::string_view testo, std::string_view decimale, std::string_view gruppo,
                    bool separatore_solo, double& v) {
  std::string_view t = senza_spazi(testo);
  if (t.empty()) return Lettura::nessuna;
  std::string c;
  if (t.front() == '+' || t.front() == '-') {
    if (t.front() == '-') c += '-';
    t.remove_prefix(1);
  }
  std::string_view mantissa = t, esponente;
  const std::size_t e = t.find_first_of("eE");
  if (e != std::string_view::npos) {
    mantissa = t.substr(0, e);
    esponente = t.substr(e + 1);
    std::string_view cifre = esponente;
    if (!cifre.empty() && (cifre.front() == '+' || cifre.front() == '-')) cifre.remove_prefix(1);
    if (cifre.empty() || !solo_cifre(cifre)) return Lettura::nessuna;
  }
  std::string_view intera = mantissa, frazione;
  const std::size_t d = mantissa.find(decimale);
  const bool con_separatore = d != std::string_view::npos;
  if (con_separatore) {
    intera = mantissa.substr(0, d);
    frazione = mantissa.substr(d + decimale.size());
    if (!solo_cifre(frazione)) return Lettura::nessuna;
  }
  std::string cifre_intere;
  if (gruppo.empty() || intera.find(gruppo) == std::string_view::npos) {
    if (!solo_cifre(intera)) return Lettura::nessuna;
    cifre_intere = intera;
  } else {
    std::vector<std::string_view> gruppi;
    for (std::size_t inizio = 0;;) {
      const std::size_t g = intera.find(gruppo, inizio);
      gruppi.push_back(intera.substr(inizio, g == std::string_view::npos ? g : g - inizio));
      if (g == std::string_view::npos) break;
      inizio = g + gruppo.size();
    }
    for (std::size_t i = 0; i < gruppi.size(); ++i) {
      const bool misura = i == 0 ? gruppi[i].size() >= 1 && gruppi[i].size() <= 3 : gruppi[i].size() == 3;
      if (!misura || !solo_cifre(gruppi[i])) return Lettura::nessuna;
      cifre_intere += gruppi[i];
    }
  }
  if (cifre_intere.empty() && frazione.empty()) {
    if (!(con_separatore && separatore_solo)) return Lettura::nessuna;
    v = c.empty() ? 0.0 : -0.0;
    return Lettura::valore;
  }
  c += cifre_intere.empty() ? "0" : cifre_intere;
  c += '.';
  c += frazione;
  if (!esponente.empty()) {
    c += 'e';
    c += esponente;
  }
  errno = 0;
  char* fine = nullptr;
  v = std::strtod(c.c_str(), &fine);
  require(fine == c.c_str() + c.size(), "strtod did not take the rewritten number", c);
  if (errno == ERANGE && std::isinf(v)) return Lettura::overflow;
  return Lettura::valore;
}

Esito lettura_reale(std::string_view testo, const Separators& s) {
  const std::string_view decimale = s.decimal.empty() ? std::string_view(".") : std::string_view(s.decimal);
  const std::string_view gruppo = s.group == decimale ? std::string_view() : std::string_view(s.group);
  double v = 0;
  for (const bool locale : {true, false}) {
    switch (leggi_reale(testo, decimale, locale ? gruppo : std::string_view(), !locale, v)) {
      case Lettura::valore:
        return valore(v);
      case Lettura::overflow:
        return fermo(fuzz::kOverflowDouble);
      case Lettura::nessuna:
        break;
    }
  }
  return fermo(fuzz::kNoDouble);
}

Esito lettura_intera(std::string_view testo, const Separators& s) {
  const std::string_view decimale = s.decimal.empty() ? std::string_view(".") : std::string_view(s.decimal);
  const std::string_view gruppo = s.group == decimale ? std::string_view() : std::string_view(s.group);
  double v = 0;
  // A number in the locale's form, rounded half to even: the nearest integer, or the even one of two.
  switch (leggi_reale(testo, decimale, gruppo, false, v)) {
    case Lettura::valore: {
      double r = std::floor(v);
      if (v - r > 0.5 || (v - r == 0.5 && std::fmod(r, 2) != 0)) r += 1;
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) return fermo(fuzz::kOverflowInteger);
      return valore(r + 0.0);  // an integer has no negative zero
    }
    case Lettura::overflow:
      return fermo(fuzz::kOverflowInteger);
    case Lettura::nessuna:
      break;
  }
  // Decimal digits or a hexadecimal number after "$", "x", "X", "0x" or "0X", after spaces and a sign.
  std::string_view t = testo.substr(std::min(testo.size(), testo.find_first_not_of(' ')));
  bool negativo = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negativo = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  for (std::string_view prefisso : {"0x", "0X", "$", "x", "X"}) {
    if (t.starts_with(prefisso)) {
      base = 16;
      t.remove_prefix(prefisso.size());
      break;
    }
  }
  const std::size_t zeri = std::min(t.find_first_not_of('0'), t.size());
  std::uint64_t modulo = 0;
  const char* const fine = t.data() + t.size();
  const auto r = std::from_chars(t.data() + zeri, fine, modulo, base);
  const bool tutto =
      !t.empty() && (zeri == t.size() || (r.ptr == fine && r.ec != std::errc::invalid_argument));
  if (tutto) {
    if (zeri == t.size()) modulo = 0;
    if (r.ec == std::errc::result_out_of_range || modulo > (negativo ? 2147483648u : 2147483647u)) {
      return fermo(fuzz::kOverflowInteger);
    }
    return valore((negativo ? -static_cast<double>(modulo) : static_cast<double>(modulo)) + 0.0);
  }
  // A truth value: a number of the program's own syntax, or one of the words.
  switch (leggi_reale(testo, decimale, {}, true, v)) {
    case Lettura::valore:
      return valore(v != 0 ? 1 : 0);
    case Lettura::overflow:
      return valore(1);
    case Lettura::nessuna:
      break;
  }
  std::string parola(senza_spazi(testo));
  for (char& c : parola) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (parola == "true") return valore(1);
  if (parola == "false") return valore(0);
  return fermo(fuzz::kNoBoolean);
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
  const Esito l_punto = lettura_reale(text, punto);
  require(r_punto == l_punto, "the real conversion disagrees with the independent reading",
          r_punto.describe() + " vs " + l_punto.describe());
  const Esito l_spazio = lettura_reale(text, spazio_stretto);
  require(r_spazio == l_spazio, "the real conversion disagrees with the independent reading (narrow space)",
          r_spazio.describe() + " vs " + l_spazio.describe());

  const Esito i_punto = run(intero, text, punto, FE_UNDERFLOW);
  const Esito i_virgola = run(intero, mirror, virgola, 0);
  const Esito i_spazio = run(intero, text, spazio_stretto, FE_OVERFLOW | FE_INEXACT);
  for (const Esito* e : {&i_punto, &i_virgola, &i_spazio}) {
    require(e->ok || e->message == fuzz::kNoBoolean || e->message == fuzz::kOverflowInteger,
            "the integer conversion stopped with an unknown message", e->message);
  }
  require(i_punto == i_virgola, "the integer conversion is not the mirror image under the comma",
          i_punto.describe() + " vs " + i_virgola.describe());
  const Esito li_punto = lettura_intera(text, punto);
  require(i_punto == li_punto, "the integer conversion disagrees with the independent reading",
          i_punto.describe() + " vs " + li_punto.describe());
  const Esito li_spazio = lettura_intera(text, spazio_stretto);
  require(i_spazio == li_spazio,
          "the integer conversion disagrees with the independent reading (narrow space)",
          i_spazio.describe() + " vs " + li_spazio.describe());
  return 0;
}
