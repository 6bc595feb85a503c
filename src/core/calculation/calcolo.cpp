// The calculation sequence of one "Calcola", the reading of the inputs and the room load balance.
#include "core/calculation/calcolo.h"

#include <cmath>

#include "core/calculation/risultati.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"

namespace quorvex {

namespace {

using LD = long double;

// The conversions of the field of index `campo` (0 for Edit1): a refused text stops the run with the
// conversion's message and the field's index.
std::int32_t intero_del_campo(int campo, std::string_view testo, const Separators& separators) {
  try {
    return converti_intero(testo, separators);
  } catch (const CalcError& e) {
    throw ErroreCampo(e.what(), campo);
  }
}

double reale_del_campo(int campo, std::string_view testo, const Separators& separators) {
  try {
    return converti_reale(testo, separators);
  } catch (const CalcError& e) {
    throw ErroreCampo(e.what(), campo);
  }
}

}  // namespace

void Calcolo::leggi_input(const Campi& campi, const Separators& separators) {
  // Each field is converted just before its value is used, so a bad field stops the run exactly there.
  // The per-occupant figures are divided here, in extended precision: with the built-in 15 m3/h and 90 g/h
  // the quotients are the very values of 1 / 240 and 2.5e-5 that the built-in basis stands for.
  const Progetto& b = base_;
  pot_lampade = b.pot_lampade;
  n_occupanti = intero_del_campo(0, campi.Edit1, separators);
  portata_ve = LD(n_occupanti) * (LD{b.aria_esterna_m3_h_per_occupante} / 3600) * 1.2L;
  if (portata_ve == 0) portata_ve = 1e-7L;  // no occupants: a token flow keeps the cycles' divisions finite
  out_.writeln("portata di ventilazione: ", portata_ve);
  portata_H2O = LD(n_occupanti) * (LD{b.vapore_g_h_per_occupante} / 3600000);
  t_est_mese[mese] = reale_del_campo(1, campi.Edit2, separators);
  taex = t_est_mese[mese];
  out_.writeln("taex: ", taex);
  ur_est_mese[mese] = LD{reale_del_campo(2, campi.Edit3, separators)} / 100;  // the field holds a percentage
  ora = b.ora;
  ora_inizio = b.ora_inizio;
  ora_fine = b.ora_fine;
  U_medio = reale_del_campo(3, campi.Edit4, separators);
  sup_disp = reale_del_campo(4, campi.Edit5, separators);
  rad_sol = reale_del_campo(5, campi.Edit6, separators);
  // The gain per occupant, formed as a 64-bit integer so that no occupant count can wrap it.
  const double altre_fonti = reale_del_campo(6, campi.Edit7, separators);
  Q_int = LD{altre_fonti} + static_cast<LD>(std::int64_t{b.calore_W_per_occupante} * n_occupanti);

  t_inv_giorno = b.t_inv_giorno;
  t_inv_notte = b.t_inv_notte;
  banda_inv = b.banda_inv;
  rend_gen = b.rend_gen;
  t_est_giorno = b.t_est_giorno;
  t_est_notte = b.t_est_notte;
  banda_est = b.banda_est;
  cop_nom = b.cop_nom;
  pot_BF = 0;
  pot_BC = 0;
  t_prog_inv = b.t_prog_inv;
  t_prog_est = b.t_prog_est;
  rad_sol_inv = b.rad_sol_inv;
  rad_sol_est = b.rad_sol_est;
  progetto = true;
}

// Reads tA, urA, urE, U_medio, sup_disp, Q_int, portata_ve, portata_H2O; writes Q_ve, carico_sens, Q_tr,
// Q_amb, coeff_ang and the states A and E; reports seven lines.
void Calcolo::bilancio(double t_e, double rad) {
  Q_ve = (LD{tA} - t_e) * (LD{portata_ve} * 1000);
  carico_sens = (LD{U_medio} * sup_disp) * (LD{tA} - t_e) + Q_ve - Q_int - rad;
  Q_tr = -(LD{carico_sens} - Q_ve) / 1000;
  out_.writeln("carico termico (sensibile) da trasm. e fonti int. [kW]: ", Q_tr);
  // Vapour released at body temperature: 2570.375 = 2501 + 1.875 * 37 kJ/kg.
  const LD carico_latente = LD{portata_H2O} * 2570.375L;
  Q_amb = carico_latente + Q_tr;
  out_.writeln("carico latente [kW]:                                ", carico_latente);
  out_.writeln("carico termico ambientale totale  [kW]:             ", Q_amb);
  out_.writeln("portata H2O [kg/s]: ", portata_H2O);
  if (LD{portata_H2O} > 1e-6L) {
    coeff_ang = LD{Q_amb} / portata_H2O;
  } else {
    coeff_ang = 99999;  // no vapour: the process line is practically vertical
  }
  const LD inclinazione = atanl(coeff_ang) / 0.01745329252L;
  out_.writeln("coeff_ang: ", coeff_ang, " inclinazione:", inclinazione);
  xA = x_ur(tA, urA);
  hA = h_tx(tA, xA);
  xE = x_ur(t_e, urE);
  out_.writeln("xE: ", xE);
  hE = h_tx(t_e, xE);
  out_.writeln("hE: ", hE);
}

void Calcolo::calcolaClick(const Campi& campi, int W, int H, const Separators& separators, Canvas& canvas) {
  static_cast<VariabiliCorsa&>(*this) = VariabiliCorsa{};
  canvas_.decorate(canvas);
  regime_ = {};
  ciclo_ = {};
  fp_clear();

  p_atm = 101325;
  imposta_graf(g_, W, H);
  leggi_input(campi, separators);

  // Summer design case: the installed cooling power.
  out_.writeln("calcolo pot_inst_neg con t_prog_est ", t_prog_est);
  tA = t_est_giorno;
  urA = base_.urA;
  urE = base_.ur_prog_est;
  bilancio(t_prog_est, rad_sol_est);
  if (sceglie_estivo()) {
    ciclo_estivo();
  } else {
    ciclo_invernale();
  }
  pot_inst_neg = pot_BF;
  out_.writeln("pot_inst_neg = ", pot_inst_neg, "  <<<<<<<<<<<");

  // Winter design case: the installed heating power.
  tA = t_inv_giorno;
  urA = base_.urA;
  urE = base_.ur_prog_inv;
  bilancio(t_prog_inv, rad_sol_inv);
  ciclo_invernale();
  pot_inst_pos = pot_BC;
  out_.writeln("pot_inst_pos = ", pot_inst_pos, "  <<<<<<<<<<<");

  progetto = false;
  pot_BF = 0;
  pot_BC = 0;

  // Current condition. A humidity typed above 100 % is read as a vapour pressure in Pa.
  urE = ur_est_mese[mese];
  if (urE > 1) {
    out_.writeln("taex: ", taex, "  ps(taex): ", [this] { return ps(taex); });
    urE = LD{urE} / ps(taex);
  }
  const bool giorno_periodo = ora_inizio <= ora && ora < ora_fine;
  // The bounds are formed in extended precision: 26 - 2 is exact, 20 + 0.2 lies just above the double 20.2.
  const bool estivo = LD{t_est_giorno} - banda_est < t_est_mese[mese];
  const bool invernale = LD{t_inv_giorno} + banda_inv > t_est_mese[mese];
  if (estivo) {
    out_.writeln(mese, ' ', giorno, ' ', ora, "  Regime Estivo. taex = ", taex);
    regime_ = "estivo";
    tA = giorno_periodo ? t_est_giorno : t_est_notte;
    urA = base_.urA;
    bilancio(taex, rad_sol);
    if (sceglie_estivo()) {
      ciclo_ = "estivo";
      ciclo_estivo();
    } else {
      ciclo_ = "invernale";
      ciclo_invernale();
    }
  }
  if (invernale) {
    out_.writeln(mese, ' ', giorno, ' ', ora, "  Regime Invernale taex = ", taex);
    regime_ = "invernale";
    ciclo_ = "invernale";
    tA = giorno_periodo ? t_inv_giorno : t_inv_notte;
    urA = base_.urA;
    bilancio(taex, rad_sol);
    ciclo_invernale();
  }
  if (!estivo && !invernale) {
    out_.writeln("Regime Intermedio");
    regime_ = "intermedio";
    ciclo_ = "estivo";
    tA = taex;
    urA = base_.urA;
    bilancio(taex, rad_sol);
    ciclo_estivo();
  }

  pot_BC = LD{pot_BC} * 1000;
  pot_BF = LD{pot_BF} * 1000;
  domanda_ep(pot_BC, pot_BF, EP_BC, EP_BF, EPill);
  tabella_risultati();
  fp_check();
}

void Calcolo::tabella_risultati() {
  struct Riga {
    int y;
    const char* etichetta;
    LD valore;
  };
  const Risultati r = risultati_di(*this, false);
  const Riga righe[] = {
      {580, "portata di ventilazione [g/s]: ", LD{r.portata_ve} * 1000},
      {605, "portata totale [g/s]: ", LD{r.portata_tot} * 1000},
      {630, "carico sens. [W]: ", r.carico_sens},
      {655, "potenza BC [W]: ", r.pot_BC},
      {680, "potenza BF [W]: ", r.pot_BF},
      {705, "EP per BC [W]: ", r.EP_BC},
      {730, "EP per BF [W]: ", r.EP_BF},
  };
  for (const Riga& riga : righe) {
    canvas_.text_out(470, riga.y, riga.etichetta);
    const std::int64_t valore = arrotonda(riga.valore);
    canvas_.text_out(610, riga.y, forma_intera(valore));
  }
}

}  // namespace quorvex
