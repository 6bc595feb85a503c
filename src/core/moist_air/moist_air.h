// Properties of moist air at the atmospheric pressure p_atm. Temperatures in °C, pressures in Pa, humidity
// ratios in kg of vapour per kg of dry air, enthalpies in kJ per kg of dry air, relative humidity as a
// fraction (1 = saturated). Every argument and result is a double; each formula is evaluated in extended
// precision and rounded once, when its result is returned.
#pragma once

namespace quorvex {

class Output;

// The atmospheric pressure [Pa] that the paint and every calculation set: the standard atmosphere. The
// functions that depend on the pressure take it as an argument (the calculation context holds its own), so
// that calculations share no state and may run side by side on several threads.
inline constexpr double p_atm_standard = 101325;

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

// Vapour pressure [Pa] of air with humidity ratio x [kg/kg] at the standard atmosphere, the inverse of x_ur
// in ur * ps. It is written with 101325 Pa itself rather than a p_atm argument: the cycles take their vapour
// pressures at the standard atmosphere whatever the context's p_atm holds (every calculation sets it to the
// same 101325, so the two agree today).
double pv_x(double x);

// b raised to e with the sign of b; 0 when b is 0, whatever e is.
double pot_segno(double b, double e);

}  // namespace quorvex
