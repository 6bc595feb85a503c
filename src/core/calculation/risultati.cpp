// The results records: the current condition and the design cases.
#include "core/calculation/risultati.h"

#include <algorithm>
#include <limits>

#include "core/calculation/calcolo.h"
#include "core/moist_air/moist_air.h"
#include "core/report/fp_fault.h"

namespace quorvex {

namespace {

using LD = long double;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A state with its specific volume; the humidities, the dew point and the wet bulb follow in completa.
StatoAria stato(double t, double x, double h, double p_atm) {
  return StatoAria{t, x, h, nan, nan, nan, v_tx(t, x, p_atm)};
}

// The six states of a cycle that ended in `c`, whose outdoor temperature was `t_esterna`. The summer cycle
// computes tI, t1 and t2 with their states. The winter cycle may move I along the room process line after tI
// and leaves t1 and t2 as an earlier case set them: there, as for M, the temperatures follow from h and x.
void stati_del_ciclo(const Contesto& c, double t_esterna, bool estivo, StatoAria& E, StatoAria& A,
                     StatoAria& I, StatoAria& M, StatoAria& uno, StatoAria& due) {
  const double p = c.p_atm;
  E = stato(t_esterna, c.xE, c.hE, p);
  A = stato(c.tA, c.xA, c.hA, p);
  I = stato(estivo ? c.tI : t_hx(c.hI, c.xI), c.xI, c.hI, p);
  M = stato(t_hx(c.hM, c.xM), c.xM, c.hM, p);
  uno = stato(estivo ? c.t1 : t_hx(c.h1, c.x1), c.x1, c.h1, p);
  due = stato(estivo ? c.t2 : t_hx(c.h2, c.x2), c.x2, c.h2, p);
}

void completa(StatoAria& s, double p_atm) {
  s.ur = ur_tx(s.t, s.x, p_atm);
  s.t_rug = t_rug_x(s.x, p_atm);
  s.t_bu = t_bu_tx(s.t, s.x, p_atm);
}

}  // namespace

OrigineInstallate origine_installate(const Contesto& c) {
  OrigineInstallate o;
  o.neg = c.pot_inst_neg_dato ? "base_di_progetto" : "caso_estivo";
  o.pot_inst_pos_usata = c.pot_inst_pos;
  if (c.pot_inst_pos_dato) {
    o.pos = "base_di_progetto";
  } else if (c.pot_inst_pos == 0 && c.pot_BC_estivo > 0) {
    o.pos = "post_riscaldamento_estivo";
    o.pot_inst_pos_usata = c.pot_BC_estivo;
  } else {
    o.pos = "caso_invernale";
  }
  return o;
}

Risultati risultati_di(const Contesto& c, std::string_view regime, std::string_view ciclo) {
  // A derived value may be out of range (a NaN humidity far outside the chart): that is the value, not a
  // fault of the run, so the caller's flags stay as they were.
  const StatusFlagsKept flags;
  Risultati r;
  r.n_occupanti = c.n_occupanti;
  r.taex = c.taex;
  r.ur_est = c.ur_est_mese[c.mese];
  r.urE = c.urE;
  r.U_medio = c.U_medio;
  r.sup_disp = c.sup_disp;
  r.rad_sol = c.rad_sol;
  r.Q_int = c.Q_int;
  r.pot_inst_neg = c.pot_inst_neg;
  r.pot_inst_pos = c.pot_inst_pos;
  OrigineInstallate o = origine_installate(c);
  r.origine_pot_inst_neg = std::move(o.neg);
  r.origine_pot_inst_pos = std::move(o.pos);
  r.pot_inst_pos_usata = o.pot_inst_pos_usata;
  r.regime = regime;
  r.ciclo = ciclo;
  r.portata_ve = c.portata_ve;
  r.portata_tot = c.portata_tot;
  r.portata_H2O = c.portata_H2O;
  r.Q_tr = c.Q_tr;
  r.Q_amb = c.Q_amb;
  r.carico_sens = c.carico_sens;
  r.pot_BC = c.pot_BC;
  r.pot_BF = c.pot_BF;
  r.EP_BC = c.EP_BC;
  r.EP_BF = c.EP_BF;
  r.EPill = c.EPill;
  r.altitudine = c.altitudine;
  r.p_atm = c.p_atm;

  const bool estivo = ciclo == "estivo";
  stati_del_ciclo(c, c.taex, estivo, r.E, r.A, r.I, r.M, r.uno, r.due);
  r.mandata_non_raggiungibile = mandata_non_raggiungibile(c, ciclo);
  return r;
}

// The winter cycle has no dehumidification: a cycle of it that ends with the mixture more humid than the
// supply air leaves a supply state that heating the mixture (state 2 at M's humidity ratio) cannot reach.
bool mandata_non_raggiungibile(const Contesto& c, std::string_view ciclo) {
  return ciclo != "estivo" && c.xM > c.xI;
}

void completa_umidita(Risultati& r) {
  const StatusFlagsKept flags;
  for (StatoAria* s : {&r.E, &r.A, &r.I, &r.M, &r.uno, &r.due}) completa(*s, r.p_atm);
}

CasoProgetto caso_progetto_di(const Contesto& c, double t_esterna, std::string_view ciclo, double pot_BC,
                              double pot_BF) {
  const StatusFlagsKept flags;

  CasoProgetto k;
  k.ciclo = ciclo;
  k.p_atm = c.p_atm;
  k.portata_ve = c.portata_ve;
  k.portata_tot = c.portata_tot;
  k.pot_BC = pot_BC;
  k.pot_BF = pot_BF;
  const bool estivo = ciclo == "estivo";
  stati_del_ciclo(c, t_esterna, estivo, k.E, k.A, k.I, k.M, k.uno, k.due);
  k.mandata_non_raggiungibile = mandata_non_raggiungibile(c, ciclo);
  k.portata_ve_m3_h = LD{k.portata_ve} * k.E.v * 3600;
  k.portata_tot_m3_h = LD{k.portata_tot} * k.I.v * 3600;
  if (estivo && pot_BF < 0) {
    // The coil takes the mixture M to the saturated state 1: the water it condenses, and the share of its
    // enthalpy drop that lowers the temperature to t_1 at M's humidity ratio.
    k.portata_condensa = static_cast<double>(LD{k.portata_tot} * (LD{k.M.x} - k.uno.x));
    const LD sensibile = (1.006L + 1.875L * k.M.x) * (LD{k.M.t} - k.uno.t);
    k.rapporto_sensibile = static_cast<double>(sensibile / (LD{k.M.h} - k.uno.h));
  }
  // The humidifier takes 2 to 1 at constant enthalpy.
  if (!estivo) k.portata_umidificazione = static_cast<double>(LD{k.portata_tot} * (LD{k.uno.x} - k.due.x));
  return k;
}

void completa_umidita(CasoProgetto& caso) {
  const StatusFlagsKept flags;
  for (StatoAria* s : {&caso.E, &caso.A, &caso.I, &caso.M, &caso.uno, &caso.due}) completa(*s, caso.p_atm);
}

double portata_mandata_progetto(const CasoProgetto& estivo, const CasoProgetto& invernale) {
  return std::max(estivo.portata_tot_m3_h, invernale.portata_tot_m3_h);
}

}  // namespace quorvex
