// A room with thermal mass for a year of hours: one capacity (the mass) behind three conductances, with the
// air, the internal surfaces and the mass as nodes (five resistances, one capacity), stepped hour by hour.
//
// Nodes and conductances [W/K]:
//   outdoor --H_ve-- air --H_tr_is-- surface --H_tr_ms-- mass --H_tr_em-- outdoor
//   outdoor --H_tr_w-- surface
// H_tr_is = 3.45 A_t (air to the internal surfaces, A_t their area), H_tr_ms = 9.1 A_m (surface to the mass,
// A_m its effective area), H_tr_w the windows' U·A, H_ve the infiltration at the outdoor temperature
// (1200 J/(m3 K) · n · V / 3600), and H_tr_em the opaque U·A less the part H_tr_ms already holds (the two in
// series make the opaque U·A). Half the internal gains reach the air; the rest and the apertures' solar gain
// go to the mass and to the surface in proportion to A_m / A_t and to what the windows leave,
// 1 - A_m/A_t - H_tr_w / (9.1 A_t). The mass is stepped with the trapezium rule (Crank-Nicolson) over the
// hour. The air temperature is linear in the power φ_HC given to the air, so the need that holds it at a
// set-point is solved in closed form.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Air to surface and surface to mass, per m2 of their areas [W/(m2 K)], and the internal surfaces per m2 of
// floor where the room does not give them. The calculation sheet states them from here.
inline constexpr long double h_is = 3.45L;
inline constexpr long double h_ms = 9.1L;
inline constexpr long double A_t_per_A_f = 4.5L;

// A class of construction: its name, C_m/A_f [kJ/(m2 K)] and A_m/A_f.
struct ClasseMassa {
  std::string_view nome;
  double C_m_per_A_f;
  double A_m_per_A_f;
};
// molto-leggera, leggera, media, pesante, molto-pesante.
std::span<const ClasseMassa> classi_massa();

// What the room's mass is given as.
struct Massa {
  std::string classe;         // the class's name; empty when given as C_m/A_f and A_m/A_f
  double C_m_per_A_f = 0;     // [kJ/(m2 K)]
  double A_m_per_A_f = 0;     // [-]
  double A_f = 0;             // [m2] floor area
  std::optional<double> A_t;  // [m2] internal surfaces; 4.5 A_f when not given
  double UA_finestre = 0;     // [W/K] the windows' U·A
  double ricambi = 0;         // [1/h] infiltration air changes
  double volume = 0;          // [m3] the air volume the changes refer to
};

// The network of a room, every conductance in W/K and the capacity in J/K.
struct Rete5R1C {
  double A_f = 0, A_m = 0, A_t = 0;  // [m2]
  double C_m = 0;                    // [J/K]
  double H_tr_is = 0, H_tr_ms = 0, H_tr_em = 0, H_tr_w = 0, H_ve = 0;
  // The unit's outdoor air, which joins H_ve while the plant runs: its flow [kg/s] x 1000 J/(kg K), as the
  // room balance takes it. The need then holds the air with that air too, and is the whole sensible load
  // the unit treats; a room whose gains float it above the heating set-point warms that air itself.
  double H_ve_unita = 0;
  double H_tr_op = 0;  // the opaque U·A the network was made from
};

// The network of `m` with the opaque U·A `UA_opache` [W/K]. Throws CalcError, naming the quantity, when it
// cannot be formed: a floor area or a mass not above zero, a negative window U·A, air changes or volume,
// internal surfaces smaller than the mass's area with the windows' share (A_m + H_tr_w / 9.1 > A_t), or an
// opaque U·A not below H_tr_ms (the mass cannot sit behind more than the whole wall conducts).
Rete5R1C rete_5r1c(const Massa& m, double UA_opache);

// The nodes at the end of an hour.
struct NodiOra {
  double t_massa = 0;       // [°C] the mass at the hour's end, which the next hour starts from
  double t_massa_m = 0;     // [°C] the hour's mean mass temperature
  double t_superficie = 0;  // [°C]
  double t_aria = 0;        // [°C]
};

// One hour of the network from the mass temperature `t_massa_prima` at its start, outdoor air `t_e`,
// internal gains `phi_int`, solar gain `phi_sol` and the power `phi_HC` given to the air (+ heating) [W].
NodiOra passo_5r1c(const Rete5R1C& r, double t_massa_prima, double t_e, double phi_int, double phi_sol,
                   double phi_HC);

// How much the hour's air temperature rises per watt given to the air [K/W]: the same for every hour.
double pendenza_aria(const Rete5R1C& r);

// An hour as the room lives it: its ideal need and its nodes.
struct OraMassa {
  double fabbisogno = 0;  // [W] φ_HC: + heating, - cooling, 0 floating
  NodiOra nodi;
};

// One hour with the plant on (the unit's outdoor air through H_ve_unita besides the infiltration): the need
// that holds the air at `t_risc` when it would fall below it, at `t_raffr` when it would rise above, none in
// between (the air floats). With the plant off (`acceso` false) the air floats whatever it reaches.
OraMassa ora_massa(const Rete5R1C& r, double t_massa_prima, double t_e, double phi_int, double phi_sol,
                   bool acceso, double t_risc, double t_raffr);

// What one hour of the year gives the network.
struct IngressoOraMassa {
  double t_e = 0;      // [°C]
  double phi_int = 0;  // [W]
  double phi_sol = 0;  // [W]
  bool acceso = false;
  double t_risc = 0, t_raffr = 0;  // [°C] the set-points of its period
};

// The hours of a year in order. The year is run twice: the first pass starts the mass at the first hour's
// heating set-point, and the second, whose hours are returned, starts from the mass temperature the first
// ended with, so that 1 January starts as the year's own 31 December left the room.
std::vector<OraMassa> anno_massa(const Rete5R1C& r, std::span<const IngressoOraMassa> ore);

}  // namespace quorvex
