// The results of the current condition of a "Calcola" that ended, as one plain record: what the results
// table shows, what the files write and what the chart's readout names. Derived values (the temperatures that
// follow from h and x, the relative humidities, the dew points) are computed here once, so every reader shows
// the same number.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quorvex {

struct Contesto;

// One air state: temperature [°C], humidity ratio [kg/kg], enthalpy [kJ/kg dry air], relative humidity
// [fraction] and dew point [°C]. ur is NaN outside the range of the saturation pressure (-50 ... 50 °C),
// t_rug for dry air (x <= 0).
struct StatoAria {
  double t = 0;
  double x = 0;
  double h = 0;
  double ur = 0;
  double t_rug = 0;

  // The same state: every value the same double, bit for bit, so two NaNs of the same kind compare equal.
  bool operator==(const StatoAria& o) const {
    const auto stesso = [](double a, double b) {
      return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    return stesso(t, o.t) && stesso(x, o.x) && stesso(h, o.h) && stesso(ur, o.ur) && stesso(t_rug, o.t_rug);
  }
};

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
  double p_atm = 0;                        // [Pa] the atmospheric pressure of the calculation

  // The air states of the cycle: outdoor, room, supply, mixing, and the coil states 1 and 2.
  StatoAria E, A, I, M, uno, due;

  // The states with their chart labels, in the order E, A, I, M, 1, 2.
  std::array<std::pair<std::string_view, const StatoAria*>, 6> stati() const {
    return {{{"E", &E}, {"A", &A}, {"I", &I}, {"M", &M}, {"1", &uno}, {"2", &due}}};
  }

  bool operator==(const Risultati&) const = default;
};

// The record of the context `c` as a current condition that ended left it, with the regime and the cycle it
// ran. The states' relative humidities and dew points are left NaN: the results table and the hours of a
// year show neither and do not pay for them. Changes nothing, the floating-point status flags included.
Risultati risultati_di(const Contesto& c, std::string_view regime, std::string_view ciclo);

// Adds the relative humidities and dew points of the six states, at the record's p_atm. Changes no
// floating-point status flag.
void completa_umidita(Risultati& r);

}  // namespace quorvex
