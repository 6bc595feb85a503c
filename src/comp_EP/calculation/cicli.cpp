// The two air-treatment cycles: the supply-flow search of a load case, the air states of the treatment, the
// coil powers, and (for the current condition) their drawing on the chart.
#include <cmath>
#include <string_view>

#include "comp_EP/calculation/calcolo.h"
#include "comp_EP/moist_air/moist_air.h"
#include "report/calc_error.h"
#include "report/fp_fault.h"

namespace quorvex {

namespace {

using LD = long double;

// A search that needs more passes than this has grown its flow by 1.1^10000, far beyond any double: it can
// only be one that does not converge.
constexpr int max_passate = 10000;

const char* const messaggio_invernale =
    "The supply air flow search of the winter cycle does not converge: the outdoor air is too humid for this "
    "room load";
const char* const messaggio_estivo = "The supply air flow search of the summer cycle does not converge";

// Vapour pressure [Pa] of air with humidity ratio x [kg/kg] at the standard atmosphere.
LD pv_x(double x) {
  return 101325.0L * x / (0.622L + x);
}

}  // namespace

// Mixing of recirculated room air with the outdoor air at the current flow: M from A, E, portata_tot and
// portata_ve.
void Calcolo::miscela() {
  xM = ((LD{portata_tot} - portata_ve) * xA + LD{portata_ve} * xE) / portata_tot;
  hM = ((LD{portata_tot} - portata_ve) * hA + LD{portata_ve} * hE) / portata_tot;
}

// State 1, saturated at the humidity ratio x1: its vapour pressure pv1, its dew point t1 (the coefficient set
// chosen by tI) and enthalpy h1, with their report lines.
void Calcolo::satura_1() {
  pv1 = pv_x(x1);
  out_.writeln("p sat in 1 ", pv1);
  t1 = t_ps(out_, tI, pv1);
  h1 = h_tx(t1, x1);
  out_.writeln("t1: ", t1);
  out_.writeln("h1: ", h1);
}

// Reads tA, xA, hA, xE, hE, Q_tr, Q_amb, coeff_ang, portata_ve, portata_H2O, progetto and the frame; writes
// portata_tot, the states I, M, 1, 2, tI, de_h, pv1, pot_BC and (when the treatment cools) pot_BF.
void Calcolo::ciclo_invernale() {
  out_.writeln("ciclo INVERNALE");
  portata_tot = portata_ve;
  for (int passata = 1;; ++passata) {
    fp_check();
    if (passata > max_passate) throw CalcError(messaggio_invernale);
    const double portata_inizio = portata_tot;
    xI = LD{xA} - LD{portata_H2O} / portata_tot;
    if (xI < 0.0001L) xI = 0.0001L;
    de_h = LD{Q_amb} / portata_tot;
    hI = LD{hA} - de_h;
    tI = t_hx(hI, xI);
    const bool troppo_calda = tI > LD{tA} + 12;
    if (troppo_calda) portata_tot = LD{portata_tot} * 1.1L;
    miscela();
    if (xM > xI) {
      // The unit cannot dry the mixture: the supply moves along the room process line to its humidity ratio.
      out_.writeln("xM > xI <<<<<<<<<<<<<<<<<<<<<<<<<<<<<");
      xI = xM;
      hI = (LD{xI} - xA) * coeff_ang + hA;
      de_h = LD{hI} - hA;
      if (std::fabs(de_h) < 1e-7L) {
        if (de_h < 0) de_h = -1e-7L;
        if (de_h > 0) de_h = 1e-7L;
      }
      portata_tot = fabsl(LD{Q_amb} / de_h);
      miscela();
      // A pass that grew the flow and still ends with less than it began with supplies ever warmer air:
      // the next passes can only diverge.
      if (troppo_calda && std::fabs(portata_tot) < std::fabs(portata_inizio)) {
        fp_check();
        throw CalcError(messaggio_invernale);
      }
    }
    if (!troppo_calda) break;  // tI does not exceed tA + 12: the search ends
  }

  out_.writeln("portata_tot: ", portata_tot, "  portata_ve: ", portata_ve);
  out_.writeln("  hI: ", hI);
  out_.writeln("  hA: ", hA, "  de_h_IA ", LD{hI} - hA, ' ', de_h);
  out_.writeln("ricalcolo Qamb [kW]: ", LD{de_h} * portata_tot, "  ", (LD{hI} - hA) * portata_tot);
  x1 = xI;
  if (xI > xM) {
    // Humidification at constant enthalpy up to saturation at the supply humidity ratio.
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

  if (progetto) {
    penna(255, 255, 255);
    return;
  }
  penna(255, 0, 0);
  const auto stato = [this](const char* lx, double x, const char* lh, double h, std::int32_t& xs,
                            std::int32_t& ys, std::string_view nome) {
    xs = x_scr(g_, x);
    ys = y_scr(g_, x, h);
    out_.writeln(lx, x, lh, h, " x_scr ", xs, " y_scr ", ys);
    marcatore(xs, ys);
    etichetta(xs, ys, nome);
  };
  stato("xE: ", xE, "  hE: ", hE, x_scr_a, y_scr_a, "E");
  stato("xA: ", xA, "  hA: ", hA, x_scr_b, y_scr_b, "A");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  stile(PenStyle::dot);
  stato("xI: ", xI, "  hI: ", hI, x_scr_a, y_scr_a, "I");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  stile(PenStyle::solid);
  stato("x1: ", x1, "  h1: ", h1, x_scr_b, y_scr_b, "1");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  stato("x2: ", x2, "  h2: ", h2, x_scr_a, y_scr_a, "2");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  stato("xM: ", xM, "  hM: ", hM, x_scr_b, y_scr_b, "M");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
}

// Reads tA, xA, hA, xE, hE, Q_amb, portata_ve, portata_H2O, progetto and the frame; writes portata_tot, the
// states I, 1, M, 2, tI, de_h, pv1, pv2, t_rugI, pot_BF, pot_BC and the tracing scratch.
void Calcolo::ciclo_estivo() {
  out_.writeln("ciclo estivo");
  portata_tot = portata_ve;
  int passate = 0;
  for (;;) {
    // Supply search: the flow grows until the supply air is warmer than tA - 12 and than its own dew point.
    for (;;) {
      fp_check();
      if (++passate > max_passate) throw CalcError(messaggio_estivo);
      xI = LD{xA} - LD{portata_H2O} / portata_tot;
      if (xI < 0.0001L) xI = 0.0001L;
      de_h = LD{Q_amb} / portata_tot;
      hI = LD{hA} - de_h;
      tI = t_hx(hI, xI);
      out_.writeln("tI: ", tI);
      out_.writeln("xI: ", xI);
      pv1 = pv_x(xI);
      t_rugI = t_ps(out_, tI, pv1);
      // Every pass that does not end the search grows the flow, so a tie cannot repeat unchanged.
      const bool fine = tI > LD{tA} - 12 && tI > t_rugI;
      if (!fine) portata_tot = LD{portata_tot} * 1.1L;
      out_.writeln("portata tot: ", portata_tot, " xI: ", xI, " tI: ", tI);
      if (fine) break;
    }
    out_.writeln("portata_tot: ", portata_tot, "  portata_ve: ", portata_ve);
    x1 = xI;
    satura_1();
    const bool troppo_fredda = t1 < 5;  // the coil outlet must not fall below 5 °C
    if (troppo_fredda) portata_tot = LD{portata_tot} * 1.1L;
    miscela();
    if (!troppo_fredda) break;
  }
  x2 = xM;
  pv2 = pv_x(x2);
  out_.writeln("p sat in 2 ", pv2);
  if (pv2 < 0.0001L) pv2 = 0.0001L;  // a perfectly dry mixture has no dew point
  t2 = t_ps(out_, tI, pv2);
  h2 = h_tx(t2, x2);
  out_.writeln("t2: ", t2);
  out_.writeln("h2: ", h2);
  pot_BF = (LD{h1} - hM) * portata_tot;
  pot_BC = (LD{hI} - h1) * portata_tot;
  out_.writeln("pot_BF: ", pot_BF);
  out_.writeln("pot_BC: ", pot_BC);
  if (pot_BF > 0) {
    // The mixture is already below state 1: the whole treatment from M to I is heating.
    pot_BC = LD{pot_BC} + pot_BF;
    pot_BF = 0;
  }

  if (progetto) {
    penna(255, 255, 255);
    return;
  }
  penna(255, 0, 0);
  const auto punto = [this](double x, double h, std::int32_t& xs, std::int32_t& ys) {
    xs = x_scr(g_, x);
    ys = y_scr(g_, x, h);
  };
  punto(xE, hE, x_scr_a, y_scr_a);
  marcatore(x_scr_a, y_scr_a);
  etichetta(x_scr_a, y_scr_a, "E");
  punto(xA, hA, x_scr_b, y_scr_b);
  marcatore(x_scr_b, y_scr_b);
  etichetta(x_scr_b, y_scr_b, "A");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  stile(PenStyle::dot);
  punto(xI, hI, x_scr_a, y_scr_a);
  marcatore(x_scr_a, y_scr_a);
  etichetta(x_scr_a, y_scr_a, "I");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  stile(PenStyle::solid);
  punto(x1, h1, x_scr_b, y_scr_b);
  marcatore(x_scr_b, y_scr_b);
  etichetta(x_scr_b, y_scr_b, "1");
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  punto(xM, hM, x_scr_a, y_scr_a);
  marcatore(x_scr_a, y_scr_a);
  etichetta(x_scr_a, y_scr_a, "M");
  punto(x2, h2, x_scr_b, y_scr_b);
  marcatore(x_scr_b, y_scr_b);
  linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);

  // The coil path from 1 along the saturation curve to 2, in steps of 2 K.
  double& x_curva = g_.x_curva;
  x_curva = x1;
  t_curva = t1;
  do {
    x_prec = x_curva;
    t_prec = t_curva;
    punto(x_prec, h_tx(t_prec, x_prec), x_scr_a, y_scr_a);
    t_curva = LD{t_curva} + 2;
    if (t_curva > t2) t_curva = t2;
    x_curva = x_ur(t_curva, 1.0);
    punto(x_curva, h_tx(t_curva, x_curva), x_scr_b, y_scr_b);
    linea(x_scr_a, y_scr_a, x_scr_b, y_scr_b);
  } while (t_curva < t2);
}

}  // namespace quorvex
