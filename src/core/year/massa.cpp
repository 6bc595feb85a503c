/*
 * Turns a room's mass data into a network of conductances and steps it through a year of hours.
 * rete_5r1c checks the data and forms the network; anno_massa then walks the hours, handing each
 * one's final mass temperature to the next, the only state carried between them. For each hour
 * ora_massa first lets the air float, and where a set-point is crossed it derives the need from
 * pendenza_aria and repeats the step with that power. Intermediate sums are in long double,
 * results are stored as double.
 */
#include "core/year/massa.h"

#include <array>

#include "core/report/calc_error.h"
#include "core/report/number_forms.h"

namespace quorvex {

namespace {

using LD = long double;

// Static storage keeps the span that classi_massa returns valid for the whole run.
constexpr std::array<ClasseMassa, 5> classi{{
    {"molto-leggera", 80, 2.5},
    {"leggera", 110, 2.5},
    {"media", 165, 2.5},
    {"pesante", 260, 3.0},
    {"molto-pesante", 370, 3.5},
}};

// The air's heat capacity per m3 for the infiltration [J/(m3 K)].
constexpr LD rho_c_aria = 1200;

[[noreturn]] void rifiuta(const std::string& perche) {
  throw CalcError("the room's mass: " + perche);
}

// The air-to-outdoor conductance in series with the air-to-surface one, without dividing by a zero H_ve.
LD H_tr_1(const Rete5R1C& r) {
  // H_tr_is is above zero because rete_5r1c refuses an A_t that is not, so the sum can be divided
  // by even when H_ve is 0; the result is then 0.
  const LD somma = LD{r.H_ve} + r.H_tr_is;
  return LD{r.H_ve} * r.H_tr_is / somma;
}

}  // namespace

std::span<const ClasseMassa> classi_massa() {
  return classi;
}

Rete5R1C rete_5r1c(const Massa& m, double UA_opache) {
  const auto n = [](double v) { return forma_esatta(v); };
  // The checks are written as negated comparisons so that a NaN, which fails every comparison, is
  // refused too.
  if (!(m.A_f > 0)) rifiuta("the floor area must be above zero, not " + n(m.A_f) + " m2");
  if (!(m.C_m_per_A_f > 0)) rifiuta("C_m/A_f must be above zero, not " + n(m.C_m_per_A_f) + " kJ/(m2 K)");
  if (!(m.A_m_per_A_f > 0)) rifiuta("A_m/A_f must be above zero, not " + n(m.A_m_per_A_f));
  if (!(m.UA_finestre >= 0)) rifiuta("the windows' U*A cannot be negative (" + n(m.UA_finestre) + " W/K)");
  if (!(m.ricambi >= 0)) rifiuta("the air changes cannot be negative (" + n(m.ricambi) + " 1/h)");
  if (!(m.volume >= 0)) rifiuta("the volume cannot be negative (" + n(m.volume) + " m3)");
  if (!(UA_opache >= 0)) rifiuta("the opaque U*A cannot be negative (" + n(UA_opache) + " W/K)");
  Rete5R1C r;
  r.A_f = m.A_f;
  r.A_m = LD{m.A_m_per_A_f} * m.A_f;
  r.A_t = m.A_t ? *m.A_t : A_t_per_A_f * m.A_f;
  if (!(r.A_t > 0)) rifiuta("the internal surfaces must be above zero, not " + n(r.A_t) + " m2");
  r.C_m = LD{m.C_m_per_A_f} * 1000 * m.A_f;
  r.H_tr_is = h_is * r.A_t;
  r.H_tr_ms = h_ms * r.A_m;
  r.H_tr_w = m.UA_finestre;
  // Per hour to per second: 0.5 changes of 60 m3 give 1200 x 0.5 x 60 / 3600 = 10 W/K.
  r.H_ve = rho_c_aria * m.ricambi * m.volume / 3600;
  r.H_tr_op = UA_opache;
  // What the surface node keeps of the radiant gains: it cannot be negative.
  if (LD{r.A_m} + LD{r.H_tr_w} / h_ms > r.A_t)
    rifiuta("the internal surfaces (" + n(r.A_t) + " m2) are smaller than the mass's area (" + n(r.A_m) +
            " m2) with the windows' share (U*A / 9.1 = " + n(LD{r.H_tr_w} / h_ms) + " m2)");
  // Equality would make the series formula below divide by zero, and a larger U*A would give a
  // negative H_tr_em. With H_tr_ms = 455 and U*A = 45.5, H_tr_em is about 50.6 W/K.
  if (!(UA_opache < r.H_tr_ms))
    rifiuta("the opaque U*A (" + n(UA_opache) + " W/K) must be below the mass's coupling 9.1 A_m (" +
            n(r.H_tr_ms) + " W/K)");
  // Opaque U·A = H_tr_em and H_tr_ms in series.
  r.H_tr_em = UA_opache == 0 ? 0.0 : static_cast<double>(1 / (1 / LD{UA_opache} - 1 / LD{r.H_tr_ms}));
  return r;
}

NodiOra passo_5r1c(const Rete5R1C& r, double t_massa_prima, double t_e, double phi_int, double phi_sol,
                   double phi_HC) {
  const LD phi_ia = 0.5L * phi_int;
  const LD radiante = 0.5L * phi_int + phi_sol;
  const LD phi_m = LD{r.A_m} / r.A_t * radiante;
  const LD phi_st = (1 - LD{r.A_m} / r.A_t - LD{r.H_tr_w} / (h_ms * r.A_t)) * radiante;
  const LD h1 = H_tr_1(r);
  const LD h2 = h1 + r.H_tr_w;
  const LD h3 = h2 * r.H_tr_ms / (h2 + r.H_tr_ms);
  // H_tr_1 (θ_e + (φ_ia + φ_HC) / H_ve), the air's branch seen from the surface.
  const LD aria = h1 * t_e + LD{r.H_tr_is} / (LD{r.H_ve} + r.H_tr_is) * (phi_ia + phi_HC);
  const LD superficie = phi_st + LD{r.H_tr_w} * t_e + aria;
  // H_tr_3 / H_tr_2 without dividing by a zero H_tr_2.
  const LD phi_mtot = phi_m + LD{r.H_tr_em} * t_e + LD{r.H_tr_ms} / (h2 + r.H_tr_ms) * superficie;
  // J/K over the 3600 s of the step gives W/K, so the capacity adds directly to the conductances.
  const LD c = LD{r.C_m} / 3600;
  const LD meta = 0.5L * (h3 + r.H_tr_em);
  NodiOra o;
  o.t_massa = (LD{t_massa_prima} * (c - meta) + phi_mtot) / (c + meta);
  o.t_massa_m = (LD{o.t_massa} + t_massa_prima) / 2;
  o.t_superficie = (LD{r.H_tr_ms} * o.t_massa_m + superficie) / (LD{r.H_tr_ms} + r.H_tr_w + h1);
  o.t_aria = (LD{r.H_tr_is} * o.t_superficie + LD{r.H_ve} * t_e + phi_ia + phi_HC) / (LD{r.H_tr_is} + r.H_ve);
  return o;
}

double pendenza_aria(const Rete5R1C& r) {
  // Each node's rise per watt, followed down the same chain as passo_5r1c.
  const LD h1 = H_tr_1(r);
  const LD h2 = h1 + r.H_tr_w;
  const LD h3 = h2 * r.H_tr_ms / (h2 + r.H_tr_ms);
  const LD a = LD{r.H_tr_is} / (LD{r.H_ve} + r.H_tr_is);
  const LD b = LD{r.H_tr_ms} / (h2 + r.H_tr_ms) * a;
  // The starting mass temperature is fixed, so the mean mass rises by half of this; hence m / 2 in
  // the next line.
  const LD m = b / (LD{r.C_m} / 3600 + 0.5L * (h3 + r.H_tr_em));
  const LD s = (LD{r.H_tr_ms} * m / 2 + a) / (LD{r.H_tr_ms} + r.H_tr_w + h1);
  return (LD{r.H_tr_is} * s + 1) / (LD{r.H_tr_is} + r.H_ve);
}

OraMassa ora_massa(const Rete5R1C& rete, double t_massa_prima, double t_e, double phi_int, double phi_sol,
                   bool acceso, double t_risc, double t_raffr) {
  OraMassa o;
  Rete5R1C r = rete;
  // Only this hour's copy takes the unit's air; both steps and the slope must use the same r, or
  // the need would not match the set-point.
  if (acceso && rete.H_ve_unita != 0) r.H_ve = LD{rete.H_ve} + rete.H_ve_unita;
  o.nodi = passo_5r1c(r, t_massa_prima, t_e, phi_int, phi_sol, 0);
  if (!acceso) return o;
  double t_tenuta;
  if (o.nodi.t_aria < t_risc)
    t_tenuta = t_risc;
  else if (o.nodi.t_aria > t_raffr)
    t_tenuta = t_raffr;
  else
    return o;
  // Floating at 17 with a set-point of 20 and a slope of 0.005 K/W, the need is 600 W; floating
  // above t_raffr makes it negative.
  o.fabbisogno = (LD{t_tenuta} - o.nodi.t_aria) / pendenza_aria(r);
  // The power also shifts the surface and the mass, so the step is repeated to pass on the right
  // mass temperature.
  o.nodi = passo_5r1c(r, t_massa_prima, t_e, phi_int, phi_sol, o.fabbisogno);
  // The air is held at the set-point: what the step gives differs from it only by its roundings.
  o.nodi.t_aria = t_tenuta;
  return o;
}

std::vector<OraMassa> anno_massa(const Rete5R1C& r, std::span<const IngressoOraMassa> ore) {
  std::vector<OraMassa> anno(ore.size());
  if (ore.empty()) return anno;
  // Set once, outside the passes: the second pass overwrites the first one's hours but continues
  // from its last t_m.
  double t_m = ore.front().t_risc;
  for (int passata = 0; passata < 2; ++passata) {
    for (std::size_t i = 0; i < ore.size(); ++i) {
      const IngressoOraMassa& h = ore[i];
      anno[i] = ora_massa(r, t_m, h.t_e, h.phi_int, h.phi_sol, h.acceso, h.t_risc, h.t_raffr);
      t_m = anno[i].nodi.t_massa;
    }
  }
  return anno;
}

}  // namespace quorvex
