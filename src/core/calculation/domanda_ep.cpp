// Primary power of the current condition for heating, cooling and lighting, from the coil powers in W.
// Electric power counts as primary power divided by 0.36; both coil terms share the divisor 0.857092 and
// carry 13 W of auxiliaries.
#include "core/calculation/calcolo.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"

namespace quorvex {

namespace {
using LD = long double;
}  // namespace

// Reads pot_inst_pos, pot_inst_neg, pot_BC_estivo (kW), mese, rend_gen, cop_nom, pot_lampade; changes nothing
// in the context. The load ratios compare the coil powers with the installed powers in W, so that 1 means
// full load. An installed power of zero in a branch that runs leaves the ratio undefined, which stops the
// run.
void Motore::domanda_ep(double pot_BC_W, double pot_BF_W, double& EP_BC_out, double& EP_BF_out,
                        double& EPill_out) {
  out_.writeln("Calcolo domanda energia primaria per riscaldamento, raffrescamento e illuminaz. [Wh] ");

  if (pot_BC_W <= 0) {
    EP_BC_out = 0;
  } else {
    // The month factor: a parabola, 1.40 in months 1 and 12, 0 in months 6 and 7, 1.44 for month 0.
    const std::int32_t m = mese;
    const std::int32_t n = m < 7 ? 72 - 2 * m * m : 72 - 2 * (m - 13) * (m - 13);
    const double delta_t = LD(n) / 50;
    out_.writeln("mese ", mese, " delta_t", delta_t);
    const double perd_a = 0.6L * delta_t / 100;
    const double perd_b = 1.71L * delta_t / 100;
    const double perd_c = LD{pot_segno(delta_t, 0.02)} * (1 - LD{rend_gen} + perd_b);
    // The heater that the load ratio compares with: the installed one; where the winter design case needs
    // none (a room whose gains heat it in winter) but the summer design case post-heats, that post-heating
    // sizes the heater, which the report says, unless the basis gives the plant's own. With neither the
    // ratio is undefined: the run stops.
    double P = pot_inst_pos;
    if (P == 0 && !pot_inst_pos_dato && pot_BC_estivo > 0) {
      P = pot_BC_estivo;
      out_.writeln("pot_inst_pos (post-riscaldamento estivo) = ", P, "  <<<<<<<<<<<");
    }
    if (P == 0) {
      // The division by this zero is where the run stops; say why.
      fp_check();
      throw CalcError(
          "No heating power is installed (the winter design case needs none): the heating load ratio is "
          "undefined");
    }
    const double fatt_carico = LD{pot_BC_W} / (0.96L * (LD{P} * 1000));
    const double fatt_gen =
        (LD{perd_b} + perd_a + (1 - LD{perd_c} - perd_b) * fatt_carico) / (1 - LD{perd_c} + perd_a);
    const double rend_ist = 1 - (LD{perd_b} / fatt_gen + perd_c + (1 - LD{fatt_gen}) * perd_a / fatt_gen);
    EP_BC_out = LD{pot_BC_W} / (divisore_batterie * rend_ist) + potenza_ausiliari / fattore_elettrico;
    out_.writeln("cons. istant.:", EP_BC_out);
  }

  if (pot_BF_W >= 0) {
    EP_BF_out = 0;
  } else {
    // Both powers are negative, so the ratio is positive.
    if (pot_inst_neg == 0) {
      fp_check();
      throw CalcError(
          "No cooling power is installed (the summer design case needs none): the cooling load ratio is "
          "undefined");
    }
    const double fatt_carico = LD{pot_BF_W} / (LD{pot_inst_neg} * 1000);
    double fatt_cop = 0.98534L * pot_segno(fatt_carico, 0.183426);
    if (fatt_cop < 0) fatt_cop = 0.1L;
    if (fatt_cop > 1) fatt_cop = 1;
    const double cop_ist = LD{cop_nom} * fatt_cop;
    EP_BF_out = (-LD{pot_BF_W} / (divisore_batterie * cop_ist) + potenza_ausiliari) / fattore_elettrico;
    out_.writeln(" cop. ist.", cop_ist, " cons. istant.:", EP_BF_out);
  }

  EPill_out = LD(pot_lampade) / fattore_elettrico;
  out_.writeln("potenza da lampade: ", pot_lampade, "  EPill: ", EPill_out);
}

}  // namespace quorvex
