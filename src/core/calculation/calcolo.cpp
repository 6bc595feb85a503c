// The reading of the inputs, the fixed parameters and the room load balance.
#include "core/calculation/calcolo.h"

#include <cmath>

#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"

namespace quorvex {

namespace {

using LD = long double;

// Stops the run at field `c` when its value `v` is negative and the field cannot hold one (zero passes,
// negative zero too). `testo` is the value as the message shows it.
void controlla_segno(std::size_t c, bool negativo, const std::string& testo) {
  const char* messaggio = campi_descritti[c].negativo;
  if (!negativo || !messaggio) return;
  throw ErroreCampo(std::string(messaggio) + " (" + testo + ")", static_cast<int>(c),
                    ErroreCampo::Motivo::negativo, testo);
}

// The text of field `c` converted as the field table says (a whole number or a real): a refused text stops
// the run with the conversion's message and the field's index, a value the field cannot hold with its own.
std::int32_t intero_del_campo(std::size_t c, const Campi& campi, const SeparatoriCampi& separators) {
  std::int32_t v;
  try {
    v = converti_intero(campi.*campi_descritti[c].membro, separators[c]);
  } catch (const CalcError& e) {
    throw ErroreCampo(e.what(), static_cast<int>(c));
  }
  controlla_segno(c, v < 0, forma_intera(v));
  return v;
}

double reale_del_campo(std::size_t c, const Campi& campi, const SeparatoriCampi& separators) {
  double v;
  try {
    v = converti_reale(campi.*campi_descritti[c].membro, separators[c]);
  } catch (const CalcError& e) {
    throw ErroreCampo(e.what(), static_cast<int>(c));
  }
  controlla_segno(c, v < 0, forma_esatta(v, separators[c].decimal));
  return v;
}

}  // namespace

Ingressi Motore::leggi_input(const Campi& campi, const SeparatoriCampi& separators, bool condizione) {
  // Each field is converted just before its value is used, so a bad field stops the run exactly there.
  // The per-occupant figures are divided here, in extended precision: with the built-in 15 m3/h and 90 g/h
  // the quotients are the very values of 1 / 240 and 2.5e-5 that the built-in basis stands for.
  const Progetto& b = base_;
  Ingressi in;
  n_occupanti = in.n_occupanti = intero_del_campo(campo::occupanti, campi, separators);
  portata_ve = LD(n_occupanti) * (LD{b.aria_esterna_m3_h_per_occupante} / 3600) * densita_aria_esterna;
  if (portata_ve == 0) portata_ve = 1e-7L;  // no occupants: a token flow keeps the cycles' divisions finite
  out_.writeln("portata di ventilazione: ", portata_ve);
  portata_H2O = LD(n_occupanti) * (LD{b.vapore_g_h_per_occupante} / 3600000);
  if (condizione) {
    t_est_mese[mese] = in.taex = reale_del_campo(campo::t_esterna, campi, separators);
    taex = t_est_mese[mese];
    out_.writeln("taex: ", taex);
    in.ur_campo = reale_del_campo(campo::ur_esterna, campi, separators);
    ur_est_mese[mese] = LD{in.ur_campo} / 100;  // the field holds a percentage
  }
  U_medio = in.U_medio = reale_del_campo(campo::u_medio, campi, separators);
  sup_disp = in.sup_disp = reale_del_campo(campo::sup_disp, campi, separators);
  if (condizione) rad_sol = in.rad_sol = reale_del_campo(campo::rad_sol, campi, separators);
  // The gain per occupant, formed as a 64-bit integer so that no occupant count can wrap it.
  in.altre_fonti = reale_del_campo(campo::altre_fonti, campi, separators);
  Q_int = LD{in.altre_fonti} + static_cast<LD>(std::int64_t{b.calore_W_per_occupante} * n_occupanti);
  parametri_fissi();
  in.ur_est = ur_est_mese[mese];
  in.portata_ve = portata_ve;
  in.portata_H2O = portata_H2O;
  in.Q_int = Q_int;
  return in;
}

void Motore::imposta_ingressi(const Ingressi& in) {
  n_occupanti = in.n_occupanti;
  portata_ve = in.portata_ve;
  portata_H2O = in.portata_H2O;
  t_est_mese[mese] = in.taex;
  taex = in.taex;
  ur_est_mese[mese] = in.ur_est;
  U_medio = in.U_medio;
  sup_disp = in.sup_disp;
  rad_sol = in.rad_sol;
  Q_int = in.Q_int;
  parametri_fissi();
}

void Motore::parametri_fissi() {
  const Progetto& b = base_;
  pot_lampade = b.pot_lampade;
  ora = b.ora;
  ora_inizio = b.ora_inizio;
  ora_fine = b.ora_fine;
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
  rad_sol_est = b.rad_sol_est_in_uso();
  progetto = true;
}

// Reads tA, urA, urE, U_medio, sup_disp, Q_int, portata_ve, portata_H2O; writes Q_ve, carico_sens, Q_tr,
// Q_amb, coeff_ang and the states A and E; reports seven lines.
void Motore::bilancio(double t_e, double rad) {
  Q_ve = (LD{tA} - t_e) * (LD{portata_ve} * 1000);
  carico_sens = (LD{U_medio} * sup_disp) * (LD{tA} - t_e) + Q_ve - Q_int - rad;
  carichi(t_e);
}

void Motore::bilancio_fabbisogno(double t_e, double fabbisogno) {
  Q_ve = (LD{tA} - t_e) * (LD{portata_ve} * 1000);
  carico_sens = fabbisogno;  // the need already holds the air with the unit's outdoor air
  carichi(t_e);
}

// What both balances share once carico_sens and Q_ve are known.
void Motore::carichi(double t_e) {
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
  xA = x_ur(tA, urA, p_atm);
  hA = h_tx(tA, xA);
  xE = x_ur(t_e, urE, p_atm);
  out_.writeln("xE: ", xE);
  hE = h_tx(t_e, xE);
  out_.writeln("hE: ", hE);
}

}  // namespace quorvex
