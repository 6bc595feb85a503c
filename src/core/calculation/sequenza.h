// The sequence of one "Calcola" as stages with plain values between them:
//
//   the fields  --leggi_ingressi-->  Ingressi
//   Ingressi, the basis  --dimensiona-->  Dimensionamento (the two design cases, their installed powers)
//   the basis, Dimensionamento, an outdoor condition  --condizione_attuale-->  Risultati
//
// A "Calcola" composes them once (esegui_sequenza), with the outdoor condition of the fields: month 0, day 0,
// the hour of the basis. A year of hours runs the design cases once per room and the current condition once
// per hour. Each stage runs on a context of its own, started from the value the stage before left, and
// reaches the outside only through the ways out it is handed (report, frame, canvas).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/calculation/calcolo.h"
#include "core/calculation/campi.h"
#include "core/calculation/progetto.h"
#include "core/calculation/risultati.h"
#include "core/chart/canvas.h"
#include "core/chart/frame.h"
#include "core/report/conversions.h"
#include "core/report/output.h"

namespace quorvex {

// The ways out of the core for one run: the chart frame the drawing maps on, the report channel, and the
// canvas the cycle of the current condition is drawn on (the design cases only set its pen).
struct Uscite {
  Telaio& telaio;
  Output& out;
  Canvas& canvas;
};

// The outdoor condition of one current condition. `urE` is the fraction as the humidity field gives it (the
// field / 100): above 1 it holds a vapour pressure / 100 in Pa, which the current condition turns into a
// relative humidity at `taex`.
struct CondizioneEsterna {
  std::int32_t mese = 0;    // month number, 1 ... 12 (0 in a Calcola)
  std::int32_t giorno = 0;  // day of the month (0 in a Calcola)
  std::int32_t ora = 0;     // [h] hour of the day, 0 ... 23
  double taex = 0;          // [°C] outdoor temperature
  double urE = 0;           // [fraction] outdoor relative humidity
  double rad_sol = 0;       // [W] solar gain entering the room
};

// What the two design cases computed: the installed powers, the context as each case left it, and each
// case's record (the states' humidities, dew points and wet bulbs left NaN until completa_umidita).
struct Dimensionamento {
  double pot_inst_neg = 0;        // [kW] installed cooling power (negative)
  double pot_inst_pos = 0;        // [kW] installed heating power
  std::string_view ciclo_estivo;  // the cycle the summer design case ran: "estivo" or "invernale"
  Contesto dopo_estivo;           // the context at the end of the summer design case
  Contesto dopo_invernale;        // at the end of the winter design case: where a current condition starts
  CasoProgetto caso_estivo;       // the summer design case, with its own coil powers
  CasoProgetto caso_invernale;    // the winter design case, with its own coil powers
};

// Reads the seven fields with the basis's per-occupant figures. Reports "portata di ventilazione: " and
// "taex: "; a field that is no number stops with ErroreCampo naming it, after the lines before it. Without
// `condizione` the outdoor temperature, humidity and solar gain are left out (a year takes them from the
// weather), and so is the "taex: " line.
Ingressi leggi_ingressi(const Campi& campi, const SeparatoriCampi& separators, const Progetto& base,
                        Output& out, bool condizione = true);
inline Ingressi leggi_ingressi(const Campi& campi, const Separators& separators, const Progetto& base,
                               Output& out, bool condizione = true) {
  return leggi_ingressi(campi, per_ogni_campo(separators), base, out, condizione);
}

// The two design cases: the fixed parameters from the basis and the atmospheric pressure of its altitude
// (p_atm_progetto, which the current conditions that start from them keep), the summer design case
// (pot_inst_neg), then the winter one (pot_inst_pos), with their report lines; a plant's own installed power
// in the basis replaces a case's, with its own report line. Reads the inputs and the basis; sets the pen of
// `uscite.canvas` (white: the design cases draw nothing); stops with CalcError as a cycle does.
Dimensionamento dimensiona(const Ingressi& ingressi, const Progetto& base, const Uscite& uscite);

// The outdoor condition of a "Calcola": month 0, day 0, the basis's hour, the typed temperature, humidity
// and solar gain.
CondizioneEsterna condizione_dei_campi(const Ingressi& ingressi, const Progetto& base);

// The current condition in `esterna`, from the context the design cases left: the humidity correction above
// 100, the regime of the temperature, its balance and cycle (drawn on `uscite.canvas`, in red, in the frame
// `uscite.telaio`), the coil powers to W and the primary-energy demand, with their report lines. Returns the
// results record without the states' relative humidities and dew points (completa_umidita adds them).
// Stops with CalcError as the cycles and the demand do.
Risultati condizione_attuale(const Progetto& base, const Dimensionamento& dimensionamento,
                             const CondizioneEsterna& esterna, const Uscite& uscite);

// What an hour of a year keeps of its current condition: the regime and cycle ("estivo", "invernale",
// "intermedio"; "estivo", "invernale"), whether its supply state could not be reached (the record's
// mandata_non_raggiungibile), the supply flow [kg/s], the room's sensible balance, the coil powers and the
// primary powers [W].
struct SintesiCondizione {
  std::string_view regime;
  std::string_view ciclo;
  bool mandata_non_raggiungibile = false;
  double portata_tot = 0;
  double carico_sens = 0;
  double pot_BC = 0, pot_BF = 0;
  double EP_BC = 0, EP_BF = 0, EPill = 0;
};

// The air of a room with mass as its hour holds it: the ideal need [W] (+ heating, - cooling, 0 none) and
// the air temperature [°C] it holds (the set-point) or floats at.
struct TenutaAria {
  double t_aria = 0;
  double fabbisogno = 0;
};

// The current condition as condizione_attuale runs it, with the same report, drawing and stops, returning
// only those values: the results record's states are not formed. With `tenuta` the room load is its need
// at its air temperature, and the need chooses the regime: a heating need the winter one, a cooling need
// the summer one (each with the cycle of the room's humidity), none the "libero" one, the cycle of the
// humidity at the floating air with only the latent load; the regime line says so.
SintesiCondizione sintesi_condizione_attuale(const Progetto& base, const Dimensionamento& dimensionamento,
                                             const CondizioneEsterna& esterna, const Uscite& uscite,
                                             const TenutaAria* tenuta = nullptr);

// The results a "Calcola" shows, one row each, in the order shown: a label with its unit and the value in
// that unit, not yet rounded. Whoever shows a row rounds its value to a whole number (arrotonda) after its
// label has gone out, so that a value beyond the 64-bit range stops the run at that row's value.
struct RigaRisultato {
  const char* etichetta;
  long double valore;
};
using RigheRisultati = std::array<RigaRisultato, 7>;

// The rows of `r`: the ventilation and total supply flows [g/s], the sensible load, the heating and cooling
// coil powers and the primary power for each coil [W]. The lighting's primary power is not among them.
RigheRisultati righe_risultati(const Risultati& r);

// How a "Calcola" shows its results, once the demand is known: the shell's layout, handed the rows and a
// canvas that checks the floating-point state before every operation. None: nothing is shown.
using MostraRisultati = void (*)(const RigheRisultati& righe, Canvas& canvas);

// What the stages of a "Calcola" computed: each value once its stage has ended.
struct Stadi {
  std::optional<Ingressi> ingressi;
  std::optional<Dimensionamento> dimensionamento;
  std::optional<Risultati> risultati;  // without the states' relative humidities and dew points
};

// One "Calcola": the frame for a client area of W x H px, the inputs, the design cases, the current
// condition of the fields, then its results shown by `mostra` (when given); the floating-point fault flags
// are cleared first and checked last. Each stage's value goes into `fatto` as the stage ends. Stops with
// CalcError (for a field, its subclass ErroreCampo); what was reported, drawn and computed until then stays.
void esegui_sequenza(const Campi& campi, const SeparatoriCampi& separators, const Progetto& base, int W,
                     int H, const Uscite& uscite, Stadi& fatto, MostraRisultati mostra = nullptr);
inline void esegui_sequenza(const Campi& campi, const Separators& separators, const Progetto& base, int W,
                            int H, const Uscite& uscite, Stadi& fatto, MostraRisultati mostra = nullptr) {
  esegui_sequenza(campi, per_ogni_campo(separators), base, W, H, uscite, fatto, mostra);
}

}  // namespace quorvex
