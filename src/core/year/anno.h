// A year of hours: the current condition of a room for every hour of a weather year, with the plant on or
// off by the basis's schedule, and the year's primary energy by month.
//
// The design cases run once for the room; every hour with the plant on is then exactly the current
// condition of a "Calcola" whose month, day, hour, outdoor temperature, humidity and solar gain are the
// hour's (the room's other fields as typed). An hour whose calculation stops keeps its message and adds no
// energy; the year goes on. Energies in kWh (a power in W held for one hour is that many Wh); the cooling
// coil's energy as a positive amount, the heat it removes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculation/progetto.h"
#include "core/calculation/sequenza.h"
#include "core/report/output.h"
#include "core/year/massa.h"
#include "core/year/meteo.h"
#include "core/year/sole.h"

namespace quorvex {

// Whether the plant runs in the hour `ora` of the weather year under the basis's schedule: "giorno" in the
// day period (ora_inizio <= ora - 1 < ora_fine) of the active weekdays, "continuo" every hour of them.
bool impianto_acceso(const Progetto& base, const OraMeteo& ora);

// The outdoor condition of a weather hour: month, day, hour (the file's hour H is ora H - 1), the dry bulb,
// the humidity fraction (the file's percentage / 100, as the humidity field is read) and the solar gain.
CondizioneEsterna condizione_dell_ora(const OraMeteo& ora, double rad_sol);

// Throws CalcError ("the hour's solar gain is not a finite number", and the same for the outdoor temperature
// and humidity) when a value of `esterna` is infinite or NaN; the hour stops before its calculation.
void controlla_condizione_dell_ora(const CondizioneEsterna& esterna);

// One hour of the year with the plant on: the current condition in `esterna`, started, as a click is, with no
// fault pending, its report and drawing on `uscite`. Its statement checks are deferred (as a click's,
// core/calculation/rinvio.h): the result, report and stop are those of the hour run with every check. Stops
// with CalcError as condizione_attuale does. Returns what the year keeps of it (sintesi_condizione_attuale).
// With `tenuta`, the hour of a room with mass: its room load is the ideal need at the held air temperature.
SintesiCondizione ora_dell_anno(const Progetto& base, const Dimensionamento& dimensionamento,
                                const CondizioneEsterna& esterna, const Uscite& uscite,
                                const TenutaAria* tenuta = nullptr);

// The network of a room with mass `massa` whose fields are `ingressi` (the opaque U*A is U_medio x sup_disp),
// on the basis `base`. Throws CalcError when it cannot be formed (rete_5r1c) or when a period's heating
// set-point lies above its cooling one. A front end asks it before the year runs, to refuse the inputs.
Rete5R1C rete_della_stanza(const Massa& massa, const Ingressi& ingressi, const Progetto& base);

// One hour of the year as the hourly table writes it.
struct OraAnno {
  const OraMeteo* meteo = nullptr;  // the weather record
  enum class Esito { ok, spento, fermo } esito = Esito::spento;
  std::string messaggio;  // the stop's message
  double taex = 0;        // [°C]
  double urE = 0;         // [fraction] as the condition took it
  // [W] the solar gain, of an hour with the plant on (0 when off; a room with mass, every hour's).
  double rad_sol = 0;
  // What the current condition computed (esito ok).
  std::string_view regime;                 // "estivo", "invernale", "intermedio"
  std::string_view ciclo;                  // "estivo", "invernale"
  bool mandata_non_raggiungibile = false;  // the winter cycle could not reach its supply state
  double portata_tot = 0;                  // [kg/s]
  double carico_sens = 0;                  // [W]
  double pot_BC = 0, pot_BF = 0;           // [W] coil powers, with the system's signs
  double EP_BC = 0, EP_BF = 0, EPill = 0;  // [W]
  // A room with mass (every hour, the plant on or off).
  bool con_massa = false;
  double t_aria = 0;      // [°C] the air, held or floating
  double t_massa = 0;     // [°C] the mass at the hour's end
  double fabbisogno = 0;  // [W] the ideal need: + heating, - cooling
};

// The sums of a month or of the year. The heating coil heats in the hours of the winter cycle and post-heats
// the dried air in those of the summer cycle: its energy, and its primary energy, are kept as those two parts
// besides their total. Each part and each total is summed hour by hour and rounded once, so the parts add up
// to the total within a rounding.
struct SommeAnno {
  std::int32_t ore_acceso = 0;              // hours with the plant on
  std::int32_t ore_riscaldamento = 0;       // hours of the winter cycle with heating (pot_BC > 0)
  std::int32_t ore_post_riscaldamento = 0;  // hours of the summer cycle with post-heating (pot_BC > 0)
  std::int32_t ore_raffrescamento = 0;      // hours with cooling (pot_BF < 0)
  double Q_BC_kWh = 0;                      // heating-coil energy, both parts
  double Q_BC_riscaldamento_kWh = 0;        //   in the hours of the winter cycle
  double Q_BC_post_riscaldamento_kWh = 0;   //   in the hours of the summer cycle
  double Q_BF_kWh = 0;                      // cooling-coil energy, heat removed (positive)
  double EP_BC_kWh = 0, EP_BF_kWh = 0, EPill_kWh = 0, EP_kWh = 0;  // primary energy and its sum
  double EP_BC_riscaldamento_kWh = 0;                              // EP_BC of the hours of the winter cycle
  double EP_BC_post_riscaldamento_kWh = 0;                         // and of the summer cycle
  std::int32_t ore_oltre_riscaldamento = 0;   // heating-coil power beyond the installed one
  std::int32_t ore_oltre_raffrescamento = 0;  // cooling-coil power beyond the installed one
  std::int32_t ore_oltre_portata = 0;         // supply flow beyond the larger design flow (the fan's size)
  std::int32_t ore_fermate = 0;               // hours whose calculation stopped
  // Hours whose winter cycle could not reach its supply state: outdoor air too humid to take up the
  // occupants' vapour at the outdoor-air flow, so that without drying the room's humidity rises above the set
  // one; the flow search then ends where its temperature bound does, the further beyond the design flow the
  // nearer the outdoor air comes to the room's humidity.
  std::int32_t ore_mandata_non_raggiungibile = 0;
  // A room with mass: the ideal needs of every hour (whether or not its cycle ran), positive amounts.
  double fabbisogno_risc_kWh = 0;
  double fabbisogno_raffr_kWh = 0;
  std::int32_t ore_fabbisogno_risc = 0;   // hours with a heating need
  std::int32_t ore_fabbisogno_raffr = 0;  // hours with a cooling need
};

// A peak of the year and the hour it came in.
struct Picco {
  double valore = 0;              // [W] or [kg/s]
  const OraMeteo* ora = nullptr;  // none when no hour had it
};

// Where the altitude of a year's site came from: the basis's "altitudine_m", or the weather file's elevation
// where the basis leaves it out.
enum class FonteAltitudine { base, file_meteo };

// The site a year runs at: its altitude, the standard atmosphere's pressure there, which every hour and the
// design cases take, and where the altitude came from.
struct SitoAnno {
  double altitudine = 0;  // [m]
  double p_atm = 0;       // [Pa]
  FonteAltitudine fonte = FonteAltitudine::base;

  bool operator==(const SitoAnno&) const = default;
};

// The site of a year on the basis `base` under the weather of `stazione`: the basis's altitude where it gives
// one, else the weather file's elevation. Throws CalcError, before anything runs, when it would be the
// weather file's and that lies outside the range a basis accepts: the message names the elevation and that
// "altitudine_m" in the basis overrides it. The year runs it (esegui_anno); a front end that needs the site
// sooner (the design conditions of the weather, a refusal before the year starts) asks it here, so that no
// two may differ.
SitoAnno sito_dell_anno(const Progetto& base, const Stazione& stazione);

// The basis a year runs on: `base` with the altitude of its site.
Progetto base_dell_anno(const Progetto& base, const SitoAnno& sito);

// Where the solar gain of a year's summer design case came from: the basis (its rad_sol_est_W), the
// built-in value (the basis leaves it out, and the room has no aperture or the plant is never on), or the
// largest hourly gain through the room's apertures of the plant-on hours in the summer regime, or of all the
// plant-on hours where none is in the summer regime.
enum class FonteGuadagnoEstivo { base, predefinito, ore_estive, ore_accese };

struct GuadagnoEstivo {
  double valore = 0;              // [W]
  const OraMeteo* ora = nullptr;  // the hour whose gain it is, for the hours' sources
  FonteGuadagnoEstivo fonte = FonteGuadagnoEstivo::base;
};

// The solar gain of the summer design case of a year on the basis `base` (its schedule and regime bounds)
// under `meteo`, `guadagni` [W] holding each hour's gain through the room's apertures (any value for an hour
// with the plant off): the basis's rad_sol_est_W where it gives it; else, with apertures, the largest gain
// of the plant-on hours whose outdoor temperature lies in the summer regime (above t_est_giorno - banda_est,
// the bound formed as the regime's), or of every plant-on hour where none does (the first hour that reached
// it keeps it); else the built-in value. The value is the hour's gain itself, the one its hour runs with.
GuadagnoEstivo guadagno_estivo_dell_anno(const Progetto& base, bool con_aperture, const AnnoMeteo& meteo,
                                         const std::vector<double>& guadagni);

struct RisultatoAnno {
  SitoAnno sito;                     // where the year ran
  Progetto base;                     // the basis it ran on: its site's altitude, its summer design gain
  GuadagnoEstivo guadagno_estivo;    // the summer design case's solar gain, and where it came from
  Dimensionamento dimensionamento;   // the design cases, once
  double portata_progetto = 0;       // [kg/s] the larger design supply flow
  std::array<SommeAnno, 12> mesi{};  // January ... December
  SommeAnno anno;
  Picco picco_BC, picco_BF, picco_portata;  // heating coil [W], cooling coil [W, removed], supply flow
  Picco picco_portata_non_raggiungibile;    // the largest supply flow of an hour with its supply unreachable
  std::int32_t ore_irradiazione_mancante = 0;
  std::int32_t ore_irradiazione_impossibile = 0;  // of those, the hours above what the sun can deliver
  // A room with mass: what it was given, its network, and the largest ideal needs [W, positive] and their
  // hours.
  std::optional<Massa> massa;
  std::optional<Rete5R1C> rete;
  Picco picco_fabbisogno_risc, picco_fabbisogno_raffr;
};

// What a year is asked.
struct RichiestaAnno {
  const AnnoMeteo* meteo = nullptr;
  Ingressi ingressi;  // the room's fields (no outdoor condition, no typed solar gain)
  Progetto base;
  std::vector<Apertura> aperture;  // the room's solar apertures
  int W = 748, H = 761;            // [px] the frame the report's positions are mapped in
  // The room's thermal mass: each hour's room load is then its ideal need (massa.h); none, the room balance.
  std::optional<Massa> massa;
};

// Runs the year at its site (sito_dell_anno, whose refusal is thrown before anything runs): the hours' solar
// gains, the design cases (their report lines on `out`) with the summer one's gain from them where the basis
// leaves it out (guadagno_estivo_dell_anno), then every hour, each handed to `ora` as it ends (its report
// lines on `out` too, from the regime line to the lamp line; none while the plant is off), all on the basis
// of the site (base_dell_anno) with that gain, which the result keeps. With a mass, the network runs the
// year first (anno_massa; internal gains in the plant-on hours only, the apertures' gain in every hour) and
// each plant-on hour's unit serves its ideal need; a network that cannot be formed, or a heating set-point
// above the cooling one of the same period, is thrown before anything runs. A stop of the design cases is
// thrown (CalcError): no hour can run without them. Runs on the calling thread; several years may run at once
// on several threads.
RisultatoAnno esegui_anno(const RichiestaAnno& richiesta, Output& out,
                          const std::function<void(const OraAnno&)>& ora = {});

}  // namespace quorvex
