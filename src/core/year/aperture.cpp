// Reading the apertures field item by item: the first bad item ends the reading with its message.
#include "core/year/aperture.h"

#include <array>
#include <cstddef>

#include "core/report/calc_error.h"

namespace quorvex {
namespace {

struct PuntoCardinale {
  std::string_view nome;
  double orientamento;  // [deg] from north, clockwise
};

// Italian and English letters: O (ovest) is W, SO and NO are SW and NW.
inline constexpr std::array<PuntoCardinale, 11> punti_cardinali{{
    {"N", 0},
    {"NE", 45},
    {"E", 90},
    {"SE", 135},
    {"S", 180},
    {"SO", 225},
    {"SW", 225},
    {"O", 270},
    {"W", 270},
    {"NO", 315},
    {"NW", 315},
}};

char maiuscola(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The bearing [deg] of a compass point written in any case; nullopt for any other text.
std::optional<double> punto_cardinale(std::string_view testo) {
  for (const PuntoCardinale& p : punti_cardinali) {
    if (testo.size() != p.nome.size()) continue;
    std::size_t i = 0;
    while (i < testo.size() && maiuscola(testo[i]) == p.nome[i]) ++i;
    if (i == testo.size()) return p.orientamento;
  }
  return std::nullopt;
}

// A number of the field: the core's real conversion with the regional decimal symbol and no grouping
// symbol; nullopt for a text that is no number.
std::optional<double> numero(std::string_view testo, const Separators& senza_gruppi) {
  try {
    return converti_reale(testo, senza_gruppi);
  } catch (const CalcError&) {
    return std::nullopt;
  }
}

// The largest collecting area of one item [m2]: a hundred metres square of glass, far beyond any room, and
// small enough that its gain under any sky stays a finite number of watts that the balance can carry.
inline constexpr double area_massima = 1e4;
inline constexpr const char* area_massima_testo = "10000";

std::string tra_virgolette(std::string_view testo) {
  std::string s = "\"";
  s.append(testo);
  s += '"';
  return s;
}

// One item ORIENTATION[/TILT]=AREA into `apertura`; the message of its fault otherwise.
std::optional<std::string> leggi_apertura(std::string_view voce, const Separators& senza_gruppi,
                                          Apertura& apertura) {
  const std::string in = " in " + tra_virgolette(voce);
  const std::string non_forma = "aperture: " + tra_virgolette(voce) + " is not ORIENTATION[/TILT]=AREA";

  const std::size_t uguale = voce.find('=');
  if (uguale == std::string_view::npos || voce.find('=', uguale + 1) != std::string_view::npos)
    return non_forma;
  const std::string_view superficie = voce.substr(0, uguale);
  const std::string_view area = voce.substr(uguale + 1);
  const std::size_t barra = superficie.find('/');
  const std::string_view orientamento = superficie.substr(0, barra);
  const std::string_view inclinazione =
      barra == std::string_view::npos ? std::string_view() : superficie.substr(barra + 1);
  if (orientamento.empty() || area.empty()) return non_forma;
  if (barra != std::string_view::npos &&
      (inclinazione.empty() || inclinazione.find('/') != std::string_view::npos))
    return non_forma;

  if (const std::optional<double> punto = punto_cardinale(orientamento)) {
    apertura.superficie.orientamento = *punto;
  } else {
    const std::optional<double> gradi = numero(orientamento, senza_gruppi);
    if (!gradi) return "aperture: unknown orientation " + tra_virgolette(orientamento) + in;
    if (!(*gradi >= 0 && *gradi <= 360))
      return "aperture: bearing " + std::string(orientamento) + in + " is outside 0 ... 360";
    apertura.superficie.orientamento = *gradi;
  }

  if (!inclinazione.empty()) {
    const std::optional<double> gradi = numero(inclinazione, senza_gruppi);
    if (!gradi) return "aperture: tilt " + tra_virgolette(inclinazione) + in + " is not a number";
    if (!(*gradi >= 0 && *gradi <= 180))
      return "aperture: tilt " + std::string(inclinazione) + in + " is outside 0 ... 180";
    apertura.superficie.inclinazione = *gradi;
  }

  const std::optional<double> metri_quadri = numero(area, senza_gruppi);
  if (!metri_quadri) return "aperture: area " + tra_virgolette(area) + in + " is not a number";
  if (!(*metri_quadri >= 0)) return "aperture: negative area" + in;
  if (!(*metri_quadri <= area_massima))
    return "aperture: area " + std::string(area) + in + " is above " + area_massima_testo + " m2";
  apertura.area = *metri_quadri;
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Apertura>> leggi_aperture(std::string_view testo, const Separators& separatori,
                                                    std::string* errore) {
  // Without a grouping symbol the conversion takes no digit groups at all.
  const Separators senza_gruppi{separatori.decimal, ""};
  std::vector<Apertura> aperture;
  std::size_t inizio = testo.find_first_not_of(' ');
  while (inizio != std::string_view::npos) {
    const std::size_t fine = testo.find(' ', inizio);
    const std::string_view voce = testo.substr(inizio, fine - inizio);
    Apertura apertura;
    if (const std::optional<std::string> guasto = leggi_apertura(voce, senza_gruppi, apertura)) {
      if (errore) *errore = *guasto;
      return std::nullopt;
    }
    aperture.push_back(apertura);
    inizio = testo.find_first_not_of(' ', fine);
  }
  return aperture;
}

}  // namespace quorvex
