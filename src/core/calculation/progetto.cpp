// The table of the design basis's keys, and how a key in words is read and written.
#include "core/calculation/progetto.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/moist_air/moist_air.h"

namespace quorvex {

namespace {

using T = TipoParametro;
using P = Progetto;
using LD = long double;

// The literal is split in two because a hex escape takes as many hex digits as follow it: joined,
// the C would be read as part of the escape and not as the letter.
constexpr std::string_view gradi =
    "\xC2\xB0"
    "C";

// As a bound it lets contiene accept whatever finite number lies on the other side, and testo
// prints it as the infinity sign beside a round bracket.
constexpr double senza_limite = std::numeric_limits<double>::infinity();

// The ranges. Altitudes reach from below the Dead Sea's shore (-430 m) to above the highest summit (8849 m).
// Temperatures are those the saturation pressure is defined for; a humidity of 0 has no dew point; rend_gen
// above 1.2 and a COP above 15 are no plant, and at 0 or below the demand divides by zero or turns negative;
// the hours are those of a day, the day period ending at 24 at the latest.
constexpr Intervallo temperatura{-50, 50};
// The third value opens the lower bound, so 0 is refused while 1, saturated air, is accepted.
constexpr Intervallo umidita{0, 1, true};
constexpr Intervallo non_negativo{0, senza_limite};
constexpr Intervallo ora_del_giorno{0, 23};
// The end hour is exclusive, so it runs one past ora_del_giorno: a day period from 0 to 24 covers
// the hours 0 to 23.
constexpr Intervallo fine_del_periodo{1, 24};
constexpr Intervallo rendimento{0, 1.2, true};
constexpr Intervallo cop{0, 15, true};
constexpr Intervallo altitudine{-500, 9000};

// Closed at both ends, unlike umidita: a ground that reflects nothing is a valid 0.
constexpr Intervallo frazione{0, 1};

// The position is the weekday's bit, lun at bit 0 and dom at bit 6. Reading and writing a list
// both count on this order, so moving a name would change the meaning of the sets.
constexpr std::array<std::string_view, 7> nomi_giorni = {"lun", "mar", "mer", "gio", "ven", "sab", "dom"};

// The words of the plant's schedule, each at its enumerator's value.
constexpr VoceParola voci_funzionamento[] = {
    {"giorno", static_cast<std::uint8_t>(Funzionamento::giorno), "the plant runs in the day period"},
    {"continuo", static_cast<std::uint8_t>(Funzionamento::continuo), "every hour"},
};
// The usual sets of weekdays, the first one written for such a set; any other set is a list.
constexpr VoceParola voci_giorni[] = {
    {"tutti", tutti_i_giorni},
    {"lun-ven", 0x1F},
    {"lun-sab", 0x3F},
};

// In the positional rows the place of the member pointer must agree with the type: right after the
// range for reale, after one nullptr for intero, after two for facoltativo and ricavabile. The
// rows in words name their fields instead, which skips the number members. The size is written
// out: were it larger than the rows given, the filler rows would count as number keys after those
// in words and fail the assertion below.
constexpr std::array<ParametroProgetto, 28> tabella{{
    {"t_prog_est_C", "Temperatura esterna di progetto, estate", gradi, "summer design outdoor temperature",
     T::reale, temperatura, &P::t_prog_est},
    {"ur_prog_est_frac", "Umidit\u00E0 relativa esterna di progetto, estate", "",
     "summer design outdoor relative humidity", T::reale, umidita, &P::ur_prog_est},
    {"rad_sol_est_W", "Radiazione solare di progetto, estate", "W", "summer design solar gain", T::ricavabile,
     non_negativo, nullptr, nullptr, &P::rad_sol_est, rad_sol_est_predefinita, "dalle aperture",
     "with apertures, their largest hourly gain of the summer hours"},
    {"t_prog_inv_C", "Temperatura esterna di progetto, inverno", gradi, "winter design outdoor temperature",
     T::reale, temperatura, &P::t_prog_inv},
    {"ur_prog_inv_frac", "Umidit\u00E0 relativa esterna di progetto, inverno", "",
     "winter design outdoor relative humidity", T::reale, umidita, &P::ur_prog_inv},
    {"rad_sol_inv_W", "Radiazione solare di progetto, inverno", "W", "winter design solar gain", T::reale,
     non_negativo, &P::rad_sol_inv},
    {"altitudine_m", "Altitudine del sito", "m",
     "the site's altitude, whose standard atmosphere is the pressure", T::ricavabile, altitudine, nullptr,
     nullptr, &P::altitudine, altitudine_predefinita, "dal file meteo", "the weather file's elevation"},
    {"t_est_giorno_C", "Temperatura ambiente estiva, giorno", gradi, "summer room set-point, day", T::reale,
     temperatura, &P::t_est_giorno},
    {"t_est_notte_C", "Temperatura ambiente estiva, notte", gradi, "summer room set-point, night", T::reale,
     temperatura, &P::t_est_notte},
    {"banda_est_K", "Banda sotto la temperatura estiva di giorno ancora estiva", "K",
     "band below the summer day set-point still summer", T::reale, non_negativo, &P::banda_est},
    {"t_inv_giorno_C", "Temperatura ambiente invernale, giorno", gradi, "winter room set-point, day",
     T::reale, temperatura, &P::t_inv_giorno},
    {"t_inv_notte_C", "Temperatura ambiente invernale, notte", gradi, "winter room set-point, night",
     T::reale, temperatura, &P::t_inv_notte},
    {"banda_inv_K", "Banda sopra la temperatura invernale di giorno ancora invernale", "K",
     "band above the winter day set-point still winter", T::reale, non_negativo, &P::banda_inv},
    {"urA_frac", "Umidit\u00E0 relativa ambiente", "", "room relative humidity", T::reale, umidita, &P::urA},
    {"ora_h", "Ora della condizione attuale", "h", "hour of the current condition", T::intero, ora_del_giorno,
     nullptr, &P::ora},
    {"ora_inizio_h", "Inizio del periodo diurno", "h", "first hour of the day period", T::intero,
     ora_del_giorno, nullptr, &P::ora_inizio},
    {"ora_fine_h", "Fine del periodo diurno", "h", "end of the day period", T::intero, fine_del_periodo,
     nullptr, &P::ora_fine},
    {"rend_gen", "Rendimento del generatore", "", "generator efficiency", T::reale, rendimento, &P::rend_gen},
    {"cop_nom", "COP nominale del gruppo frigorifero", "", "nominal chiller COP", T::reale, cop, &P::cop_nom},
    {"pot_lampade_W", "Potenza delle lampade", "W", "lamp power", T::intero, non_negativo, nullptr,
     &P::pot_lampade},
    {"aria_esterna_m3_h_per_occupante", "Aria esterna per occupante", "m3/h", "outdoor air per occupant",
     T::reale, non_negativo, &P::aria_esterna_m3_h_per_occupante},
    {"vapore_g_h_per_occupante", "Vapore prodotto per occupante", "g/h", "vapour released per occupant",
     T::reale, non_negativo, &P::vapore_g_h_per_occupante},
    {"calore_W_per_occupante", "Calore sensibile per occupante", "W", "sensible gain per occupant", T::intero,
     non_negativo, nullptr, &P::calore_W_per_occupante},
    {"albedo", "Albedo del terreno", "", "ground reflectance of a year's solar gain", T::reale, frazione,
     &P::albedo},
    {"pot_inst_risc_kW", "Potenza termica installata dell'impianto", "kW",
     "the plant's installed heating power (else the design case's)", T::facoltativo, non_negativo, nullptr,
     nullptr, &P::pot_inst_risc_kW},
    {"pot_inst_raffr_kW", "Potenza frigorifera installata dell'impianto", "kW",
     "the plant's installed cooling power (else the design case's)", T::facoltativo, non_negativo, nullptr,
     nullptr, &P::pot_inst_raffr_kW},
    {.chiave = "funzionamento",
     .nome = nome_funzionamento,
     .unita = "",
     .descrizione = "when a year's plant runs on its active weekdays",
     .tipo = T::scelta,
     .ammessi = {},
     .scelta = &P::funzionamento,
     .voci = voci_funzionamento},
    {.chiave = "giorni_attivi",
     .nome = nome_giorni_attivi,
     .unita = "",
     .descrizione = "the weekdays a year's plant runs on",
     .tipo = T::giorni,
     .ammessi = {},
     .giorni = &P::giorni_attivi,
     .voci = voci_giorni},
}};

// The number keys come first, so that they are a span of their own.
constexpr std::size_t numeri = [] {
  // Counts the rows before the first key in words: 26 of the 28, as funzionamento and
  // giorni_attivi close the table.
  std::size_t n = 0;
  while (n < tabella.size() && !tabella[n].a_parole()) ++n;
  return n;
}();
// parametri_progetto hands out only the first `numeri` rows, so a number key placed later would
// escape the range check of controlla_progetto and the search of trova_parametro.
static_assert(std::all_of(tabella.begin() + numeri, tabella.end(),
                          [](const ParametroProgetto& k) { return k.a_parole(); }),
              "a number key after a key in words");

// A number as a design file writes it: the shortest text that reads back as the same double.
std::string numero(double v) {
  // The longest shortest form of a double takes 24 characters, as in -2.2250738585072014e-308, so
  // the conversion cannot run out of room and its error code needs no test.
  char buf[32];
  // to_chars writes no terminating zero, so the string is built from the two ends. It also ignores
  // the locale: the decimal sign is a point whatever the system's language.
  const auto fine = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, fine);
}

// "\"chiave\": valore", as the key stands in a design file.
std::string detto(const ParametroProgetto& k, const Progetto& p) {
  std::string s = "\"";
  s += k.chiave;
  s += "\": ";
  // For a key left out or in words this would be NaN; the callers here pass only number keys that
  // have a value.
  s += numero(k.valore(p));
  return s;
}

// Precondition: `chiave` is a number key of the table, since the pointer is dereferenced without a
// test. The callers pass fixed names; a key renamed in the table must be renamed there too.
const ParametroProgetto& parametro(std::string_view chiave) {
  return *trova_parametro(chiave);
}

}  // namespace

double p_atm_progetto(const Progetto& p) {
  return p_atm_altitudine(p.altitudine_in_uso());
}

std::span<const ParametroProgetto> tabella_progetto() {
  // The span views a constant with static storage, so it, and the pointers that trova_chiave and
  // trova_parametro return, stay valid for the whole program.
  return tabella;
}

std::span<const ParametroProgetto> parametri_progetto() {
  return std::span(tabella).first(numeri);
}

const ParametroProgetto* trova_chiave(std::string_view chiave) {
  // The match is exact, case and unit suffix included, and the first row wins, so a key must
  // appear only once in the table.
  for (const ParametroProgetto& p : tabella) {
    if (p.chiave == chiave) return &p;
  }
  return nullptr;
}

const ParametroProgetto* trova_parametro(std::string_view chiave) {
  const ParametroProgetto* k = trova_chiave(chiave);
  // A key in words exists but has no number to read or set, so it is answered like an unknown
  // name.
  return k && !k->a_parole() ? k : nullptr;
}

std::string Intervallo::testo() const {
  const auto limite = [](double v) {
    return std::isinf(v) ? std::string(v < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E") : numero(v);
  };
  // An infinite bound gets a round bracket even though its flag says closed, because no number
  // reaches it. The altitude's range, finite and closed, reads "[-500, 9000]".
  std::string s(1, minimo_aperto || std::isinf(minimo) ? '(' : '[');
  s += limite(minimo);
  s += ", ";
  s += limite(massimo);
  s += massimo_aperto || std::isinf(massimo) ? ')' : ']';
  return s;
}

std::optional<std::string_view> controlla_valore(const ParametroProgetto& k, double v) {
  // Finiteness comes first because infinity equals its own truncation and would pass the
  // whole-number test below.
  if (!std::isfinite(v)) return "the value must be a finite number";
  if (k.tipo != TipoParametro::intero) return std::nullopt;
  if (v != std::trunc(v)) return "the value must be an integer";
  // Both 32-bit limits are exact as doubles, so the comparison does not round. It protects the
  // cast in imposta, which is undefined for a value outside them: 3000000000 is whole but stops
  // here.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return "the value must be a 32-bit integer";
  return std::nullopt;
}

// The ranges are checked before the rules between keys. A NaN fails contiene, so the comparisons
// after the loop meet none. The keys in words are not looked at.
std::optional<std::string> controlla_progetto(const Progetto& p) {
  for (const ParametroProgetto& k : parametri_progetto()) {
    // A key left out is skipped before its value is read: that value is NaN, which would be
    // refused as out of range.
    if (!k.presente(p) || k.ammessi.contiene(k.valore(p))) continue;
    std::string m = detto(k, p) + ": outside the accepted range " + k.ammessi.testo();
    if (!k.unita.empty()) {
      m += ' ';
      m += k.unita;
    }
    return m;
  }
  // Equal hours would make an empty day period and are refused, and so is a period across midnight
  // such as 22 to 6.
  if (!(p.ora_inizio < p.ora_fine))
    return detto(parametro("ora_inizio_h"), p) + ", " + detto(parametro("ora_fine_h"), p) +
           ": the day period must start before it ends";
  // As the current condition chooses its regime: summer above t_est_giorno - banda_est, winter below
  // t_inv_giorno + banda_inv.
  const LD estate_da = LD{p.t_est_giorno} - p.banda_est;
  const LD inverno_fino_a = LD{p.t_inv_giorno} + p.banda_inv;
  // Equality passes, since one regime lies strictly above its limit and the other strictly below.
  // The defaults give 26 - 2 = 24 against 20 + 0.2 = 20.2; a summer band of 6 would give 20 and be
  // refused.
  if (estate_da < inverno_fino_a)
    return detto(parametro("t_est_giorno_C"), p) + ", " + detto(parametro("banda_est_K"), p) + ", " +
           detto(parametro("t_inv_giorno_C"), p) + ", " + detto(parametro("banda_inv_K"), p) +
           ": the summer regime (above " + numero(static_cast<double>(estate_da)) + " " + std::string(gradi) +
           ") and the winter one (below " + numero(static_cast<double>(inverno_fino_a)) + " " +
           std::string(gradi) + ") overlap, so one outdoor temperature would be both";
  return std::nullopt;
}

namespace {

// What a list of weekdays reads: each weekday once, "lun,mer,ven"; nothing for another text.
std::optional<std::uint8_t> leggi_elenco_giorni(std::string_view testo) {
  std::uint8_t giorni = 0;
  while (!testo.empty()) {
    const std::size_t virgola = testo.find(',');
    // Without a comma the position is npos and substr takes all the rest, the last name.
    const std::string_view nome = testo.substr(0, virgola);
    std::size_t k = 0;
    while (k < nomi_giorni.size() && nomi_giorni[k] != nome) ++k;
    // Spaces are not trimmed and an empty name matches nothing, so "lun, mer" and "lun,,mer" are
    // refused, as is a weekday given twice.
    if (k == nomi_giorni.size() || ((giorni >> k) & 1u)) return std::nullopt;
    // "lun,mer,ven" sets bits 0, 2 and 4, which makes 0x15.
    giorni = static_cast<std::uint8_t>(giorni | (1u << k));
    if (virgola == std::string_view::npos) break;
    testo.remove_prefix(virgola + 1);
    if (testo.empty()) return std::nullopt;  // a trailing comma
  }
  // Only an empty text gets here with no bit set, because a pass that does not return sets one.
  if (giorni == 0) return std::nullopt;
  return giorni;
}

// Each weekday of the set by name, "lun,mer,ven".
std::string nomi_dei_giorni(std::uint8_t giorni) {
  std::string s;
  // The names come out from Monday on, whatever order was read: "ven,lun" is written back as
  // "lun,ven". An empty set gives an empty text.
  for (std::size_t k = 0; k < nomi_giorni.size(); ++k) {
    if (!((giorni >> k) & 1u)) continue;
    if (!s.empty()) s += ',';
    s += nomi_giorni[k];
  }
  return s;
}

// The words of `voci`, each as `forma` writes it, between them `tra` and before the last one `ultimo`.
template <class Forma>
std::string elenca(std::span<const VoceParola> voci, Forma forma, std::string_view tra,
                   std::string_view ultimo) {
  std::string s;
  for (std::size_t i = 0; i < voci.size(); ++i) {
    // With two words the only separator is `ultimo`, which gives "giorno" or "continuo" with no
    // comma.
    if (i > 0) s += i + 1 == voci.size() ? ultimo : tra;
    s += forma(voci[i]);
  }
  return s;
}

std::string tra_virgolette(const VoceParola& v) {
  return '"' + std::string(v.testo) + '"';
}

}  // namespace

std::string ParametroProgetto::parola(const Progetto& p) const {
  // A number key has neither member and no words, so it falls through to an empty text.
  const std::uint8_t v = scelta ? static_cast<std::uint8_t>(p.*scelta) : giorni ? p.*giorni : 0;
  for (const VoceParola& voce : voci)
    if (voce.valore == v) return std::string(voce.testo);
  // The usual sets were tried first, so 0x1F is already written as "lun-ven" and only a set
  // without a word, such as 0x15, is spelled out.
  return giorni ? nomi_dei_giorni(v) : std::string();
}

bool ParametroProgetto::imposta_parola(Progetto& p, std::string_view testo) const {
  // Stays empty until the text is recognised; `p` is written only after that, so a refused text
  // leaves it unchanged.
  std::optional<std::uint8_t> v;
  for (const VoceParola& voce : voci)
    if (voce.testo == testo) v = voce.valore;
  // A full list is accepted for a usual set too: "lun,mar,mer,gio,ven" gives 0x1F, which parola
  // then writes as "lun-ven".
  if (!v && giorni) v = leggi_elenco_giorni(testo);
  if (!v) return false;
  if (scelta) p.*scelta = static_cast<Funzionamento>(*v);
  if (giorni) p.*giorni = *v;
  return true;
}

std::string ParametroProgetto::ammessi_in_breve() const {
  if (!a_parole()) return ammessi.testo();
  std::string s = elenca(
      voci, [](const VoceParola& v) { return std::string(v.testo); }, ", ", ", ");
  // The list form has no entry among the words, so a sample of it is added: "tutti, lun-ven,
  // lun-sab, lun,mer,...".
  if (tipo == TipoParametro::giorni) s += ", lun,mer,...";
  return s;
}

std::string ParametroProgetto::ammessi_in_parole() const {
  // The last separator stays a comma here because the "or" comes before the list of weekdays that
  // follows.
  if (tipo == TipoParametro::giorni)
    return elenca(voci, tra_virgolette, ", ", ", ") + " or a list of weekdays such as \"lun,mer,ven\"";
  return elenca(voci, tra_virgolette, ", ", " or ");
}

std::string elenco_giorni(std::uint8_t giorni) {
  // Differs from parola in that only the full set gets its word: 0x1F is listed name by name. The
  // first entry of voci_giorni must therefore remain the one for all seven days.
  return giorni == tutti_i_giorni ? std::string(voci_giorni[0].testo) : nomi_dei_giorni(giorni);
}

}  // namespace quorvex
