// The sun's position and the irradiance of a surface, in two stages so that a room's year pays for the sun
// once an hour: the parts of an hour that every surface shares (the sun's direction, the Perez brightness
// coefficients), then each surface's incidence and its beam, sky and ground parts.
//
// Every angle is carried as a double in degrees between the stages (the values of PosizioneSole); sines and
// cosines are taken of the degrees, reduced exactly to within 45 degrees first. The sun is computed in double
// precision (it is no part of the calculation's extended-precision arithmetic: a year evaluates it for every
// hour, and the double functions are several times faster), in a fixed order, so that a year is reproducible
// bit for bit; against an extended-precision evaluation of the same formulas it agrees to about 1e-15. Guards
// are written so that they never raise a floating-point fault flag that the year's checks would take for a
// fault of the calculation: the sine of the altitude is kept within -1 ... 1 before its arc sine, and no
// division is by a value that can be zero.
#include "core/year/sole.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace quorvex {
namespace {

inline constexpr double pi = 3.141592653589793238462643383279502884;
inline constexpr double rad_per_grado = pi / 180.0;

double radianti(double gradi) {
  return (gradi)*rad_per_grado;
}

struct SenoCoseno {
  double seno, coseno;
};

// The sine and cosine of an angle in degrees. The angle is first reduced exactly (remquol) to -45 ... 45
// degrees and a count of quarter turns, so that the library sees only arguments within pi/4, where it is
// several times faster than with a larger one; the right angles of facades and roofs give exact zeros and
// ones.
SenoCoseno sincos_gradi(double gradi) {
  int quarti = 0;
  const double r = remquo(gradi, 90.0, &quarti) * rad_per_grado;
  const double s = sin(r), c = cos(r);
  // The low bits of the quotient with its sign: its two's complement counts the quarter turns modulo 4.
  switch (static_cast<unsigned>(quarti) & 3U) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

// The sine and cosine of k R, R = 2 pi n / 365 the day of the year as an angle, through the whole turns
// that k n holds, taken away exactly in integers.
SenoCoseno sincos_giorno(std::int64_t k, std::int32_t giorno_anno) {
  return sincos_gradi(360.0 * static_cast<double>(k * giorno_anno % 365) / 365.0);
}

// Solar declination [deg] of day n, as the fitted Fourier series in R.
double declinazione(std::int32_t giorno_anno) {
  const SenoCoseno r1 = sincos_giorno(1, giorno_anno);
  const SenoCoseno r2 = sincos_giorno(2, giorno_anno);
  const SenoCoseno r3 = sincos_giorno(3, giorno_anno);
  return 0.33281 - 22.984 * r1.coseno - 0.3499 * r2.coseno - 0.1398 * r3.coseno + 3.7872 * r1.seno +
         0.03205 * r2.seno + 0.07187 * r3.seno;
}

// The cosine of an angle in radians, through its degrees so that it takes the same exact reduction.
double coseno_radianti(double x) {
  return sincos_gradi(x / rad_per_grado).coseno;
}

// Equation of time [min] of day n: solar time minus mean time, piecewise in n (cosine arguments in radians).
double equazione_tempo(std::int32_t giorno_anno) {
  const double n = giorno_anno;
  if (giorno_anno < 21) return 2.6 + 0.44 * n;
  if (giorno_anno < 136) return 5.2 + 9.0 * coseno_radianti((n - 43.0) * 0.0357);
  if (giorno_anno < 241) return 1.4 - 5.0 * coseno_radianti((n - 135.0) * 0.0449);
  if (giorno_anno < 336) return -6.3 - 10.0 * coseno_radianti((n - 306.0) * 0.036);
  return 0.45 * (n - 359.0);
}

// The Perez sky coefficients of one brightness bin, from the lower bound of its clearness epsilon.
struct CoefficientiPerez {
  double limite;
  double f11, f12, f13, f21, f22, f23;
};

inline constexpr std::array<CoefficientiPerez, 8> perez{{
    {1.000, -0.008, 0.588, -0.062, -0.060, 0.072, -0.022},  // overcast
    {1.065, 0.130, 0.683, -0.151, -0.019, 0.066, -0.029},
    {1.230, 0.330, 0.487, -0.221, 0.055, -0.064, -0.026},
    {1.500, 0.568, 0.187, -0.295, 0.109, -0.152, -0.014},
    {1.950, 0.873, -0.392, -0.362, 0.226, -0.462, 0.001},
    {2.800, 1.132, -1.237, -0.412, 0.288, -0.823, 0.056},
    {4.500, 1.060, -1.600, -0.359, 0.264, -1.127, 0.131},
    {6.200, 0.678, -0.327, -0.250, 0.156, -1.377, 0.251},  // clear
}};

// The bin whose lower bound is the largest one not above epsilon; the first for anything below 1.065
// (a NaN too).
const CoefficientiPerez& bin_perez(double epsilon) {
  std::size_t k = 0;
  while (k + 1 < perez.size() && epsilon >= perez[k + 1].limite) ++k;
  return perez[k];
}

// Relative optical air mass at solar altitude alfa [deg], 0 ... 90, whose sine is sin_alfa: 1 / sin alpha
// from 10 degrees up, below it a correction that stays finite at the horizon.
double massa_aria(double alfa, double sin_alfa) {
  if (alfa >= 10) return 1.0 / sin_alfa;
  return 1.0 / (sin_alfa + 0.15 * pow((alfa) + 3.885, -1.253));
}

// Sky clearness epsilon of the Perez model from the irradiances [W/m2] and the solar altitude alfa [rad].
// The standard prints the solar altitude with the constant 1.014 where the original model writes the zenith
// angle and 1.041; the printed form is kept so that a year agrees with the other tools that follow the
// standard. No diffuse (dhi = 0) is the clearest sky: 999.
double chiarezza(double dni, double dhi, double alfa) {
  if (!(dhi > 0)) return 999.0;
  const double a3 = 1.014 * alfa * alfa * alfa;
  return (((dhi) + dni) / dhi + a3) / (1.0 + a3);
}

// The sines and cosines of the declination, the latitude and the hour angle of a PosizioneSole, from its
// angles in degrees. The position and the sky of an hour both need them: computed once.
struct Trigonometria {
  double sd = 0, cd = 0, sp = 0, cp = 0, sw = 0, cw = 0;
};

Trigonometria trigonometria(const PosizioneSole& p) {
  const SenoCoseno delta = sincos_gradi(p.declinazione);
  const SenoCoseno phi = sincos_gradi(p.latitudine);
  const SenoCoseno omega = sincos_gradi(p.angolo_orario);
  return {delta.seno, delta.coseno, phi.seno, phi.coseno, omega.seno, omega.coseno};
}

// The hour angle [deg] at clock time ora_civile of a day whose equation of time is t_eq [min].
double angolo_orario(double ora_civile, double t_eq, const Stazione& stazione) {
  const double t_sol = (ora_civile)-t_eq / 60.0 - ((stazione.fuso) - stazione.longitudine / 15.0);
  // remainderl is exact: the wrapped angle has no rounding of its own.
  return remainder(15.0 * (12.0 - t_sol), 360.0);
}

// The sun's altitude and zenith of `p` from its trigonometry.
void altezza(PosizioneSole& p, const Trigonometria& t) {
  const double sin_alfa = t.sd * t.sp + t.cd * t.cp * t.cw;
  const double alfa = asin(std::clamp(sin_alfa, -1.0, 1.0));
  p.altezza = alfa < 0.0001 ? 0.0 : alfa / rad_per_grado;
  p.zenit = 90.0 - p.altezza;
}

// The sun's position, and the trigonometry it was found with.
PosizioneSole posizione(std::int32_t giorno_anno, double ora_civile, const Stazione& stazione,
                        Trigonometria& t) {
  PosizioneSole p;
  p.latitudine = stazione.latitudine;
  p.declinazione = declinazione(giorno_anno);
  p.angolo_orario = angolo_orario(ora_civile, equazione_tempo(giorno_anno), stazione);
  t = trigonometria(p);
  altezza(p, t);

  // The azimuth from the east and north components of the unit vector toward the sun (the horizon
  // coordinates of the hour angle and declination): atan2(cos delta sin omega, sin delta cos phi -
  // cos delta sin phi cos omega), from north, clockwise, moved into 0 ... 360. It takes the geometric sun,
  // also below the horizon.
  const double azimut = atan2(t.cd * t.sw, t.sd * t.cp - t.cd * t.sp * t.cw) / rad_per_grado;
  p.azimut = azimut < 0 ? azimut + 360.0 : azimut;
  return p;
}

// The clock time [h] of a weather record's sun: the middle of the hour that ends at its hour.
double ora_media(const OraMeteo& ora) {
  return ora.ora - 0.5;
}

// Whether an hour is dark: less than 0.1 W/m2 of direct and diffuse together.
bool buia(double dni, double dhi) {
  return !((dni) + dhi >= 0.1);
}

// What every surface shares in one hour that is not dark.
struct CieloOra {
  double dni = 0, dhi = 0;  // [W/m2]
  // Products of the sun's geometry, each the leading factors of a term of the incidence, so that the
  // incidence of a surface is evaluated exactly as the formula is written.
  double sd_sp = 0, sd_cp = 0, cd_cp = 0, cd_sp = 0, cd = 0, cos_omega = 0, sin_omega = 0;
  double sin_alfa = 0;
  double f1 = 0, f2 = 0;           // Perez circumsolar and horizon brightening coefficients
  double denominatore_circum = 0;  // max(cos 85 deg, cos theta_z)
  double extraterrestre = 0;       // [W/m2] the day's irradiance outside the atmosphere
};

CieloOra cielo_ora(const PosizioneSole& sole, const Trigonometria& t, double extraterrestre, double dni,
                   double dhi) {
  CieloOra c;
  c.dni = dni;
  c.dhi = dhi;
  c.extraterrestre = extraterrestre;
  c.sd_sp = t.sd * t.sp;
  c.sd_cp = t.sd * t.cp;
  c.cd_cp = t.cd * t.cp;
  c.cd_sp = t.cd * t.sp;
  c.cd = t.cd;
  c.cos_omega = t.cw;
  c.sin_omega = t.sw;

  const double alfa = radianti(sole.altezza);
  const double zenit = radianti(sole.zenit);
  c.sin_alfa = sincos_gradi(sole.altezza).seno;

  const double m = massa_aria(sole.altezza, c.sin_alfa);
  const double brillanza = m * dhi / extraterrestre;  // Delta
  const CoefficientiPerez& f = bin_perez(chiarezza(dni, dhi, alfa));
  c.f1 = std::max(0.0, f.f11 + f.f12 * brillanza + f.f13 * zenit);
  c.f2 = f.f21 + f.f22 * brillanza + f.f23 * zenit;
  static const double coseno_85 = sincos_gradi(85).coseno;
  c.denominatore_circum = std::max(coseno_85, sincos_gradi(sole.zenit).coseno);
  return c;
}

// The sines and cosines of a surface's tilt and of its azimuth in the standard's sense (0 facing south, +
// east, - west): sb, cb, sg, cg.
std::array<double, 4> angoli_superficie(const Superficie& s) {
  const SenoCoseno beta = sincos_gradi(s.inclinazione);
  const SenoCoseno gamma = sincos_gradi(180.0 - s.orientamento);
  return {beta.seno, beta.coseno, gamma.seno, gamma.coseno};
}

// The total irradiance [W/m2] of one surface, of tilt and azimuth angoli (angoli_superficie), in the hour c.
double irradianza_angoli(const CieloOra& c, const std::array<double, 4>& angoli, double albedo) {
  const double sb = angoli[0], cb = angoli[1], sg = angoli[2], cg = angoli[3];
  const double cos_theta = c.sd_sp * cb - c.sd_cp * sb * cg + c.cd_cp * cb * c.cos_omega +
                           c.cd_sp * sb * cg * c.cos_omega + c.cd * sb * sg * c.sin_omega;
  const double incidenza = std::max(0.0, cos_theta);

  // The beam is the direct normal times the incidence whatever the sun's altitude in the middle of the hour:
  // in the hour of sunrise or sunset the sun is below the horizon at mid-hour but the file's direct
  // irradiance is what it gave while it was up, and a surface facing it took that beam. The circumsolar part
  // of the sky keeps the incidence as well: at dawn and dusk the sky is brightest toward the low sun.
  const double diretta = c.dni * incidenza;
  // The horizon band's coefficient may be negative: on a tilted surface under a bright low sky it can take
  // away more than the isotropic and circumsolar parts give, and a sky sends no negative light. Nor does it
  // send a surface, with the beam, more than the sun sends outside the atmosphere: the circumsolar part of a
  // bright sky under a sun at the horizon (its brightness far beyond the model's range) would give a facade
  // facing the dawn several times that.
  const double modello =
      c.dhi * ((1.0 - c.f1) * (1.0 + cb) / 2.0 + c.f1 * incidenza / c.denominatore_circum + c.f2 * sb);
  const double cielo = std::clamp(modello, 0.0, std::max(0.0, c.extraterrestre - diretta));
  const double suolo = (c.dhi + c.dni * c.sin_alfa) * albedo * (1.0 - cb) / 2.0;
  return diretta + cielo + suolo;
}

double irradianza_superficie(const CieloOra& c, const Superficie& s, double albedo) {
  return irradianza_angoli(c, angoli_superficie(s), albedo);
}

}  // namespace

double irradianza_extraterrestre(std::int32_t giorno_anno) {
  return 1370.0 * (1.0 + 0.033 * sincos_giorno(1, giorno_anno).coseno);
}

PosizioneSole posizione_sole(std::int32_t giorno_anno, double ora_civile, const Stazione& stazione) {
  Trigonometria t;
  return posizione(giorno_anno, ora_civile, stazione, t);
}

double seno_altezza_massima(const OraMeteo& ora, const Stazione& stazione) {
  const PosizioneSole inizio = posizione_sole(ora.giorno_anno, ora.ora - 1.0, stazione);
  const PosizioneSole fine = posizione_sole(ora.giorno_anno, ora.ora, stazione);
  // The hour angle falls through 0 at solar noon (> 0 before it); at midnight it jumps from -180 to 180.
  if (inizio.angolo_orario > 0 && fine.angolo_orario <= 0) {
    const double mezzogiorno = std::cos(radianti(stazione.latitudine - inizio.declinazione));
    return std::max(0.0, mezzogiorno);
  }
  return std::max(std::sin(radianti(inizio.altezza)), std::sin(radianti(fine.altezza)));
}

IrradiazionePossibile irradiazione_possibile(const OraMeteo& ora, const Stazione& stazione) {
  const double s0 = irradianza_extraterrestre(ora.giorno_anno);
  const double e = s0 * std::pow(seno_altezza_massima(ora, stazione), 1.2);
  // The network's global limit lets a broken sky give more than the sun outside the atmosphere: no hour's
  // mean does.
  return {.globale = ora.ghi <= std::min(1.5 * e + 100, s0),
          .diretta = ora.dni <= s0,
          .diffusa = ora.dhi <= 0.95 * e + 50};
}

PosizioneSole posizione_sole_ora(const OraMeteo& ora, const Stazione& stazione) {
  return posizione_sole(ora.giorno_anno, ora_media(ora), stazione);
}

double irradianza_totale(const PosizioneSole& sole, const Superficie& superficie, std::int32_t giorno_anno,
                         double dni, double dhi, double albedo) {
  if (buia(dni, dhi)) return 0;
  return irradianza_superficie(
      cielo_ora(sole, trigonometria(sole), irradianza_extraterrestre(giorno_anno), dni, dhi), superficie,
      albedo);
}

double guadagno_solare(const std::vector<Apertura>& aperture, const OraMeteo& ora, const Stazione& stazione,
                       double albedo) {
  // A dark hour gives 0 on every surface, wherever the sun is.
  if (aperture.empty() || buia(ora.dni, ora.dhi)) return 0;
  Trigonometria t;
  const PosizioneSole sole = posizione(ora.giorno_anno, ora_media(ora), stazione, t);
  const CieloOra c = cielo_ora(sole, t, irradianza_extraterrestre(ora.giorno_anno), ora.dni, ora.dhi);
  double somma = 0;
  for (const Apertura& a : aperture) {
    const double irradianza = irradianza_superficie(c, a.superficie, albedo);
    somma += (a.area) * irradianza;
  }
  return somma;
}

GuadagnoSolare::GuadagnoSolare(const std::vector<Apertura>& aperture, const Stazione& stazione, double albedo)
    : aperture_(aperture), stazione_(stazione), albedo_(albedo) {
  const SenoCoseno phi = sincos_gradi(stazione.latitudine);
  seno_latitudine_ = phi.seno;
  coseno_latitudine_ = phi.coseno;
  for (const Apertura& a : aperture) angoli_.push_back(angoli_superficie(a.superficie));
}

double GuadagnoSolare::operator()(const OraMeteo& ora) {
  if (aperture_.empty() || buia(ora.dni, ora.dhi)) return 0;
  if (ora.giorno_anno != giorno_) {
    giorno_ = ora.giorno_anno;
    declinazione_ = declinazione(giorno_);
    equazione_tempo_ = equazione_tempo(giorno_);
    const SenoCoseno delta = sincos_gradi(declinazione_);
    seno_declinazione_ = delta.seno;
    coseno_declinazione_ = delta.coseno;
    extraterrestre_ = irradianza_extraterrestre(giorno_);
  }
  // The sun as posizione finds it, from the day's values (the azimuth is not needed for the irradiance).
  PosizioneSole sole;
  sole.latitudine = stazione_.latitudine;
  sole.declinazione = declinazione_;
  sole.angolo_orario = angolo_orario(ora_media(ora), equazione_tempo_, stazione_);
  const SenoCoseno omega = sincos_gradi(sole.angolo_orario);
  const Trigonometria t{seno_declinazione_, coseno_declinazione_, seno_latitudine_,
                        coseno_latitudine_, omega.seno,           omega.coseno};
  altezza(sole, t);
  const CieloOra c = cielo_ora(sole, t, extraterrestre_, ora.dni, ora.dhi);
  double somma = 0;
  for (std::size_t k = 0; k < aperture_.size(); ++k) {
    const double irradianza = irradianza_angoli(c, angoli_[k], albedo_);
    somma += (aperture_[k].area) * irradianza;
  }
  return somma;
}

}  // namespace quorvex
