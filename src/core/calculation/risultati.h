// The results of a "Calcola" that ended, as plain records: the current condition (what the results table
// shows, what the files write and what the chart's readout names) and each design case (what sizes the unit).
// Derived values (the temperatures that follow from h and x, the relative humidities, dew points, wet bulbs
// and specific volumes, the flows in m3/h, the water flows) are computed here once, so every reader shows the
// same number.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvex {

struct Contesto;

// One air state: temperature [°C], humidity ratio [kg/kg], enthalpy [kJ/kg dry air], relative humidity
// [fraction], dew point [°C], wet-bulb temperature [°C] and specific volume [m3/kg dry air]. ur and t_bu are
// NaN outside the range of the saturation pressure (-50 ... 50 °C), t_rug for dry air (x <= 0).
struct StatoAria {
  double t = 0;
  double x = 0;
  double h = 0;
  double ur = 0;
  double t_rug = 0;
  double t_bu = 0;
  double v = 0;

  // The same state: every value the same double, bit for bit, so two NaNs of the same kind compare equal.
  bool operator==(const StatoAria& o) const {
    const auto stesso = [](double a, double b) {
      return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    return stesso(t, o.t) && stesso(x, o.x) && stesso(h, o.h) && stesso(ur, o.ur) && stesso(t_rug, o.t_rug) &&
           stesso(t_bu, o.t_bu) && stesso(v, o.v);
  }
};

// The six air states of a cycle with their chart labels, in the order E, A, I, M, 1, 2.
using StatiCiclo = std::array<std::pair<std::string_view, const StatoAria*>, 6>;

struct Risultati {
  // The fields as converted.
  std::int32_t n_occupanti = 0;
  double taex = 0;      // [°C]
  double ur_est = 0;    // [fraction] the humidity field / 100, as typed (above 1 it holds a vapour pressure)
  double urE = 0;       // [fraction] the outdoor relative humidity the current condition used
  double U_medio = 0;   // [W/(m2 K)]
  double sup_disp = 0;  // [m2]
  double rad_sol = 0;   // [W]
  double Q_int = 0;     // [W] other gains plus the occupants' share

  // Installed powers from the design cases [kW]: cooling (negative) and heating.
  double pot_inst_neg = 0;
  double pot_inst_pos = 0;
  // What sized each: "caso_estivo" / "caso_invernale" (the design case), "base_di_progetto" (the plant's own
  // figure), or for the heater "post_riscaldamento_estivo" (the winter design case needs none, the summer
  // one post-heats: that heating power is the heater the load ratio uses). pot_inst_pos_usata [kW] is the
  // heater the load ratio uses.
  std::string origine_pot_inst_neg;
  std::string origine_pot_inst_pos;
  double pot_inst_pos_usata = 0;

  // The current condition.
  std::string regime;                      // "estivo", "invernale" or "intermedio"
  std::string ciclo;                       // "estivo" or "invernale"
  double portata_ve = 0;                   // [kg/s] outdoor air
  double portata_tot = 0;                  // [kg/s] supply air
  double portata_H2O = 0;                  // [kg/s] vapour released in the room
  double Q_tr = 0;                         // [kW] sensible load, gain positive
  double Q_amb = 0;                        // [kW] total room load
  double carico_sens = 0;                  // [W] room heat balance, heat lost positive
  double pot_BC = 0;                       // [W] heating coil
  double pot_BF = 0;                       // [W] cooling coil (zero or negative)
  double EP_BC = 0, EP_BF = 0, EPill = 0;  // [W] primary power: heating, cooling, lighting
  double altitudine = 0;                   // [m] the site's altitude, whose standard atmosphere is p_atm
  double p_atm = 0;                        // [Pa] the atmospheric pressure of the calculation

  // The air states of the cycle: outdoor, room, supply, mixing, and the coil states 1 and 2.
  StatoAria E, A, I, M, uno, due;

  // The winter cycle ended with the mixture more humid than the supply air (x_M > x_I): the outdoor air is
  // too humid for a cycle without dehumidification, and the supply state I cannot be reached from 2 by
  // heating alone.
  bool mandata_non_raggiungibile = false;

  // The states with their chart labels, in the order E, A, I, M, 1, 2.
  StatiCiclo stati() const {
    return {{{"E", &E}, {"A", &A}, {"I", &I}, {"M", &M}, {"1", &uno}, {"2", &due}}};
  }

  bool operator==(const Risultati&) const = default;
};

// One design case as it ended: what an air-handling unit is chosen by. Flows in kg/s and, as volumes, in
// m3/h (the supply at the supply state I, the outdoor air at the outdoor state E); coil powers in kW as the
// design cases compute them (the cooling coil's zero or negative).
struct CasoProgetto {
  std::string ciclo;            // "estivo" or "invernale"
  double portata_ve = 0;        // [kg/s] outdoor air
  double portata_ve_m3_h = 0;   // [m3/h] outdoor air at E
  double portata_tot = 0;       // [kg/s] supply air
  double portata_tot_m3_h = 0;  // [m3/h] supply air at I
  double pot_BC = 0;            // [kW] heating coil
  double pot_BF = 0;            // [kW] cooling coil (zero or negative)
  // The summer cycle's cooling coil, when it runs (pot_BF < 0): the condensate it drains [kg/s], the flow
  // times x_M - x_1, and its sensible heat ratio, the share of its power that cools M to t_1 at x_M.
  std::optional<double> portata_condensa;
  std::optional<double> rapporto_sensibile;
  // The winter cycle's humidifier: the water it adds [kg/s], the flow times x_1 - x_2 (zero when the supply
  // needs no moisture).
  std::optional<double> portata_umidificazione;
  bool mandata_non_raggiungibile = false;  // as Risultati's, for this case's winter cycle
  double p_atm = 0;                        // [Pa] the atmospheric pressure of the calculation
  StatoAria E, A, I, M, uno, due;

  StatiCiclo stati() const {
    return {{{"E", &E}, {"A", &A}, {"I", &I}, {"M", &M}, {"1", &uno}, {"2", &due}}};
  }

  bool operator==(const CasoProgetto&) const = default;
};

// The record of the context `c` as a current condition that ended left it, with the regime and the cycle it
// ran. The states' relative humidities, dew points and wet bulbs are left NaN: the results table and the
// hours of a year show none of them and do not pay for them. Changes nothing, the floating-point status
// flags included.
Risultati risultati_di(const Contesto& c, std::string_view regime, std::string_view ciclo);

// Whether the context `c`, at the end of a case that ran `ciclo` ("estivo" or "invernale"), holds a supply
// state its cycle cannot reach: a winter cycle whose mixture is more humid than the supply air (the outdoor
// air too humid for a cycle without dehumidification; its flow search then ends at a flow that only the
// search's bound decides, often far beyond the design flow).
bool mandata_non_raggiungibile(const Contesto& c, std::string_view ciclo);

// What sized the installed powers of a context after the design cases (Risultati's origine_pot_inst_neg,
// origine_pot_inst_pos and pot_inst_pos_usata): the same choice as the heating term of the demand makes.
struct OrigineInstallate {
  std::string neg;
  std::string pos;
  double pot_inst_pos_usata = 0;  // [kW]
};
OrigineInstallate origine_installate(const Contesto& c);

// Adds the relative humidities, dew points and wet bulbs of the six states, at the record's p_atm. Changes
// no floating-point status flag.
void completa_umidita(Risultati& r);

// The record of a design case that ended in the context `c`, whose outdoor temperature was `t_esterna` [°C]
// and whose cycle was `ciclo`, with the coil powers [kW] that case computed: they are handed in because the
// context's pot_BC and pot_BF may still hold an earlier case's (a winter cycle writes pot_BF only when its
// coil cools). Humidities, dew points and wet bulbs are left NaN, as in risultati_di. Changes nothing, the
// floating-point status flags included.
CasoProgetto caso_progetto_di(const Contesto& c, double t_esterna, std::string_view ciclo, double pot_BC,
                              double pot_BF);

// Adds the relative humidities, dew points and wet bulbs of the case's six states, as completa_umidita
// does for the current condition.
void completa_umidita(CasoProgetto& caso);

// The design supply flow that sizes the fan [m3/h]: the larger of the two design cases' supply flows.
double portata_mandata_progetto(const CasoProgetto& estivo, const CasoProgetto& invernale);

}  // namespace quorvex
