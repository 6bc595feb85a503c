// The calculation context and the routines that work on it.
//
// `Contesto` holds every quantity the calculation routines share, under the system's own names, as one plain
// value; `Motore` is that context with its routines (the reading of the inputs, the balance, the two cycles,
// the demand), which work on it directly, and its ways out (the report channel, the chart frame and the
// canvas). The stages of a "Calcola" (sequenza.h) each run on a context of their own, started from the value
// the stage before left. Temperatures in °C, humidity ratios in kg/kg, enthalpies in kJ/kg, flows in kg/s,
// loads and coil powers in kW inside the cycles and W in the demand.
//
// Arithmetic: every named quantity is a double; every expression is evaluated in long double (x87 extended)
// and rounded on assignment. Report-only values are written from their extended result.
#pragma once

#include <array>
#include <cstdint>

#include "core/calculation/campi.h"
#include "core/calculation/progetto.h"
#include "core/chart/canvas.h"
#include "core/chart/fault_checking_canvas.h"
#include "core/chart/frame.h"
#include "core/report/conversions.h"
#include "core/report/output.h"

namespace quorvex {

// The fixed figures of the outdoor air's mass and of the primary-energy demand, as the long double literals
// the expressions use them. The calculation sheet states them from here.
inline constexpr long double densita_aria_esterna = 1.2L;    // [kg/m3] turns the per-occupant m3/h into kg/s
inline constexpr long double divisore_batterie = 0.857092L;  // the common divisor of both coil terms
inline constexpr int potenza_ausiliari = 13;  // [W] auxiliary electric power added to each coil term
inline constexpr long double fattore_elettrico = 0.36L;  // divides electric power into primary power

// Variables that outlive a click.
struct VariabiliProcesso {
  std::int32_t n_occupanti = 0;          // occupants
  double portata_ve = 0;                 // [kg/s] outdoor (ventilation) air flow
  double portata_H2O = 0;                // [kg/s] water vapour released in the room
  std::int32_t mese = 0;                 // month number (0 in a Calcola)
  std::int32_t giorno = 0;               // day number (0 in a Calcola)
  std::int32_t ora = 0;                  // [h] hour of the current condition
  std::int32_t ora_inizio = 0;           // [h] first hour of the day period
  std::int32_t ora_fine = 0;             // [h] end of the day period (not part of it)
  std::array<double, 13> t_est_mese{};   // [°C] outdoor temperature by month
  std::array<double, 13> ur_est_mese{};  // [fraction] outdoor relative humidity by month
  double taex = 0;                       // [°C] outdoor temperature of the current condition
  double t_inv_giorno = 0;               // [°C] winter set-point, day
  double t_inv_notte = 0;                // [°C] winter set-point, night
  double banda_inv = 0;                  // [K] band above t_inv_giorno still winter
  double t_est_giorno = 0;               // [°C] summer set-point, day
  double t_est_notte = 0;                // [°C] summer set-point, night
  double banda_est = 0;                  // [K] band below t_est_giorno still summer
  double rend_gen = 0;                   // generator efficiency figure
  double cop_nom = 0;                    // nominal coefficient of performance
  double t_prog_est = 0;                 // [°C] summer design outdoor temperature
  double t_prog_inv = 0;                 // [°C] winter design outdoor temperature
  std::int32_t pot_lampade = 0;          // [W] lamp power
  double urA = 0;                        // [fraction] room relative humidity
  double urE = 0;                        // [fraction] outdoor relative humidity of the case
  double Q_ve = 0;                       // [W] sensible ventilation load of the case
  double carico_sens = 0;                // [W] room heat balance, heat lost positive
  double tI = 0;                         // [°C] supply temperature
  double portata_tot = 0;                // [kg/s] supply air flow found by the cycle
  double pot_BC = 0;                     // [kW, then W] heating-coil power
  double pot_BF = 0;                     // [kW, then W] cooling-coil power
  double pot_inst_neg = 0;               // [kW] installed cooling power (negative)
  double pot_inst_pos = 0;               // [kW] installed heating power
  double pot_BC_estivo = 0;              // [kW] the summer design case's post-heating (its pot_BC)
  bool pot_inst_pos_dato = false;        // the basis gives the installed heating power
  bool pot_inst_neg_dato = false;        // the basis gives the installed cooling power
  double altitudine = 0;                 // [m] the site's altitude above sea level
  double p_atm = 0;                      // [Pa] atmospheric pressure, the standard atmosphere's there
};

// Variables of one run, zero at the start of every click.
struct VariabiliCorsa {
  double U_medio = 0;                      // [W/(m2 K)] mean envelope transmittance
  double sup_disp = 0;                     // [m2] dispersing envelope area
  double rad_sol = 0;                      // [W] solar gain of the current condition
  double Q_int = 0;                        // [W] internal gains
  double rad_sol_est = 0;                  // [W] solar gain, summer design case
  double rad_sol_inv = 0;                  // [W] solar gain, winter design case
  bool progetto = false;                   // true while the design cases run
  double tA = 0;                           // [°C] room temperature of the case
  double xA = 0, hA = 0;                   // room state A
  double xE = 0, hE = 0;                   // outdoor state E
  double Q_tr = 0;                         // [kW] sensible load, gain positive
  double Q_amb = 0;                        // [kW] total room load
  double coeff_ang = 0;                    // [kJ/kg] slope of the room process line
  double xI = 0, hI = 0;                   // supply state I
  double de_h = 0;                         // [kJ/kg] enthalpy difference per kg of supply air
  double xM = 0, hM = 0;                   // mixing state M
  double x1 = 0, h1 = 0, t1 = 0, pv1 = 0;  // coil state 1 and its vapour pressure [Pa]
  double x2 = 0, h2 = 0, t2 = 0, pv2 = 0;  // coil state 2 and its vapour pressure [Pa]
  double t_rugI = 0;                       // [°C] dew point of the supply air
  std::int32_t x_scr_a = 0, y_scr_a = 0;   // [px] first end of the segment being drawn
  std::int32_t x_scr_b = 0, y_scr_b = 0;   // [px] second end
  double t_curva = 0, t_prec = 0;          // [°C] points of the saturation path
  double x_prec = 0;                       // [kg/kg]
  double EP_BC = 0, EP_BF = 0, EPill = 0;  // [W] primary power for heating, cooling, lighting
};

// The whole context as a plain value: what one stage leaves and the next one starts from.
struct Contesto : VariabiliProcesso, VariabiliCorsa {};

class Motore : public Contesto {
 public:
  // The calculation maps on the chart frame `telaio` and reports on `out`.
  Motore(Telaio& telaio, Output& out) : g_(telaio), out_(out) {}

  // The routines of the sequence, public so that the stages (sequenza.h) and tests can run one on a context
  // they set up.

  // Reads the seven fields into the context, each just before its value is used, so that a bad field stops
  // exactly there (ErroreCampo naming it; what was assigned and reported before it stays); writes the lines
  // "portata di ventilazione: " and "taex: ". Then sets the fixed parameters from the basis in use. Returns
  // the inputs as converted. Without `condizione` the fields of the outdoor condition (temperature,
  // humidity, solar gain) are neither read nor reported, and stay 0: a year of hours takes them from the
  // weather.
  Ingressi leggi_input(const Campi& campi, const SeparatoriCampi& separators, bool condizione = true);
  Ingressi leggi_input(const Campi& campi, const Separators& separators, bool condizione = true) {
    return leggi_input(campi, per_ogni_campo(separators), condizione);
  }
  // The same context from inputs already converted: the values leggi_input assigns, without a line.
  void imposta_ingressi(const Ingressi& ingressi);
  void bilancio(double t_e, double rad);  // room load balance of a case
  // The same with the room's sensible load given: a room with mass, whose need `fabbisogno` [W, + heating]
  // at the held air temperature tA is its load, the unit's outdoor air included (Q_ve, reported, is its
  // part at tA).
  void bilancio_fabbisogno(double t_e, double fabbisogno);
  bool sceglie_estivo() const { return xE > xA; }  // cycle choice by humidity
  void ciclo_invernale();
  void ciclo_estivo();
  void domanda_ep(double pot_BC_W, double pot_BF_W, double& EP_BC_out, double& EP_BF_out, double& EPill_out);

  // The design basis that the reading of the inputs takes (the built-in one until set).
  void usa_progetto(const Progetto& base) { base_ = base; }
  const Progetto& progetto_in_uso() const { return base_; }

  // The canvas that the cycles draw on (every operation checks the floating-point state first).
  void usa_canvas(Canvas& canvas) { canvas_.decorate(canvas); }
  Canvas& canvas() { return canvas_; }
  Output& out() { return out_; }

 private:
  // One state of a cycle as the chart shows it: a marker, its label, and a line from the state drawn before.
  struct StatoDisegnato {
    const char* riga_x;  // the report line's names of x and h ("xE: ", "  hE: ")
    const char* riga_h;
    double x, h;       // [kg/kg], [kJ/kg]
    const char* nome;  // the label, nullptr for none
    bool unito;        // joined by a line to the state before
  };

  void parametri_fissi();    // the fixed parameters of the basis in use
  void carichi(double t_e);  // the balance's loads and states once carico_sens and Q_ve are set
  // The steps of the cycles, in the order they run.
  void stato_mandata();  // the supply state I at the current flow, from the room state and load
  void cerca_portata_invernale();
  void correggi_mandata();  // the winter supply moved to the humidity ratio of the mixture
  void stati_batterie_invernali();
  void potenze_batterie_invernali();
  void cerca_portata_estiva();
  void rugiada_mandata();  // the dew point of the supply air, t_rugI
  void stato_2_estivo();
  void potenze_batterie_estive();
  void miscela();
  void satura_1();
  bool penna_del_ciclo();
  void disegna_stati(const StatoDisegnato (&stati)[6], bool riporta);
  void disegna_percorso_batteria();

  Telaio& g_;
  Output& out_;
  FaultCheckingCanvas canvas_;  // every drawing operation checks the floating-point state first
  Progetto base_;
};

}  // namespace quorvex
