// Properties of moist air at the atmospheric pressure p_atm. Temperatures in °C, pressures in Pa, humidity
// ratios in kg of vapour per kg of dry air, enthalpies in kJ per kg of dry air, relative humidity as a
// fraction (1 = saturated). Every argument and result is a double; each formula is evaluated in extended
// precision and rounded once, when its result is returned.
#pragma once

namespace quorvex {

class Output;

// The atmospheric pressure [Pa] at sea level of the standard atmosphere: the one place that states it. The
// functions that depend on the pressure take it as an argument (the calculation context holds its own), so
// that calculations share no state and may run side by side on several threads.
inline constexpr double p_atm_standard = 101325;

// Atmospheric pressure [Pa] of the standard atmosphere at the altitude z [m] above sea level:
// p_atm_standard (1 - 2.25577e-5 z)^5.2559, evaluated in extended precision. It is the troposphere's law, a
// temperature falling by 6.5 K/km from 15 °C (2.25577e-5 = 0.0065 / 288.15 per m, 5.2559 = g / (0.0065 R)
// for dry air), which holds up to 11 km. Meant for -500 <= z <= 9000, the altitudes a basis accepts
// (107477.5 ... 30742.3 Pa). Exactly p_atm_standard at z = 0, since powl raises 1 to any power exactly.
// Never throws; beyond some 44 km the base turns negative and the result is NaN, a floating-point fault.
double p_atm_altitudine(double z);

// The coefficient sets of the saturation formula ps = exp(b + a t / (c + t)): the doubles nearest to the
// published decimals. The calculation sheet states them from here.
struct CoefficientiPs {
  double a;
  double c;  // [°C]
  double b;
};
inline constexpr CoefficientiPs ps_ghiaccio{22.376, 271.68, 6.4146};  // -50 <= t < 0: over ice
inline constexpr CoefficientiPs ps_acqua{17.438, 239.78, 6.4147};     // 0 <= t <= 50: over water

// Saturation vapour pressure of water [Pa] at t [°C], -50 <= t <= 50: over ice below 0 °C, over liquid water
// from 0 °C. Outside -50 ... 50 °C no coefficient set exists: throws CalcError naming t and the range.
double ps(double t);

// Humidity ratio [kg/kg] of air at t [°C] with relative humidity ur [fraction], at the atmospheric pressure
// p_atm [Pa]. ur is not limited.
double x_ur(double t, double ur, double p_atm);

// The same from the saturation pressure p = ps(t) [Pa] of the temperature, for code that needs the humidity
// ratios of many humidities at one temperature: x_ur(t, ur, p_atm) is x_ur_ps(ps(t), ur, p_atm).
double x_ur_ps(double p, double ur, double p_atm);

// Specific enthalpy [kJ/kg dry air] of air at t [°C] with humidity ratio x [kg/kg].
double h_tx(double t, double x);

// Temperature [°C] of air with specific enthalpy h [kJ/kg dry air] and humidity ratio x [kg/kg]: the inverse
// of h_tx in t.
double t_hx(double h, double x);

// Dew point [°C] of a vapour pressure pv [Pa]: the inverse of ps within one coefficient set. The set is
// chosen by the selector t [°C], never by the result; below -50 °C the ice set, above 50 °C the water set
// serves (the nearest one). Writes the trace line "t: " t " ps: " pv on `out` before anything is computed. pv
// <= 0 takes the logarithm outside its domain: the floating-point fault stops the run at the next check.
double t_ps(Output& out, double t, double pv);

// Relative humidity [fraction] of air at t [°C] with humidity ratio x [kg/kg], at p_atm [Pa]: the inverse of
// x_ur in ur. Unlike ps it never throws: outside -50 ... 50 °C it is NaN, as there is no saturation pressure.
double ur_tx(double t, double x, double p_atm);

// Dew point [°C] of air with humidity ratio x [kg/kg], at p_atm [Pa]: the temperature at which it is
// saturated, over water from 0 °C and over ice below. Writes nothing; NaN for x <= 0 (no vapour, no dew
// point).
double t_rug_x(double x, double p_atm);

// The same dew point without the trace line. Within one coefficient set it grows with pv (for every pv up to
// far beyond any saturation pressure), which the cycles' convergence tests rely on.
double t_rugiada(double t, double pv);

// Specific volume [m3 per kg of dry air] of air at t [°C] with humidity ratio x [kg/kg], at p_atm [Pa]: the
// ideal-gas volume v = 287.042 (t + 273.15) (1 + 1.607858 x) / p_atm, 287.042 J/(kg K) being the gas constant
// of dry air and 1.607858 the ratio of the vapour's gas constant to it (about 1 / 0.622). Any t and x;
// NaN in, NaN out.
double v_tx(double t, double x, double p_atm);

// Wet-bulb temperature [°C] of air at t [°C] with humidity ratio x [kg/kg], at p_atm [Pa]: the t_w at which
// x = ((2501 - 2.326 t_w) x_s(t_w) - 1.006 (t - t_w)) / (2501 + 1.86 t - 4.186 t_w), with x_s(t_w) =
// x_ur(t_w, 1, p_atm) (the saturation formula of ps, so over ice below 0 °C). The right-hand side grows with
// t_w, and the root lies between the dry bulb t and the dew point of x (below t short of saturation, above
// it beyond): bisection from that bracket, widened by 0.01 K each side and kept within -50 ... 50 °C (from
// -50 °C for dry air), until it is 0.001 K wide, then the point where the straight line through its ends
// crosses zero: always within the bracket, so within 0.001 K of the root, and in practice within some 1e-7 K
// (a saturated state has t_w = t to that). NaN when t is outside -50 ... 50 °C or NaN, when x is NaN, and
// when the root lies outside -50 ... 50 °C. Never throws; writes nothing.
double t_bu_tx(double t, double x, double p_atm);

// Relative humidity [fraction] of air at the dry bulb t [°C] whose wet bulb is t_w [°C], at p_atm [Pa]: the
// humidity ratio x = ((2501 - 2.326 t_w) x_s - 1.006 (t - t_w)) / (2501 + 1.86 t - 4.186 t_w), x_s =
// x_ur(t_w, 1, p_atm), the psychrometric relation that t_bu_tx inverts, then p_atm x / (0.622 + x) / ps(t).
// Not limited to (0, 1]: a wet bulb above the dry bulb gives more than 1. Throws CalcError as ps does for
// t or t_w outside -50 ... 50 °C.
double ur_bulbo_umido(double t, double t_w, double p_atm);

// Vapour pressure [Pa] of air with humidity ratio x [kg/kg] at the atmospheric pressure p_atm [Pa]:
// p_atm x / (0.622 + x), the inverse of x_ur in ur * ps.
double pv_x(double x, double p_atm);

// b raised to e with the sign of b; 0 when b is 0, whatever e is.
double pot_segno(double b, double e);

}  // namespace quorvex
