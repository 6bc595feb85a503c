// The two air-treatment cycles: the supply-flow search of a load case, the air states of the treatment, the
// coil powers, and (for the current condition) their drawing on the chart.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/calculation/calcolo.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"

namespace quorvex {

namespace {

using LD = long double;

// Whether the chart position of a state is formed without raising a fault flag, from its humidity ratio x
// [kg/kg] and its enthalpy [kJ/kg] or temperature [°C] y: values of this size give an enthalpy far inside
// the range of double and positions that the rounding to pixels holds at the ends of int without a NaN.
bool posizione_senza_guasti(double x, double y) {
  return std::fabs(x) <= 1e30 && std::fabs(y) <= 1e30;
}

const char* const messaggio_invernale =
    "The supply air flow search of the winter cycle does not converge: the outdoor air is too humid for this "
    "room load";
const char* const messaggio_estivo = "The supply air flow search of the summer cycle does not converge";
const char* const messaggio_ambiente_secco =
    "The room air is drier than the cooling coil can make the supply air: its dew point is below 5 \xC2\xB0"
    "C (summer cycle)";
const char* const messaggio_umida_come_ambiente =
    "The outdoor air is as humid as the room air: no supply air flow can carry away the room's vapour "
    "(winter cycle)";

// Twice a bound on the relative error of the few roundings behind one computed quantity of a pass (unit
// roundoff 2^-53, a handful of operations, x87 intermediates): the margins of the proofs below.
const LD margine = 0x1p-46L;

// The winter search as a map. A pass reads only the flow it starts with (every other input is fixed for the
// whole search), so the flow alone is the state of the search: a flow that comes back is a pass that
// repeats, and the search then runs for ever. Brent's method finds any such cycle within a few times its
// length plus the passes before it, with one saved flow. (A flow that grows without bound ends the search
// by itself, as the supply tends to the room state; one that shrinks while the room gains heat ends in a
// cold supply, or from there grows again by the bound on the supply a pass leaves, which never shrinks a
// flow. What is left is a repeating flow, found here, and one that shrinks while the room loses heat, proved
// below. A pass counter could only guess, and would cut searches that end by themselves.)
class Ripetizione {
 public:
  explicit Ripetizione(double inizio) : salvata_(inizio) {}
  // The flow a pass that did not end leaves for the next one; true when it is one the search already had.
  bool torna(double portata) {
    if (portata == salvata_) return true;
    if (++lunghezza_ == potenza_) {
      salvata_ = portata;
      potenza_ *= 2;
      lunghezza_ = 0;
    }
    return false;
  }

 private:
  double salvata_;
  std::uint64_t potenza_ = 1;
  std::uint64_t lunghezza_ = 0;
};

// c = 1.1 |Q| / (ve dX |k|) of the test below, from what a winter search leaves as it is in every pass.
LD rapporto_inverno(const Motore& k) {
  const LD Q = k.Q_amb, ve = k.portata_ve, xA = k.xA;
  const LD dX = LD{k.xE} - xA, ka = fabsl(k.coeff_ang);
  return 1.1L * fabsl(Q) / (ve * dX * ka);
}

// The conditions of inverno_senza_fine that hold or fail alike in every pass of a search of ratio c: the
// signs of the load, the flows, the humidity difference and the slope, and c itself. The test's last step
// asks c (1 + eta) < 1 after the mixture was found above xA; with xA >= 0 the mixture is then positive,
// eta >= 0 and the product, rounded, not below c. So with xA >= 0 a c of 1 or more is never proved endless.
// Where this is false the test is false in every pass.
bool inverno_provabile(const Motore& k, LD c) {
  const LD Q = k.Q_amb, ve = k.portata_ve, W = k.portata_H2O, xA = k.xA, tA12 = LD{k.tA} + 12;
  const LD dX = LD{k.xE} - xA, ka = fabsl(k.coeff_ang);
  if (!(Q < 0 && ve > 0 && W >= 0 && dX > 0 && tA12 > 0 && ka > 0 && std::isfinite(ka))) return false;
  return !(c >= 1 && xA >= 0);
}

// True when a winter search whose pass started with the flow F, found it too warm (tI > tA + 12), grew it
// and then ran the humidity correction, can never end: the room loses heat and the flow shrinks for ever.
// xI_k, xM_k and tI_k are the pass's supply humidity ratio (step 2), mixture (step 6) and temperature
// (step 4); de_h the corrected enthalpy difference.
//
// Why, in exact arithmetic (ve = portata_ve, W = portata_H2O, Q = Q_amb, dX = xE - xA, k = coeff_ang):
// - For ve > 0 and W >= 0, xI(F) = max(xA - W/F, 0.0001) never falls as F grows. With dX > 0 the mixture
//   at the grown flow F' = 1.1 F is xM = xA + ve dX / F', which rises as F falls. So once xM > xI, every
//   smaller flow also runs the correction.
// - The correction gives |de_h| = ve dX |k| / F', rising as F falls: unclamped once, unclamped for ever;
//   and the next flow is |Q / de_h| = c F, with c = 1.1 |Q| / (ve dX |k|) the same in every pass.
// - tI(F) = N / D with N = hA - Q/F - 2501 xI(F) and D = 1.006 + 1.875 xI(F) > 0. With Q < 0, N falls
//   and D does not fall as F grows; so where N > 0 (tI above tA + 12 > 0) every smaller flow gives a
//   warmer supply, which grows the flow again instead of ending the search.
// So with c < 1 the flows fall for ever, each pass too warm: the search never ends by itself (it would
// run until Q/F or the mixture overflows, or the flow reaches zero).
// In the program's arithmetic each of these computed quantities is within a few roundings of its exact
// value, magnified only by the cancellations xM - xA (factor xM / (xM - xA)), hA + de_h - hA (factor
// (|hA| + |de_h|) / |de_h|) and hI - 2501 xI (bounded through |tI| + 2 |hA| + 5002 max(xA, 0.0001)); all
// three factors only shrink as the flow falls, so the margins checked at this pass hold for every later
// one. The test asks F >= 1e-200 kg/s, so that the relative bounds hold for a long way down; a later flow
// in the denormal range still gives tI (formed from F itself) above the bound and a next flow far below F,
// so it cannot end the search either. So a true answer is a proof. Every case the arithmetic can decide,
// c below 1 by more than some 5e-14 (a few of the roundings of a pass), meets all the conditions within a
// few passes. Nearer to 1 the roundings of each pass decide whether the flow creeps down or up; such a
// search, like one whose c lies just above 1 and that ends by itself only after some 1e13 passes, runs as
// the specified loop runs: no test can tell the two apart without following them.
//
// c comes formed once per search (rapporto_inverno), and the conditions that do not change from pass to pass
// are asked once (inverno_provabile, which must hold).
bool inverno_senza_fine(const Motore& k, LD c, double F, double xI_k, double xM_k, double tI_k) {
  const LD xA = k.xA, hA = k.hA, tA12 = LD{k.tA} + 12, de_h = fabsl(k.de_h);
  if (!(F > 1e-200L)) return false;
  if (!(de_h * (1 - margine) > 1e-7L && LD{xM_k} > xA)) return false;       // no clamp now or later
  if (!(LD{xM_k} - xI_k > margine * (LD{xM_k} + xA + xI_k))) return false;  // correction in every pass
  const LD K = fabsl(tI_k) + 2 * fabsl(hA) + 5002 * std::max(xA, 0.0001L) + 1;
  if (!(tI_k - tA12 > margine * K)) return false;  // every smaller flow is too warm
  const LD eta = margine * (1 + LD{xM_k} / (LD{xM_k} - xA) + (fabsl(hA) + de_h) / de_h);
  return c * (1 + eta) < 1;  // every later flow is smaller than the one before
}

// The summer search: every pass that does not end it multiplies the flow by 1.1, so the flow only grows and
// the supply state tends to the room state. For ve > 0 and W >= 0, xI(F) = max(xA - W/F, 0.0001) never
// falls as F grows and never exceeds max(xA, 0.0001); the vapour pressure grows with x and each coefficient
// set's dew point grows with the vapour pressure. Two ways the search can never end follow (the tests
// tI > tA - 12 and tI <= tA + 12 hold at every large enough flow). The coil outlet t1 = dew point of xI can
// never reach 5 °C when the room air's own dew point lies below it: ambiente_troppo_secco, asked before the
// search. And the supply air can never be warmer than its dew point at any flow from F on when the warmest
// supply tI any such flow can give (hA - Q/F - 2501 xI over 1.006 + 1.875 xI, bounded with the flow F and
// the humidity ratios xI(F) and max(xA, 0.0001)) lies below the coolest dew point they can give in the set
// such a supply chooses, decided with margins far above the roundings. In both cases the plain search would
// grow the flow until it overflows, some 7,500 passes on, and neither test can fire while the search could
// still end.
bool estate_fuori_dominio(const Motore& k) {
  return !(LD{k.portata_ve} > 0 && LD{k.portata_H2O} >= 0);
}

// Whether the room air's dew point, as the cycle forms dew points (the set chosen by tA), lies below the
// coil's 5 °C. Then no supply can have a dew point of 5 °C: with xA >= 0.0001 every supply is at most as
// humid as the room air, and the other set gives a lower dew point wherever the room's lies between 0 and
// 5 °C (and one below 0.006 °C where the room's lies below 0 °C); a drier room air has a dew point far below
// 0 °C. Writes nothing.
bool ambiente_troppo_secco(const Motore& k) {
  const double t_rugA = t_rugiada(k.tA, pv_x(k.xA, k.p_atm));
  return t_rugA < 5;
}

// The warmest dew point any supply can have, in either set: that of max(xA, 0.0001).
LD rugiada_massima(const Motore& k) {
  const double pv = pv_x(std::max(k.xA, 0.0001), k.p_atm);
  return std::max(t_rugiada(-1, pv), t_rugiada(1, pv));
}

// F is the flow the failing pass started with, xI_k its supply humidity ratio: every later pass has a
// larger flow. The coefficient set of a dew point follows the sign of tI, so each set is judged on the
// supplies that choose it: one below 0 °C against the ice set, one from 0 °C against the water set.
bool mandata_sempre_satura(const Motore& k, double F, double xI_k, LD rugiada_sup) {
  if (estate_fuori_dominio(k) || !(F > 0)) return false;
  const LD x_lo = xI_k, x_hi = std::max(k.xA, 0.0001);
  const LD Q = k.Q_amb, hA = k.hA;
  const LD N_sup = hA + std::max(0.0L, -Q) / F - 2501.0L * x_lo;
  const LD tI_sup = N_sup / (1.006L + 1.875L * (N_sup >= 0 ? x_lo : x_hi));
  if (!(tI_sup < rugiada_sup)) return false;  // no dew point can lie above such a supply
  const double pv = pv_x(xI_k, k.p_atm);
  const LD r_ghiaccio = t_rugiada(-1, pv), r_acqua = t_rugiada(1, pv);
  const LD e = margine * (1 + fabsl(hA) + fabsl(Q) / F + 2501.0L * x_hi + fabsl(r_ghiaccio) + fabsl(r_acqua) +
                          fabsl(tI_sup));
  const bool mai_sotto_zero = r_ghiaccio - e >= 0 || tI_sup + e < r_ghiaccio;
  const bool mai_da_zero = tI_sup + e < 0 || tI_sup + e < r_acqua;
  return mai_sotto_zero && mai_da_zero;
}

}  // namespace

// Reads tA, xA, hA, xE, hE, Q_tr, Q_amb, coeff_ang, portata_ve, portata_H2O, progetto and the frame; writes
// portata_tot, the states I, M, 1, 2, tI, de_h, pv1, pot_BC and (when the treatment cools) pot_BF.
void Motore::ciclo_invernale() {
  out_.writeln("ciclo INVERNALE");
  cerca_portata_invernale();
  stati_batterie_invernali();
  potenze_batterie_invernali();
  if (!penna_del_ciclo()) return;
  disegna_stati(
      {
          {"xE: ", "  hE: ", xE, hE, "E", false},
          {"xA: ", "  hA: ", xA, hA, "A", true},
          {"xI: ", "  hI: ", xI, hI, "I", true},
          {"x1: ", "  h1: ", x1, h1, "1", true},
          {"x2: ", "  h2: ", x2, h2, "2", true},
          {"xM: ", "  hM: ", xM, hM, "M", true},
      },
      true);
}

// Reads tA, xA, hA, xE, hE, Q_amb, portata_ve, portata_H2O, progetto and the frame; writes portata_tot, the
// states I, 1, M, 2, tI, de_h, pv1, pv2, t_rugI, pot_BF, pot_BC and the tracing scratch.
void Motore::ciclo_estivo() {
  out_.writeln("ciclo estivo");
  if (ambiente_troppo_secco(*this)) {
    fp_check();  // a fault of the check's own arithmetic stops the run as that fault
    throw CalcError(messaggio_ambiente_secco);
  }
  cerca_portata_estiva();
  stato_2_estivo();
  potenze_batterie_estive();
  if (!penna_del_ciclo()) return;
  // The coil cools the mixture at its own humidity ratio down to saturation, 2: the line joins M to 2, which
  // goes without a label; the saturation path from 1 to 2 follows.
  disegna_stati(
      {
          {nullptr, nullptr, xE, hE, "E", false},
          {nullptr, nullptr, xA, hA, "A", true},
          {nullptr, nullptr, xI, hI, "I", true},
          {nullptr, nullptr, x1, h1, "1", true},
          {nullptr, nullptr, xM, hM, "M", false},
          {nullptr, nullptr, x2, h2, nullptr, true},
      },
      false);
  disegna_percorso_batteria();
}

// The supply state I at the flow portata_tot: it carries away the room's vapour (its humidity ratio, never
// below 0.1 g/kg) and the room's load (its enthalpy); its temperature follows. Reads xA, hA, portata_H2O,
// Q_amb, portata_tot; writes xI, de_h, hI, tI.
void Motore::stato_mandata() {
  xI = LD{xA} - LD{portata_H2O} / portata_tot;
  if (xI < 0.0001L) xI = 0.0001L;
  de_h = LD{Q_amb} / portata_tot;
  hI = LD{hA} - de_h;
  tI = t_hx(hI, xI);
}

// The winter flow search: from the outdoor air flow, the flow grows by a tenth while the supply is more than
// 12 K warmer or colder than the room; a mixture more humid than the supply moves the supply to it. Then the
// report of the flow found. Reads tA and what stato_mandata, miscela and correggi_mandata read; writes
// portata_tot, I, de_h, tI, M.
void Motore::cerca_portata_invernale() {
  portata_tot = portata_ve;
  Ripetizione ripetizione(portata_tot);
  // Formed with the flags kept as they are: it is the proof's arithmetic, no fault of the search (its
  // ordered comparisons, too, raise the invalid-operation flag on a NaN).
  LD c;
  bool provabile;
  {
    const StatusFlagsKept flags;
    c = rapporto_inverno(*this);
    provabile = inverno_provabile(*this, c);
  }
  // No check opens a pass: the flags are clear there, after the line before the search or the check (and
  // clearing) that ends the pass before.
  std::uint64_t passate = 0;
  for (;;) {
    ++passate;
    const double portata_inizio = portata_tot;
    stato_mandata();
    const double xI_passo = xI;
    const bool troppo_calda = tI > LD{tA} + 12;
    if (troppo_calda) portata_tot = LD{portata_tot} * 1.1L;
    miscela();
    const double xM_passo = xM;
    const bool corretta = xM > xI;
    if (corretta) correggi_mandata();
    // The supply this pass leaves, moved by the correction where it ran, must lie within 12 K of the room
    // too: a correction that brings it within ends the search with the flow it found, one that leaves it
    // beyond grows the flow, from the larger of the one the pass started with and the one the correction
    // left (more air brings the supply nearer the room, less never does). A pass already too warm grows by
    // that alone, so that a search that heats the supply for ever keeps the flows of its proof below. Where
    // the outdoor air is more humid than the room air every pass corrects, the flow then follows from the
    // mixture alone and shrinks as the supply moves away, so this bound would take the flow back and forth
    // with the one above: that search keeps the bound above alone. (The current condition never runs it:
    // outdoor air more humid than the room air takes the summer cycle.)
    const double t_mandata = t_hx(hI, xI);
    const bool fuori = !troppo_calda && !(xE > xA) && (t_mandata < LD{tA} - 12 || t_mandata > LD{tA} + 12);
    if (fuori) portata_tot = LD{std::max(portata_tot, portata_inizio)} * 1.1L;
    if (!troppo_calda && !fuori) break;  // the supply within tA - 12 ... tA + 12: the search ends
    // A fault of this pass stops the run as that fault. A run that defers its statement checks checks here
    // only before the proof's clearing and at the passes 1, 2, 4, 8 ..., which bounds a search that faults:
    // a fault it finds later, or at its end, has it run again with every check, and that run stops here.
    const bool prova = troppo_calda && corretta && provabile;
    if (prova || (passate & (passate - 1)) == 0) {
      fp_check();
    } else {
      fp_check_statement();
    }
    // Where the proof follows, the flags are clear now; only its own arithmetic, which is no fault of the
    // search, can raise them again (the repetition compares flows, which raises nothing).
    bool senza_fine = ripetizione.torna(portata_tot);
    if (!senza_fine && prova) {
      senza_fine = inverno_senza_fine(*this, c, portata_inizio, xI_passo, xM_passo, tI);
      fp_clear();
    }
    if (senza_fine) throw CalcError(messaggio_invernale);
  }

  out_.writeln("portata_tot: ", portata_tot, "  portata_ve: ", portata_ve);
  out_.writeln("  hI: ", hI);
  out_.writeln("  hA: ", hA, "  de_h_IA ", LD{hI} - hA, ' ', de_h);
  out_.writeln("ricalcolo Qamb [kW]: ", LD{de_h} * portata_tot, "  ", (LD{hI} - hA) * portata_tot);
}

// The unit cannot dry the mixture: the supply moves along the room process line to its humidity ratio, and
// the flow becomes the one that carries the room load at the enthalpy difference found there. Reads xM, xA,
// hA, coeff_ang, xE, Q_amb; writes xI, hI, de_h, portata_tot, M.
void Motore::correggi_mandata() {
  out_.writeln("xM > xI <<<<<<<<<<<<<<<<<<<<<<<<<<<<<");
  xI = xM;
  hI = (LD{xI} - xA) * coeff_ang + hA;
  de_h = LD{hI} - hA;
  if (std::fabs(de_h) < 1e-7L) {
    if (de_h < 0) de_h = -1e-7L;
    if (de_h > 0) de_h = 1e-7L;
  }
  if (de_h == 0 && xE == xA && Q_amb != 0) {
    // The division by this zero is where the search stops; say why.
    fp_check();
    throw CalcError(messaggio_umida_come_ambiente);
  }
  portata_tot = fabsl(LD{Q_amb} / de_h);
  miscela();
}

// The coil states of the winter treatment: humidification at constant enthalpy up to saturation at the supply
// humidity ratio when the supply is more humid than the mixture, else none (1 and 2 at the mixture). Reads
// xI, tI, xM, hM, xE; writes x1, h1 (with pv1, t1 when it humidifies), x2, h2.
void Motore::stati_batterie_invernali() {
  x1 = xI;
  if (xI > xM) {
    satura_1();
  } else {
    x1 = xM;
    h1 = hM;
  }
  if (xE > xM) {
    x1 = xM;
    h1 = hM;
  }
  x2 = xM;
  h2 = h1;
}

// The heating coil's power from M to I (negative: the treatment cools, and it is the cooling coil's), with
// the report of the loads it balances. Reads hI, hM, hA, hE, portata_tot, portata_ve, Q_amb, Q_tr; writes
// pot_BC and, when it is negative, pot_BF.
void Motore::potenze_batterie_invernali() {
  out_.writeln("Q_amb: ", Q_amb);
  out_.writeln("Q_tr: ", Q_tr, "  Q_ve2: ", (LD{hA} - hE) * portata_ve);
  out_.writeln(" somma dei due:", (LD{hA} - hE) * portata_ve - Q_amb);
  pot_BC = (LD{hI} - hM) * portata_tot;
  if (pot_BC < 0) {
    pot_BF = pot_BC;
    pot_BC = 0;
  }
  out_.writeln("ri-portata_tot: ", portata_tot, "  pot_BC: ", pot_BC);
  out_.writeln("ricalcolo Qamb           [kW]:", (LD{hI} - hA) * portata_tot);
  out_.writeln("carico da ventilazione 1 [kW]:", (LD{hA} - hM) * portata_tot);
  out_.writeln("somma dei due          1 [kW]:", (LD{hI} - hA) * portata_tot + (LD{hA} - hM) * portata_tot);
  out_.writeln("carico da ventilazione 2 [kW]:", (LD{hA} - hE) * portata_ve);
  out_.writeln("somma dei due          2 [kW]:", (LD{hI} - hA) * portata_tot + (LD{hA} - hE) * portata_ve);
}

// The summer flow search: the flow grows by a tenth until the supply air is warmer than tA - 12 and than its
// own dew point and not warmer than tA + 12 (the supply search), then until the coil outlet, state 1
// saturated at the supply humidity ratio, is not below 5 °C; the mixture M follows the flow. Reads tA and
// what stato_mandata and miscela read; writes portata_tot, I, de_h, tI, pv1, t_rugI, the state 1 and M.
void Motore::cerca_portata_estiva() {
  portata_tot = portata_ve;
  // The proof that the supply can never be warmer than its dew point costs a few logarithms: it starts from
  // the warmest dew point any supply can have, found once, and is tried at the passes 1, 2, 4, 8 ..., so that
  // it adds almost nothing to a search that ends and still comes long before the flow could overflow. (A
  // coil outlet that can never reach 5 °C was ruled out before the search.)
  std::uint64_t passate = 0;
  LD rugiada_sup = 0;
  bool rugiada_nota = false;
  const auto rugiada = [&] {
    if (!rugiada_nota) rugiada_sup = rugiada_massima(*this);
    rugiada_nota = true;
    return rugiada_sup;
  };
  for (;;) {
    // Supply search: the flow grows until the supply air is warmer than tA - 12 and than its own dew point,
    // and not warmer than tA + 12.
    // Each pass ends with its report line, which checks everything the pass computed; the flags are clear at
    // the start of the next. Only the proof's clearing needs a check of its own, which also bounds a search
    // whose statement checks are deferred (fp_fault.h): its flow overflows within some 7,500 passes, and a
    // pass 1, 2, 4, 8 ... checks.
    for (;;) {
      ++passate;
      const double portata_inizio = portata_tot;
      stato_mandata();
      rugiada_mandata();
      // Every pass that does not end the search grows the flow, so a tie cannot repeat unchanged.
      const bool fine = tI > LD{tA} - 12 && tI > t_rugI && !(tI > LD{tA} + 12);
      if (!fine) portata_tot = LD{portata_tot} * 1.1L;
      out_.writeln("portata tot: ", portata_tot, " xI: ", xI, " tI: ", tI);
      if (fine) break;
      if ((passate & (passate - 1)) == 0) {
        fp_check();
        const bool satura = mandata_sempre_satura(*this, portata_inizio, xI, rugiada());
        fp_clear();  // the proof's own arithmetic is no fault of the search
        if (satura) throw CalcError(messaggio_estivo);
      }
    }
    out_.writeln("portata_tot: ", portata_tot, "  portata_ve: ", portata_ve);
    x1 = xI;
    satura_1();
    const bool troppo_fredda = t1 < 5;  // the coil outlet must not fall below 5 °C
    if (troppo_fredda) portata_tot = LD{portata_tot} * 1.1L;
    miscela();
    if (!troppo_fredda) break;
    fp_check();
  }
}

// The supply air's vapour pressure (kept as pv1) and its dew point, with their report lines. Reads xI, tI;
// writes pv1, t_rugI.
void Motore::rugiada_mandata() {
  out_.writeln("tI: ", tI);
  out_.writeln("xI: ", xI);
  pv1 = pv_x(xI, p_atm);
  t_rugI = t_ps(out_, tI, pv1);
}

// State 2, the mixture cooled at constant humidity ratio to saturation: its dew point and enthalpy. Reads xM,
// tI; writes x2, pv2, t2, h2.
void Motore::stato_2_estivo() {
  x2 = xM;
  pv2 = pv_x(x2, p_atm);
  out_.writeln("p sat in 2 ", pv2);
  if (pv2 < 0.0001L) pv2 = 0.0001L;  // a perfectly dry mixture has no dew point
  t2 = t_ps(out_, tI, pv2);
  h2 = h_tx(t2, x2);
  out_.writeln("t2: ", t2);
  out_.writeln("h2: ", h2);
}

// The cooling coil's power from M to 1 and the heating coil's from 1 to I. Reads h1, hM, hI, portata_tot;
// writes pot_BF, pot_BC.
void Motore::potenze_batterie_estive() {
  pot_BF = (LD{h1} - hM) * portata_tot;
  pot_BC = (LD{hI} - h1) * portata_tot;
  out_.writeln("pot_BF: ", pot_BF);
  out_.writeln("pot_BC: ", pot_BC);
  if (pot_BF > 0) {
    // The mixture is already below state 1: the whole treatment from M to I is heating.
    pot_BC = LD{pot_BC} + pot_BF;
    pot_BF = 0;
  }
}

// Mixing of recirculated room air with the outdoor air at the current flow: M from A, E, portata_tot and
// portata_ve.
void Motore::miscela() {
  xM = ((LD{portata_tot} - portata_ve) * xA + LD{portata_ve} * xE) / portata_tot;
  hM = ((LD{portata_tot} - portata_ve) * hA + LD{portata_ve} * hE) / portata_tot;
}

// State 1, saturated at the humidity ratio x1: its vapour pressure pv1, its dew point t1 (the coefficient set
// chosen by tI) and enthalpy h1, with their report lines.
void Motore::satura_1() {
  pv1 = pv_x(x1, p_atm);
  out_.writeln("p sat in 1 ", pv1);
  t1 = t_ps(out_, tI, pv1);
  h1 = h_tx(t1, x1);
  out_.writeln("t1: ", t1);
  out_.writeln("h1: ", h1);
}

// The pen of the cycle's drawing: red for the current condition; the design cases draw nothing and leave the
// white pen. False when nothing is to be drawn.
bool Motore::penna_del_ciclo() {
  if (progetto) {
    canvas_.pen_color(255, 255, 255);
    return false;
  }
  canvas_.pen_color(255, 0, 0);
  return true;
}

// The six states in the order given, their positions alternating between the two ends of the segment (a, b)
// so that each line joins a state to the one before. The supply I is drawn with a dotted pen, as is its line
// from the room state A: the room process line. With `riporta` each state's values and position are
// reported before its marker. Reads the frame; writes x_scr_a, y_scr_a, x_scr_b, y_scr_b.
void Motore::disegna_stati(const StatoDisegnato (&stati)[6], bool riporta) {
  // A canvas that drops the drawing, and a report that drops the positions (or has none of them), need no
  // positions. The statements skipped would each check the fault flags first, and forming the positions of
  // states of a size a chart can show raises no flag: one check finds what each of them would.
  if (canvas_.drops() && (!riporta || out_.discards()) &&
      std::all_of(std::begin(stati), std::end(stati),
                  [](const StatoDisegnato& s) { return posizione_senza_guasti(s.x, s.h); })) {
    fp_check_statement();
    return;
  }
  for (int i = 0; i < 6; ++i) {
    const StatoDisegnato& s = stati[i];
    if (i == 2) canvas_.pen_style(PenStyle::dot);
    if (i == 3) canvas_.pen_style(PenStyle::solid);
    std::int32_t& xs = i % 2 == 0 ? x_scr_a : x_scr_b;
    std::int32_t& ys = i % 2 == 0 ? y_scr_a : y_scr_b;
    xs = x_scr(g_, s.x);
    ys = y_scr(g_, s.x, s.h);
    if (riporta) out_.writeln(s.riga_x, s.x, s.riga_h, s.h, " x_scr ", xs, " y_scr ", ys);
    const std::int64_t X = xs, Y = ys;
    canvas_.ellipse(tieni_px(X - 5), tieni_px(Y + 5), tieni_px(X + 5), tieni_px(Y - 5));
    if (s.nome) canvas_.text_out(tieni_px(X - 5), tieni_px(Y - 20), s.nome);
    if (s.unito) {
      canvas_.move_to(x_scr_a, y_scr_a);
      canvas_.line_to(x_scr_b, y_scr_b);
    }
  }
}

// The coil path from 1 along the saturation curve to 2, in steps of 2 K. Reads x1, t1, t2 and the frame;
// writes the tracing scratch (x_curva, t_curva, x_prec, t_prec and the segment's ends).
// On a canvas that drops it, each step forms only what can stop the run: the saturation state at its
// temperature (one outside the range of the saturation pressure is a stop), and a position only where forming
// it could raise a fault flag; one check stands for the skipped operations' own.
void Motore::disegna_percorso_batteria() {
  const bool scarta = canvas_.drops();
  double& x_curva = g_.x_curva;
  x_curva = x1;
  t_curva = t1;
  do {
    x_prec = x_curva;
    t_prec = t_curva;
    const bool da_a = !scarta || !posizione_senza_guasti(x_prec, t_prec);
    if (da_a) {
      x_scr_a = x_scr(g_, x_prec);
      y_scr_a = y_scr(g_, x_prec, h_tx(t_prec, x_prec));
    }
    t_curva = LD{t_curva} + 2;
    if (t_curva > t2) t_curva = t2;
    x_curva = x_ur(t_curva, 1.0, p_atm);
    const bool da_b = !scarta || !posizione_senza_guasti(x_curva, t_curva);
    if (da_b) {
      x_scr_b = x_scr(g_, x_curva);
      y_scr_b = y_scr(g_, x_curva, h_tx(t_curva, x_curva));
    }
    if (da_a || da_b) {
      canvas_.move_to(x_scr_a, y_scr_a);
      canvas_.line_to(x_scr_b, y_scr_b);
    } else {
      fp_check_statement();
    }
  } while (t_curva < t2);
}

}  // namespace quorvex
