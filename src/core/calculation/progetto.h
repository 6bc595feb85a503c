// The design basis: the climate, set-points, hours and plant figures that a "Calcola" takes as given. The
// defaults are the built-in values, so a context that uses a default-constructed basis computes exactly what
// the program always computed. Front ends may read another basis from a file and hand it over as plain
// values; the core never reads a file.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvex {

// When the plant runs over a year of hours: in the day period of the active weekdays, or every hour of them.
enum class Funzionamento { giorno, continuo };

// What a run takes for a key that the basis leaves out and the run has no other source for.
inline constexpr double rad_sol_est_predefinita = 300;  // [W] the summer design case's solar gain
inline constexpr double altitudine_predefinita = 0;     // [m] the site's altitude: sea level
// The ground reflectance [fraction] a year's solar gain takes unless the basis gives another.
inline constexpr double albedo_predefinito = 0.2;
// A set of weekdays, bit k for weekday k (0 Monday ... 6 Sunday): every one of them.
inline constexpr std::uint8_t tutti_i_giorni = 0x7F;

struct Progetto {
  // Summer design case: outdoor temperature [°C], relative humidity [fraction], solar gain [W] (left out,
  // rad_sol_est_predefinita).
  double t_prog_est = 32;
  double ur_prog_est = 0.7;
  std::optional<double> rad_sol_est;
  // Winter design case.
  double t_prog_inv = -5;
  double ur_prog_inv = 0.9;
  double rad_sol_inv = 0;
  // The site's altitude above sea level [m]: every moist-air quantity is taken at its standard atmosphere.
  // Left out, a year takes the weather file's elevation, a "Calcola" altitudine_predefinita.
  std::optional<double> altitudine;
  // Summer set-points, day and night [°C], and the band below the day set-point still summer [K].
  double t_est_giorno = 26;
  double t_est_notte = 26;
  double banda_est = 2;
  // Winter set-points [°C] and the band above the day set-point still winter [K].
  double t_inv_giorno = 20;
  double t_inv_notte = 15;
  double banda_inv = 0.2;
  double urA = 0.5;  // [fraction] room relative humidity in every case
  // [h] hour of the current condition and the day period ora_inizio <= ora < ora_fine.
  std::int32_t ora = 11;
  std::int32_t ora_inizio = 8;
  std::int32_t ora_fine = 20;
  double rend_gen = 0.97;          // generator efficiency figure of the primary-energy demand
  double cop_nom = 3.4;            // nominal chiller coefficient of performance
  std::int32_t pot_lampade = 100;  // [W] lamp power
  // Per occupant: outdoor air [m3/h] (at 1.2 kg/m3), vapour released [g/h], sensible gain [W].
  double aria_esterna_m3_h_per_occupante = 15;
  double vapore_g_h_per_occupante = 90;
  std::int32_t calore_W_per_occupante = 65;
  // A year of hours: the plant's schedule, its weekdays (bit k for weekday k, 0 Monday ... 6 Sunday) and the
  // ground reflectance of the solar gain [fraction].
  Funzionamento funzionamento = Funzionamento::giorno;
  std::uint8_t giorni_attivi = tutti_i_giorni;
  double albedo = albedo_predefinito;
  // A plant's own installed powers [kW, both >= 0, the cooling one as an amount], when the basis gives them:
  // they replace the design cases' (which still run and report).
  std::optional<double> pot_inst_risc_kW;
  std::optional<double> pot_inst_raffr_kW;

  // The values a "Calcola" takes, where the basis leaves them out too.
  double rad_sol_est_in_uso() const { return rad_sol_est.value_or(rad_sol_est_predefinita); }
  double altitudine_in_uso() const { return altitudine.value_or(altitudine_predefinita); }

  bool operator==(const Progetto&) const = default;
};

// The atmospheric pressure [Pa] a "Calcola" on the basis `p` runs at: the standard atmosphere at its
// altitude in use (p_atm_standard at sea level, where the basis gives none). A year's basis holds the
// altitude of its site (anno.h), so its hours run at that site's pressure by the same function.
double p_atm_progetto(const Progetto& p);

// The built-in values were written as extended-precision literals; a double that holds them must be the
// same double as that literal rounded, or a restated default would change a result.
static_assert(static_cast<double>(0.2L) == 0.2 && static_cast<double>(0.97L) == 0.97 &&
              static_cast<double>(3.4L) == 3.4 && static_cast<double>(0.7L) == 0.7 &&
              static_cast<double>(0.9L) == 0.9 && static_cast<double>(0.5L) == 0.5);

// How a key's value is held: a real, a 32-bit integer, or a real that a basis may leave out; or words. Left
// out, a `facoltativo` one has no value at all (the run does without: a plant's installed power is then the
// design case's); a `ricavabile` one is taken by the run from its own data where it has them (a year from
// its weather file, named by `fonte`), else it is the parameter's `ripiego`. A `scelta` is one of the words
// of its `voci`; `giorni` a set of weekdays, written as one of its `voci` (the usual sets) or as a list of
// weekdays ("lun,mer,ven"). A basis always gives the two kinds in words.
enum class TipoParametro { reale, intero, facoltativo, ricavabile, scelta, giorni };

// The values a parameter accepts: from `minimo` to `massimo`, each bound included unless it is open; an
// infinite bound is no bound.
struct Intervallo {
  double minimo;
  double massimo;
  bool minimo_aperto = false;
  bool massimo_aperto = false;

  // False for a value outside, and for a NaN.
  bool contiene(double v) const {
    return (minimo_aperto ? v > minimo : v >= minimo) && (massimo_aperto ? v < massimo : v <= massimo);
  }
  // As a range is written: "(0, 1.2]", "[0, 23]", "[0, ∞)".
  std::string testo() const;
};

// One word a key in words takes: its text, the value it stands for (a scelta's enumerator, a set of weekdays
// as bits) and, for a scelta, what it means, as the help says it.
struct VoceParola {
  std::string_view testo;
  std::uint8_t valore;
  std::string_view significato = {};
};

// One key of the basis, as files, the results, the calculation sheet and the window name it.
struct ParametroProgetto {
  std::string_view chiave;       // key with its unit suffix, as in the results: "t_prog_est_C"
  std::string_view nome;         // its Italian name, as the sheet and the window show it (UTF-8)
  std::string_view unita;        // unit as printed ("°C", "K", "W", "h", "m3/h", "g/h", "" for none)
  std::string_view descrizione;  // what it is, in a few words
  TipoParametro tipo;
  Intervallo ammessi;                                      // the numbers a basis may give it
  double Progetto::*reale = nullptr;                       // the member, for reale
  std::int32_t Progetto::*intero = nullptr;                // the member, for intero
  std::optional<double> Progetto::*facoltativo = nullptr;  // the member, for facoltativo and ricavabile
  // For ricavabile: the value a run without another source takes (a "Calcola" always), and that other
  // source as the form and the sheet say where the value came from ("dal file meteo") and as the help names
  // it ("the weather file's elevation"), empty where the run has none.
  double ripiego = std::numeric_limits<double>::quiet_NaN();
  std::string_view fonte = {};
  std::string_view fonte_en = {};
  // For scelta and giorni: the member, and the words the key takes (giorni: the usual sets besides a list).
  Funzionamento Progetto::*scelta = nullptr;
  std::uint8_t Progetto::*giorni = nullptr;
  std::span<const VoceParola> voci = {};

  // Whether the basis gives its value in words (scelta, giorni) rather than as a number.
  constexpr bool a_parole() const { return tipo == TipoParametro::scelta || tipo == TipoParametro::giorni; }
  // Whether a basis may leave it out.
  bool puo_mancare() const { return facoltativo != nullptr; }
  // Whether the basis gives a value: always, but for a parameter it may leave out.
  bool presente(const Progetto& p) const { return !facoltativo || (p.*facoltativo).has_value(); }
  // The value of a number key, NaN for one left out (and for a key in words).
  double valore(const Progetto& p) const {
    if (intero) return p.*intero;
    if (facoltativo) return (p.*facoltativo).value_or(std::numeric_limits<double>::quiet_NaN());
    if (reale) return p.*reale;
    return std::numeric_limits<double>::quiet_NaN();
  }
  // The value of the built-in basis, NaN for a parameter it leaves out.
  double predefinito() const { return valore(Progetto{}); }
  // The value a "Calcola" on `p` takes: the basis's, else the fallback of a ricavabile parameter (NaN for a
  // facoltativo one left out).
  double in_calcolo(const Progetto& p) const { return presente(p) ? valore(p) : ripiego; }
  // Sets the member of a number key; `v` must already be valid for the type (an integer key holds an
  // integral value in range).
  void imposta(Progetto& p, double v) const {
    if (intero) {
      p.*intero = static_cast<std::int32_t>(v);
    } else if (facoltativo) {
      p.*facoltativo = v;
    } else if (reale) {
      p.*reale = v;
    }
  }

  // For a key in words: its value in `p` as a design file writes it ("continuo", "lun-ven", "lun,mer,ven"),
  // and the text read into `p`, false (and `p` as it was) for a text the key does not take.
  std::string parola(const Progetto& p) const;
  bool imposta_parola(Progetto& p, std::string_view testo) const;
  // What the key accepts, as the form's column "Ammessi" shows it ("(0, 1.2]", "giorno, continuo") and, for
  // a key in words, as a message about a refused value says it ("\"giorno\" or \"continuo\"").
  std::string ammessi_in_breve() const;
  std::string ammessi_in_parole() const;
};

// Every key of the basis, in the order files and the form write them: the number keys, then those in words.
std::span<const ParametroProgetto> tabella_progetto();
// The number keys: the table's first rows, each read and set as a double (valore, imposta).
std::span<const ParametroProgetto> parametri_progetto();

// The key with that name, or nullptr: any key (trova_chiave), or a number key (trova_parametro).
const ParametroProgetto* trova_chiave(std::string_view chiave);
const ParametroProgetto* trova_parametro(std::string_view chiave);

// Whether the calculation can take `p` as its basis: every parameter in its range, and two rules between
// keys: the day period starts before it ends (`ora_inizio` < `ora_fine`), and the summer band does not reach
// into the winter one (`t_est_giorno` - `banda_est` >= `t_inv_giorno` + `banda_inv`), since one outdoor
// temperature would then run both the summer and the winter current condition. Returns the first problem,
// naming the keys and values as a design file writes them, or nothing:
//   "rend_gen": 0: outside the accepted range (0, 1.2]
// Every front end that takes a basis (the design file, the window's parameters) checks it here.
std::optional<std::string> controlla_progetto(const Progetto& p);

// Whether `v` can be held by `k` at all: a finite number and, for an integer parameter, a whole number within
// 32 bits. Returns what is wrong in the words of a design file ("the value must be an integer"), or nothing.
// Only a value that passes may be set (ParametroProgetto::imposta); its range is controlla_progetto's.
std::optional<std::string_view> controlla_valore(const ParametroProgetto& k, double v);

// A set of weekdays as the year's summary lists them: "tutti", or each by name ("lun,mar,mer,gio,ven").
std::string elenco_giorni(std::uint8_t giorni);

// The Italian names of the two keys in words, "funzionamento" and "giorni_attivi".
inline constexpr std::string_view nome_funzionamento = "Funzionamento dell'impianto";
inline constexpr std::string_view nome_giorni_attivi = "Giorni di funzionamento";

}  // namespace quorvex
