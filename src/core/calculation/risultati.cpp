// The results record of the current condition.
#include "core/calculation/risultati.h"

#include <limits>

#include "core/calculation/calcolo.h"
#include "core/moist_air/moist_air.h"
#include "core/report/fp_fault.h"

namespace quorvex {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

Risultati risultati_di(const Contesto& c, std::string_view regime, std::string_view ciclo) {
  // A derived value may be out of range (a NaN humidity far outside the chart): that is the value, not a
  // fault of the run, so the caller's flags stay as they were.
  const StatusFlagsKept flags;
  const auto stato = [](double t, double x, double h) { return StatoAria{t, x, h, nan, nan}; };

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
  r.p_atm = c.p_atm;

  // The summer cycle computes tI, t1 and t2 with their states. The winter cycle may move I along the room
  // process line after tI and leaves t1 and t2 as an earlier case set them: there, as for M, the
  // temperatures follow from h and x.
  const bool estivo = ciclo == "estivo";
  r.E = stato(c.taex, c.xE, c.hE);
  r.A = stato(c.tA, c.xA, c.hA);
  r.I = stato(estivo ? c.tI : t_hx(c.hI, c.xI), c.xI, c.hI);
  r.M = stato(t_hx(c.hM, c.xM), c.xM, c.hM);
  r.uno = stato(estivo ? c.t1 : t_hx(c.h1, c.x1), c.x1, c.h1);
  r.due = stato(estivo ? c.t2 : t_hx(c.h2, c.x2), c.x2, c.h2);
  return r;
}

void completa_umidita(Risultati& r) {
  const StatusFlagsKept flags;
  for (StatoAria* s : {&r.E, &r.A, &r.I, &r.M, &r.uno, &r.due}) {
    s->ur = ur_tx(s->t, s->x, r.p_atm);
    s->t_rug = t_rug_x(s->x, r.p_atm);
  }
}

}  // namespace quorvex
