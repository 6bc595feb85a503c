// The sun of an hour and what it gives a room: the sun's position seen from the station, the total irradiance
// on a tilted surface from the hour's direct normal and diffuse horizontal irradiance (beam, sky by the Perez
// model, ground reflection), and the solar gain of the room's apertures. Angles are in degrees, irradiances
// in W/m2 (a mean over the hour), areas in m2.
//
// The formulas are the simple hourly ones of the European standard for climatic data (declination and
// equation of time as fitted functions of the day of the year, no refraction): against a full ephemeris the
// sun's zenith and azimuth agree within 0.2 degrees. Each is evaluated in double precision in a fixed
// order, so that a year of hours is reproducible bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/calculation/progetto.h"  // albedo_predefinito, the ground reflectance of the built-in basis
#include "core/year/meteo.h"

namespace quorvex {

// Where the sun stands at one moment, seen from a station.
struct PosizioneSole {
  double declinazione = 0;   // [deg] delta, -23.5 ... 23.5
  double angolo_orario = 0;  // [deg] omega, -180 ... 180, > 0 before solar noon
  double altezza = 0;        // [deg] alpha, 0 ... 90: 0 while the sun is below the horizon (< 0.0001 rad)
  double zenit = 0;          // [deg] theta_z = 90 - alpha
  double azimut = 0;         // [deg] from north, clockwise, 0 ... 360
  double latitudine = 0;     // [deg] phi of the station, + north: the incidence on a surface needs it
};

// The sun at clock time ora_civile [h] (local standard time, 0 ... 24; 12.5 is 12:30) of day giorno_anno
// (1 on 1 January ... 365, or 366 in a leap year) at the station (its latitude, longitude and time zone).
// Any real clock time is accepted (the hour angle wraps into -180 ... 180).
PosizioneSole posizione_sole(std::int32_t giorno_anno, double ora_civile, const Stazione& stazione);

// The sun of a weather record: the middle of the hour that ends at its hour H (H - 0.5 on the clock), since
// the record's irradiation is the mean over that hour.
PosizioneSole posizione_sole_ora(const OraMeteo& ora, const Stazione& stazione);

// The sine of the sun's highest altitude [0 ... 1] within the hour that ends at the record's hour: at one of
// its ends, or at solar noon when the hour holds it; 0 when the sun stays below the horizon.
double seno_altezza_massima(const OraMeteo& ora, const Stazione& stazione);

// Whether the record's global, direct normal and diffuse horizontal irradiation [W/m2] is each within what
// the sky can give in its hour: the physically possible limits of the Baseline Surface Radiation Network's
// quality control, at the hour's highest sun (mu, the sine of its altitude; S0 the day's extraterrestrial
// irradiance): global at most 1.5 S0 mu^1.2 + 100 and at most S0, diffuse at most 0.95 S0 mu^1.2 + 50,
// direct at most S0.
struct IrradiazionePossibile {
  bool globale = true, diretta = true, diffusa = true;
};
IrradiazionePossibile irradiazione_possibile(const OraMeteo& ora, const Stazione& stazione);

// The extraterrestrial irradiance [W/m2] of day giorno_anno (1 ... 366), normal to the sun's rays: 1325 ...
// 1415 over the year. No hourly irradiance at the ground, direct normal, diffuse or global, can exceed it.
double irradianza_extraterrestre(std::int32_t giorno_anno);

// A plane surface under the sky.
struct Superficie {
  double orientamento = 180;  // [deg] bearing of the outward normal, clockwise from north, 0 ... 360
  double inclinazione = 90;   // [deg] tilt from horizontal, 0 ... 180: 90 a facade, 0 a roof light
};

// Total irradiance [W/m2] on the surface at the sun's position `sole` on day giorno_anno, from the direct
// normal dni and the diffuse horizontal dhi irradiance [W/m2] and the ground reflectance albedo [fraction]:
// beam + sky + ground, each >= 0, beam and sky together at most the day's extraterrestrial irradiance. 0 when
// dni + dhi is below 0.1 W/m2 (the hour is dark). The beam is dni times the cosine of the incidence (0 on a
// surface turned away from the sun) also while `sole` is below the horizon: in the hour of sunrise or sunset
// the sun of the middle of the hour may be down while the hour's direct irradiance is not 0. dni and dhi are
// >= 0, as the weather reader gives them.
double irradianza_totale(const PosizioneSole& sole, const Superficie& superficie, std::int32_t giorno_anno,
                         double dni, double dhi, double albedo);

// A solar aperture of the room: a surface and its effective collecting area [m2], >= 0 (glazed area times
// the total solar energy transmittance, times the frame and shading factors).
struct Apertura {
  Superficie superficie;
  double area = 0;
};

// The solar gain [W] of the apertures in the hour of `ora` at the station: the sum of area times the total
// irradiance of its surface (each irradiance rounded to a double as irradianza_totale returns it). 0 for no
// aperture. The sun and every part of the sky that does not depend on the surface are computed once.
double guadagno_solare(const std::vector<Apertura>& aperture, const OraMeteo& ora, const Stazione& stazione,
                       double albedo);

// The same solar gain hour after hour of one year: the same values as guadagno_solare, bit for bit, with what
// does not change within a day (declination, equation of time, the extraterrestrial irradiance), within the
// year (the station's latitude) or within a room (its surfaces' angles) computed once, not every hour.
class GuadagnoSolare {
 public:
  GuadagnoSolare(const std::vector<Apertura>& aperture, const Stazione& stazione, double albedo);
  double operator()(const OraMeteo& ora);

 private:
  struct Giorno;
  struct Superfici;
  std::vector<Apertura> aperture_;
  Stazione stazione_;
  double albedo_;
  double seno_latitudine_, coseno_latitudine_;
  std::vector<std::array<double, 4>> angoli_;  // per aperture: sin and cos of tilt and surface azimuth
  std::int32_t giorno_ = -1;                   // the day the cached values are of
  double declinazione_ = 0, equazione_tempo_ = 0;
  double seno_declinazione_ = 0, coseno_declinazione_ = 0, extraterrestre_ = 0;
};

}  // namespace quorvex
