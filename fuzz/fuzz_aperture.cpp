// The apertures field and the solar gain on arbitrary bytes.
//
// An input is a 17-byte head and the field's text. The head sets, each from a 16-bit little-endian number
// spread over its range, the station's latitude (-90 ... 90 deg), longitude (-180 ... 180 deg) and time zone
// (-12 ... 14 h), the day of the year (1 ... 366) and the hour (1 ... 24) of a weather record, its direct
// normal and diffuse irradiance (0 ... the day's extraterrestrial irradiance, the most the weather reader
// lets through), the ground reflectance (0 ... 1), and in its last byte the decimal symbol ("," when odd).
// A shorter input is all text, on a default record (Venezia, 15 July at noon, 800 and 100 W/m2).
//
// Invariants:
// - reading the text never throws; a refusal has a message that starts with "aperture: " and breaks no line
//   that the text did not hold, and an accepted list has every orientation in 0 ... 360, every tilt in
//   0 ... 180 and every area in 0 ... 10000;
// - on a record the reader accepts, the irradiance of every surface and the gain of the apertures are finite
//   and zero or more, each irradiance at most the day's extraterrestrial irradiance and the ground's
//   reflection of the direct and diffuse, raise no floating-point fault flag (the year takes a raised one for
//   a fault of the hour's calculation), and the year's incremental gain equals the one-hour gain bit for bit.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/conversions.h"
#include "core/year/aperture.h"
#include "core/year/meteo.h"
#include "core/year/sole.h"
#include "fuzz_invariants.h"

namespace {

using namespace quorvex;
using quorvex::fuzz::require;

constexpr std::size_t testa = 17;

// The 16-bit number at `k` of the head spread over lo ... hi.
double in_intervallo(const std::uint8_t* d, std::size_t k, double lo, double hi) {
  const unsigned u = d[2 * k] | (static_cast<unsigned>(d[2 * k + 1]) << 8);
  return lo + (hi - lo) * (u / 65535.0);
}

constexpr int flag_di_guasto = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Stazione stazione;
  stazione.latitudine = 45.5;
  stazione.longitudine = 12.33;
  stazione.fuso = 1;
  OraMeteo ora;
  ora.mese = 7;
  ora.giorno = 15;
  ora.giorno_anno = 196;
  ora.ora = 13;
  ora.dni = 800;
  ora.dhi = 100;
  double albedo = albedo_predefinito;
  Separators separatori{".", ""};
  std::string_view testo(reinterpret_cast<const char*>(data), size);
  if (size >= testa) {
    stazione.latitudine = in_intervallo(data, 0, -90, 90);
    stazione.longitudine = in_intervallo(data, 1, -180, 180);
    stazione.fuso = in_intervallo(data, 2, -12, 14);
    ora.giorno_anno = 1 + static_cast<std::int32_t>(std::lround(in_intervallo(data, 3, 0, 365)));
    ora.ora = 1 + static_cast<std::int32_t>(std::lround(in_intervallo(data, 4, 0, 23)));
    const double sole = irradianza_extraterrestre(ora.giorno_anno);
    ora.dni = in_intervallo(data, 5, 0, sole);
    ora.dhi = in_intervallo(data, 6, 0, sole);
    albedo = in_intervallo(data, 7, 0, 1);
    if (data[16] & 1) separatori = {",", ""};
    testo.remove_prefix(testa);
  }

  std::string errore;
  std::optional<std::vector<Apertura>> aperture;
  try {
    aperture = leggi_aperture(testo, separatori, &errore);
  } catch (const std::exception& e) {
    fuzz::violation("reading the apertures threw", e.what());
  }
  if (!aperture) {
    require(errore.starts_with("aperture: "), "a refusal says it is of the apertures", errore);
    for (const char a_capo : {'\n', '\r'}) {
      require(errore.find(a_capo) == std::string::npos || testo.find(a_capo) != std::string_view::npos,
              "a refusal breaks no line of its own", errore);
    }
    return 0;
  }
  for (const Apertura& a : *aperture) {
    require(a.superficie.orientamento >= 0 && a.superficie.orientamento <= 360,
            "an orientation in 0 ... 360");
    require(a.superficie.inclinazione >= 0 && a.superficie.inclinazione <= 180, "a tilt in 0 ... 180");
    require(a.area >= 0 && a.area <= 1e4, "an area in 0 ... 10000");
  }

  std::feclearexcept(FE_ALL_EXCEPT);
  const PosizioneSole p = posizione_sole_ora(ora, stazione);
  for (const Apertura& a : *aperture) {
    const double i = irradianza_totale(p, a.superficie, ora.giorno_anno, ora.dni, ora.dhi, albedo);
    require(std::isfinite(i) && i >= 0, "the irradiance of a surface is finite and not negative",
            std::to_string(i));
    // Beam and sky at most the sun outside the atmosphere, the ground at most its reflection of them all;
    // the sky kept to the sun's irradiance less the beam adds back to it within a rounding or two.
    const double massimo = irradianza_extraterrestre(ora.giorno_anno) + (ora.dni + ora.dhi) * albedo;
    require(i <= massimo * (1 + 1e-15), "the irradiance of a surface is no more than the sun gives",
            std::to_string(i) + " > " + std::to_string(massimo));
  }
  const double guadagno = guadagno_solare(*aperture, ora, stazione, albedo);
  GuadagnoSolare anno(*aperture, stazione, albedo);
  const double incrementale = anno(ora);
  require(std::fetestexcept(flag_di_guasto) == 0, "the sun raises no floating-point fault flag");
  require(std::isfinite(guadagno) && guadagno >= 0, "the gain is finite and not negative",
          std::to_string(guadagno));
  require(incrementale == guadagno, "the year's gain is the hour's, bit for bit",
          std::to_string(incrementale) + " " + std::to_string(guadagno));
  return 0;
}
